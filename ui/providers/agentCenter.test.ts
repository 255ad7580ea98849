import { describe, expect, it } from 'vitest';
import {
  defaultToolAgentBindings,
  presetAgentProfiles,
  type AgentProfile,
  type ToolAgentBinding,
} from '../runtime/agents';
import {
  bindableTools,
  buildOptimizeRequest,
  deleteAgent,
  newAgentDraft,
  rebuildPresetBindings,
  saveAgentDraft,
} from './agentCenter';
import { toolRegistry } from '../core/toolRegistry';

const base = () => ({
  agentProfiles: presetAgentProfiles() as unknown[],
  toolAgentBindings: defaultToolAgentBindings() as unknown[],
});
const bindingsOf = (preferences: { toolAgentBindings: ToolAgentBinding[] }, toolId: string) =>
  preferences.toolAgentBindings.filter((b) => b.toolId === toolId);

describe('saving an agent', () => {
  it('binds a new agent as non-default where a default exists and as default where none does', () => {
    const start = base();
    start.toolAgentBindings = defaultToolAgentBindings().filter((b) => b.toolId !== 'custom-product-image');
    const draft = { ...newAgentDraft(), kind: 'prompt' as const, name: '  我的 Agent  ' };
    const saved = saveAgentDraft(start, draft, ['main-image', 'custom-product-image'], '');
    expect(saved.created).toBe(true);
    expect(saved.agent.name).toBe('我的 Agent');
    expect(bindingsOf(saved.preferences, 'main-image').find((b) => b.agentId === draft.id)?.isDefault).toBe(false);
    expect(bindingsOf(saved.preferences, 'custom-product-image')).toEqual([
      { toolId: 'custom-product-image', agentId: draft.id, isDefault: true },
    ]);
    expect(saved.preferences.agentProfiles.find((a) => a.id === draft.id)?.toolScope).toEqual([
      'main-image',
      'custom-product-image',
    ]);
  });

  it("keeps each tool's previous default flag when an agent is saved again", () => {
    const first = saveAgentDraft(base(), { ...presetAgentProfiles()[1] }, ['main-image', 'custom-product-image'], '');
    const again = saveAgentDraft(first.preferences, first.agent, ['main-image'], '');
    expect(again.created).toBe(false);
    expect(bindingsOf(again.preferences, 'main-image')).toEqual([
      { toolId: 'main-image', agentId: 'image-prompt-agent', isDefault: true },
    ]);
    expect(bindingsOf(again.preferences, 'custom-product-image')).toEqual([]);
  });

  it('drops incompatible tools and names an empty name', () => {
    const draft: AgentProfile = { ...newAgentDraft(), kind: 'analysis', name: ' ' };
    const saved = saveAgentDraft(base(), draft, ['main-image', 'roi-calculator'], 'x');
    expect(saved.boundToolIds).toEqual(['roi-calculator']);
    expect(saved.agent.name).toBe('未命名 Agent');
  });

  it('offers only tools that fit the kind', () => {
    expect(bindableTools('analysis').map((t) => t.id)).toEqual(['roi-calculator']);
    expect(bindableTools('video').map((t) => t.id)).toEqual(['text-to-video', 'image-to-video']);
  });
});

describe('deleting and rebuilding', () => {
  it('deleting the only agent of a tool leaves it unbound', () => {
    const result = deleteAgent(base(), 'competitor-template-agent');
    expect(result.clearedToolIds).toEqual(['competitor-template']);
    expect(bindingsOf(result.preferences, 'competitor-template')).toEqual([]);
    expect(result.preferences.agentProfiles).toHaveLength(4);
  });

  it('rebuilding after a preset was deleted adds no binding for it and keeps user bindings', () => {
    const deleted = deleteAgent(base(), 'video-planning-agent').preferences;
    const user = saveAgentDraft(deleted, { ...newAgentDraft(), kind: 'analysis' }, ['roi-calculator'], '');
    const narrowed = saveAgentDraft(user.preferences, { ...presetAgentProfiles()[1] }, ['main-image'], '');
    const rebuilt = rebuildPresetBindings(narrowed.preferences);
    expect(rebuilt.presetBindingCount).toBe(5);
    expect(rebuilt.preservedCustomBindingCount).toBe(1);
    expect(rebuilt.preferences.toolAgentBindings.some((b) => b.agentId === 'video-planning-agent')).toBe(false);
    expect(bindingsOf(rebuilt.preferences, 'custom-product-image')).toEqual([
      { toolId: 'custom-product-image', agentId: 'image-prompt-agent', isDefault: true },
    ]);
    expect(bindingsOf(rebuilt.preferences, 'roi-calculator').map((b) => b.agentId)).toEqual([
      'roi-diagnosis-agent',
      user.agent.id,
    ]);
  });
});

describe('optimisation request', () => {
  it('adds the main-image rules only when main-image is a target', () => {
    const agent = newAgentDraft();
    const main = buildOptimizeRequest(
      'k',
      agent,
      toolRegistry.filter((t) => t.id === 'main-image'),
    );
    const roi = buildOptimizeRequest(
      'k',
      agent,
      toolRegistry.filter((t) => t.id === 'roi-calculator'),
    );
    expect(main.requirements).toHaveLength(11);
    expect(roi.requirements).toHaveLength(5);
    expect(main.tools.filter((t) => t.selected).map((t) => t.id)).toEqual(['main-image']);
    expect(JSON.stringify(main)).not.toMatch(/apiKey|keyRef/);
  });
});
