import { describe, expect, it } from 'vitest';
import { toolRegistry } from '../core/toolRegistry';
import {
  buildAgentBindingIndex,
  defaultToolAgentBindings,
  isAgentCompatibleWithTool,
  LEGACY_ROI_PROMPT,
  mergeAgentProfiles,
  mergeAndRepairAgents,
  mergeToolAgentBindings,
  normalizeAgentSystemPrompt,
  normalizeToolAgentBindings,
  presetAgentProfiles,
  repairAgentBindingsDetailed,
  resolveToolAgent,
  setToolAgentBinding,
  suitableAgentLabel,
  type AgentProfile,
  type ToolAgentBinding,
} from './agents';
import { AGENT_PROMPT_HEADINGS, AGENT_PROMPT_HEADINGS as HEADINGS } from './agentPrompt';

const presets = presetAgentProfiles();
const tool = (id: string) => toolRegistry.find((item) => item.id === id)!;
const b = (toolId: string, agentId: string, isDefault = false): ToolAgentBinding => ({ toolId, agentId, isDefault });

function userAgent(fields: Partial<AgentProfile>): AgentProfile {
  return {
    id: 'agent_1',
    name: 'U',
    description: '',
    kind: 'prompt',
    source: 'user',
    version: 1,
    toolScope: [],
    platformScope: [],
    scenarioTags: [],
    createdAt: 't',
    updatedAt: 't',
    systemPrompt: 'p',
    enabled: true,
    ...fields,
  };
}

describe('presets', () => {
  it('has five agents and seven default bindings that survive the repair', () => {
    expect(presets.map((agent) => agent.id)).toEqual([
      'roi-diagnosis-agent',
      'image-prompt-agent',
      'marketing-image-agent',
      'competitor-template-agent',
      'video-planning-agent',
    ]);
    const repaired = repairAgentBindingsDetailed({
      agentProfiles: presets,
      toolAgentBindings: defaultToolAgentBindings(),
    });
    expect(repaired.afterBindingCount).toBe(7);
    expect(repaired.removedBindingCount).toBe(0);
    expect(repaired.updatedScopeCount).toBe(0);
  });
});

describe('mergeAgentProfiles', () => {
  it('answers the presets when nothing is stored', () => {
    expect(mergeAgentProfiles(presets, [])).toEqual(presets);
  });

  it('overlays stored presets, restores the ROI prompt, drops modelKind and appends missing presets', () => {
    const merged = mergeAgentProfiles(presets, [
      { id: 'roi-diagnosis-agent', systemPrompt: LEGACY_ROI_PROMPT, modelKind: 'llm', name: '我的 ROI' },
      { id: 'agent_x', name: 'X', kind: 'prompt', createdAt: '2026-01-01T00:00:00.000Z' },
      'garbage',
      { id: '' },
    ]);
    expect(merged.map((agent) => agent.id)).toEqual([
      'roi-diagnosis-agent',
      'agent_x',
      'image-prompt-agent',
      'marketing-image-agent',
      'competitor-template-agent',
      'video-planning-agent',
    ]);
    expect(merged[0]).toMatchObject({
      name: '我的 ROI',
      systemPrompt: presets[0].systemPrompt,
      source: 'preset',
      toolScope: ['roi-calculator'],
    });
    expect('modelKind' in merged[0]).toBe(false);
    expect(merged[1]).toMatchObject({
      source: 'user',
      version: 1,
      toolScope: [],
      updatedAt: '2026-01-01T00:00:00.000Z',
    });
  });

  it('keeps a user-written ROI prompt', () => {
    expect(mergeAgentProfiles(presets, [{ id: 'roi-diagnosis-agent', systemPrompt: '自定义' }])[0].systemPrompt).toBe(
      '自定义',
    );
  });
});

describe('normalizeToolAgentBindings', () => {
  it.each([
    ['keeps only the first of two defaults', [b('t', 'a', true), b('t', 'b', true)], [b('t', 'a', true), b('t', 'b')]],
    ['elects the first when none is default', [b('t', 'a'), b('t', 'b')], [b('t', 'a', true), b('t', 'b')]],
    ['drops duplicate pairs and blanks', [b('t', 'a'), b('t', 'a', true), b('', 'a'), b('t', '')], [b('t', 'a', true)]],
    [
      'groups by tool in first-seen order',
      [b('x', 'a'), b('y', 'b'), b('x', 'c', true)],
      [b('x', 'a'), b('x', 'c', true), b('y', 'b', true)],
    ],
  ])('%s', (_name, input, expected) => {
    expect(normalizeToolAgentBindings(input)).toEqual(expected);
  });
});

describe('mergeToolAgentBindings', () => {
  it('answers the defaults when nothing is stored', () => {
    expect(mergeToolAgentBindings(defaultToolAgentBindings(), [])).toEqual(defaultToolAgentBindings());
  });

  it('drops retired bindings and puts the marketing agent first as the text-to-image default', () => {
    const merged = mergeToolAgentBindings(defaultToolAgentBindings(), [
      b('text-to-image', 'image-prompt-agent', true),
      b('text-to-image', 'agent_u', true),
      b('competitor-template', 'image-prompt-agent', true),
      b('main-image', 'image-prompt-agent', true),
    ]);
    expect(merged).toEqual([
      b('text-to-image', 'marketing-image-agent', true),
      b('text-to-image', 'agent_u'),
      b('main-image', 'image-prompt-agent', true),
    ]);
  });
});

describe('compatibility', () => {
  it.each([
    ['analysis', [], 'roi-calculator', true],
    ['prompt', [], 'roi-calculator', false],
    ['prompt', [], 'main-image', true],
    ['image', [], 'main-image', true],
    ['video', [], 'main-image', false],
    ['video', [], 'text-to-video', true],
    ['image', [], 'text-to-video', false],
    ['prompt', ['main-image'], 'custom-product-image', false],
  ] as const)('%s agent scoped %j on %s', (kind, toolScope, toolId, expected) => {
    expect(isAgentCompatibleWithTool({ kind, toolScope: [...toolScope] }, tool(toolId))).toBe(expected);
  });

  it.each([
    ['roi-calculator', '分析诊断 Agent'],
    ['main-image', '提示词优化 / 图片生成策略 Agent'],
    ['image-to-video', '提示词优化 / 视频生成策略 Agent'],
  ])('%s suits %s', (id, label) => {
    expect(suitableAgentLabel(tool(id))).toBe(label);
  });
});

describe('repair', () => {
  it('removes bindings to missing tools, missing agents and incompatible agents, and syncs scopes', () => {
    const agents = [...presets, userAgent({ id: 'agent_u', kind: 'prompt', toolScope: ['nowhere'] })];
    const result = repairAgentBindingsDetailed({
      agentProfiles: agents,
      toolAgentBindings: [
        ...defaultToolAgentBindings(),
        b('gone-tool', 'roi-diagnosis-agent'),
        b('main-image', 'deleted'),
        b('roi-calculator', 'image-prompt-agent'),
      ],
    });
    expect(result.removedBindingCount).toBe(3);
    expect(result.preferences.toolAgentBindings).toEqual(defaultToolAgentBindings());
    expect(result.preferences.agentProfiles.find((agent) => agent.id === 'agent_u')?.toolScope).toEqual(['nowhere']);
  });

  it('sets a scope to the bound tools', () => {
    const agent = userAgent({ id: 'agent_u', toolScope: [] });
    const result = repairAgentBindingsDetailed({
      agentProfiles: [agent],
      toolAgentBindings: [b('main-image', 'agent_u')],
    });
    expect(result.preferences.agentProfiles[0].toolScope).toEqual(['main-image']);
    expect(result.updatedScopeCount).toBe(1);
  });

  it('loads retired text-to-image bindings without them (merge and repair together)', () => {
    const loaded = mergeAndRepairAgents({
      agentProfiles: [],
      toolAgentBindings: [b('text-to-image', 'image-prompt-agent', true)],
    });
    expect(loaded.toolAgentBindings).toEqual([b('text-to-image', 'marketing-image-agent', true)]);
    expect(loaded.agentProfiles).toHaveLength(5);
  });
});

describe('setToolAgentBinding', () => {
  const prefs = {
    agentProfiles: [...presets, userAgent({ id: 'agent_p', kind: 'prompt', toolScope: ['main-image'] })],
    toolAgentBindings: defaultToolAgentBindings(),
  };

  it('rejects an incompatible agent and logs it', () => {
    const change = setToolAgentBinding(prefs, 'roi-calculator', 'agent_p');
    expect(change.changed).toBe(false);
    expect(change.preferences).toBe(prefs);
    expect(change.entry).toMatchObject({
      level: 'warning',
      event: 'agent.binding.rejected',
      message: 'Agent 用途与工具不匹配，映射未更新',
      metadata: { toolId: 'roi-calculator', agentId: 'agent_p' },
    });
  });

  it('makes the chosen agent the default and keeps the others', () => {
    const change = setToolAgentBinding(prefs, 'main-image', 'agent_p');
    expect(change.preferences.toolAgentBindings.filter((item) => item.toolId === 'main-image')).toEqual([
      b('main-image', 'image-prompt-agent'),
      b('main-image', 'agent_p', true),
    ]);
    expect(change.entry.message).toBe('工具 Agent 映射已更新');
  });

  it('clears a tool with an empty agent id', () => {
    const change = setToolAgentBinding(prefs, 'main-image', '');
    expect(change.preferences.toolAgentBindings.some((item) => item.toolId === 'main-image')).toBe(false);
    expect(change.entry).toMatchObject({ message: '工具 Agent 映射已清空', metadata: { agentId: 'none' } });
  });
});

describe('resolveToolAgent', () => {
  const second = userAgent({ id: 'agent_2', kind: 'prompt' });
  const disabledDefault = { ...presets[1], enabled: false };
  const cases: [string, AgentProfile[], ToolAgentBinding[], string, string | null, string | undefined][] = [
    ['default agent', presets, defaultToolAgentBindings(), '__default', 'image-prompt-agent', undefined],
    [
      'a bound agent by id',
      [...presets, second],
      [...defaultToolAgentBindings(), b('main-image', 'agent_2')],
      'agent_2',
      'agent_2',
      undefined,
    ],
    ['an unbound id', presets, defaultToolAgentBindings(), 'agent_2', null, 'selected-unavailable'],
    [
      'a tool without agents',
      presets,
      defaultToolAgentBindings().filter((item) => item.toolId !== 'main-image'),
      '__default',
      null,
      'no-agents',
    ],
    [
      'a disabled default with another enabled agent',
      [disabledDefault, second],
      [b('main-image', 'image-prompt-agent', true), b('main-image', 'agent_2')],
      '__default',
      null,
      'default-unavailable',
    ],
    [
      'a disabled default alone',
      [disabledDefault],
      [b('main-image', 'image-prompt-agent', true)],
      '__default',
      null,
      'no-agents',
    ],
  ];
  it.each(cases)('%s', (_name, agentProfiles, toolAgentBindings, selected, agentId, reason) => {
    const resolved = resolveToolAgent(
      'main-image',
      selected,
      { agentProfiles, toolAgentBindings },
      { tools: toolRegistry },
    );
    expect(resolved.agent?.id ?? null).toBe(agentId);
    expect(resolved.missingReason).toBe(reason);
  });

  it('answers a disabled default as the default agent but never resolves it', () => {
    const resolved = resolveToolAgent('main-image', '__default', {
      agentProfiles: [disabledDefault],
      toolAgentBindings: [b('main-image', 'image-prompt-agent', true)],
    });
    expect(resolved.defaultAgent?.id).toBe('image-prompt-agent');
    expect(resolved.agents).toEqual([]);
  });
});

describe('buildAgentBindingIndex', () => {
  it('counts mapped tools and invalid bindings', () => {
    const index = buildAgentBindingIndex({
      agentProfiles: presets,
      toolAgentBindings: [...defaultToolAgentBindings(), b('roi-calculator', 'video-planning-agent')],
    });
    expect(index.mappedToolCount).toBe(7);
    expect(index.invalidBindingCount).toBe(1);
    expect(index.toolsByAgent.get('video-planning-agent')).toEqual(['text-to-video', 'image-to-video']);
  });
});

describe('normalizeAgentSystemPrompt', () => {
  const context = { name: 'N', description: 'D', kind: 'prompt', keyword: '  ' };
  it('keeps a prompt holding all ten headings in any order', () => {
    const text = [...HEADINGS].reverse().join('\n- x\n');
    expect(normalizeAgentSystemPrompt(`  ${text}  `, context)).toBe(text);
  });
  it('replaces a prompt missing one heading by the template, using the description when the keyword is blank', () => {
    const text = AGENT_PROMPT_HEADINGS.filter((heading) => heading !== '# Risk Rules').join('\n');
    const result = normalizeAgentSystemPrompt(text, context);
    expect(result.startsWith('# Agent Role\n- 你是 N。\n- 你的用途类型是：提示词优化。')).toBe(true);
    expect(result).toContain('- 围绕“D”完成电商运营、内容生成或投放分析任务。');
    expect(result).toContain('遇到平台政策不确定时，输出“需人工确认”，不要冒充平台规则。');
    expect(result.split('\n\n')).toHaveLength(10);
  });
});
