// What the agent center does to the preferences: new agents, saving an edited agent with its tool bindings,
// deleting, rebuilding the preset bindings, and the request sent to the AI optimisation.
import { toolRegistry } from '../core/toolRegistry';
import {
  defaultToolAgentBindings,
  isAgentCompatibleWithTool,
  normalizeAgentSystemPrompt,
  PRESET_AGENT_IDS,
  readAgents,
  readBindings,
  repairAgentBindingsDetailed,
  type AgentPreferences,
  type AgentProfile,
  type AgentTool,
  type RepairedPreferences,
} from '../runtime/agents';

export const DEFAULT_AGENT_DESCRIPTION = '负责指定电商场景的分析、生成或优化任务。';

export function newAgentDraft(now = new Date().toISOString()): AgentProfile {
  const name = '新建 Agent';
  const description = '描述这个 Agent 负责的工具场景和输出目标。';
  return {
    id: `agent_${crypto.randomUUID()}`,
    name,
    description,
    kind: 'analysis',
    source: 'user',
    version: 1,
    toolScope: [],
    platformScope: [],
    scenarioTags: [],
    createdAt: now,
    updatedAt: now,
    defaultPlatformId: '',
    systemPrompt: normalizeAgentSystemPrompt('', { name, description, kind: 'analysis', keyword: '电商运营 Agent' }),
    enabled: true,
  };
}

/** Tools the agent may be bound to in the editor: compatible with its kind, its current scope ignored. */
export function bindableTools(kind: AgentProfile['kind'], tools: readonly AgentTool[] = toolRegistry): AgentTool[] {
  return tools.filter((tool) => isAgentCompatibleWithTool({ kind, toolScope: [] }, tool));
}

export interface SavedAgent<P extends AgentPreferences> {
  preferences: RepairedPreferences<P>;
  agent: AgentProfile;
  created: boolean;
  boundToolIds: string[];
}

export function saveAgentDraft<P extends AgentPreferences>(
  preferences: P,
  draft: AgentProfile,
  selectedToolIds: readonly string[],
  keyword: string,
  tools: readonly AgentTool[] = toolRegistry,
  now = new Date().toISOString(),
): SavedAgent<P> {
  const agents = readAgents(preferences.agentProfiles);
  const bindings = readBindings(preferences.toolAgentBindings);
  const name = draft.name.trim() || '未命名 Agent';
  const description = draft.description.trim();
  const platform = draft.defaultPlatformId ?? '';
  const compatible = selectedToolIds.filter((id) => {
    const tool = tools.find((item) => item.id === id);
    return tool !== undefined && isAgentCompatibleWithTool({ kind: draft.kind, toolScope: [] }, tool);
  });
  const agent: AgentProfile = {
    ...draft,
    name,
    description,
    source: draft.source ?? 'user',
    version: draft.version ?? 1,
    platformScope: platform !== '' ? [platform] : draft.platformScope,
    createdAt: draft.createdAt || now,
    updatedAt: now,
    systemPrompt: normalizeAgentSystemPrompt(draft.systemPrompt, {
      name,
      description: description || DEFAULT_AGENT_DESCRIPTION,
      kind: draft.kind,
      keyword: keyword.trim(),
    }),
    toolScope: compatible,
  };
  const index = agents.findIndex((item) => item.id === agent.id);
  const created = index < 0;
  const nextAgents = created ? [...agents, agent] : agents.map((item) => (item.id === agent.id ? agent : item));
  const others = bindings.filter((binding) => binding.agentId !== agent.id);
  const own = compatible.map((toolId) => {
    const before = bindings.find((binding) => binding.agentId === agent.id && binding.toolId === toolId);
    const isDefault = before ? before.isDefault : !others.some((binding) => binding.toolId === toolId);
    return { toolId, agentId: agent.id, isDefault };
  });
  const repaired = repairAgentBindingsDetailed(
    { ...preferences, agentProfiles: nextAgents, toolAgentBindings: [...others, ...own] },
    tools,
  );
  return { preferences: repaired.preferences, agent, created, boundToolIds: compatible };
}

export function deleteAgent<P extends AgentPreferences>(
  preferences: P,
  agentId: string,
  tools: readonly AgentTool[] = toolRegistry,
) {
  const bindings = readBindings(preferences.toolAgentBindings);
  const clearedToolIds = [
    ...new Set(bindings.filter((binding) => binding.agentId === agentId).map((binding) => binding.toolId)),
  ];
  const repaired = repairAgentBindingsDetailed(
    {
      ...preferences,
      agentProfiles: readAgents(preferences.agentProfiles).filter((agent) => agent.id !== agentId),
      toolAgentBindings: bindings.filter((binding) => binding.agentId !== agentId),
    },
    tools,
  );
  return { preferences: repaired.preferences, clearedToolIds };
}

export function rebuildPresetBindings<P extends AgentPreferences>(
  preferences: P,
  tools: readonly AgentTool[] = toolRegistry,
) {
  const agents = readAgents(preferences.agentProfiles);
  const ids = new Set(agents.map((agent) => agent.id));
  const presets = defaultToolAgentBindings().filter((binding) => ids.has(binding.agentId));
  const custom = readBindings(preferences.toolAgentBindings).filter(
    (binding) => !PRESET_AGENT_IDS.has(binding.agentId) && ids.has(binding.agentId),
  );
  // The presets' scopes are reset with their bindings so a scope narrowed earlier cannot reject them again.
  const restored = agents.map((agent) => (PRESET_AGENT_IDS.has(agent.id) ? { ...agent, toolScope: [] } : agent));
  const repaired = repairAgentBindingsDetailed(
    { ...preferences, agentProfiles: restored, toolAgentBindings: [...presets, ...custom] },
    tools,
  );
  return {
    preferences: repaired.preferences,
    presetBindingCount: presets.length,
    preservedCustomBindingCount: custom.length,
    afterBindingCount: repaired.afterBindingCount,
  };
}

const BASE_REQUIREMENTS = [
  '生成适合 MERX 电商工具箱内置工具的 Agent 配置。',
  'systemPrompt 必须使用固定十段结构：# Agent Role、# Objective、# Applicable Tools、# Input Requirements、# Workflow、# Output Contract、# Style Guide、# Constraints、# Risk Rules、# Quality Checklist。',
  '每段使用简短项目符号，不写长段落。',
  '必须可以直接作为 system message 使用，且不得覆盖工具自身的输出协议。',
  '不得覆盖 Provider、模型、API Key、任务队列、画廊、日志、本地存储或工具协议。',
];

const MAIN_IMAGE_REQUIREMENTS = [
  '绑定电商套图生成时，Agent 只约束智能优化的方案策略，不进入最终图片 Prompt。',
  '输出服务于方案字段 scene、composition、keyElements、visualFocus、subjectTreatment、sceneTreatment、textPolicy、negativeRules。',
  '不要输出最终 Prompt、负面词、Markdown、代码块或模型指令。',
  '主图不带文字；详情图只允许简短的商品标题和标签。',
  '写清具体的场景、构图、景别、主体占比、背景、光线、可见元素和禁止元素。',
  '不得改变已选模块、张数、比例、平台或固定流程。',
];

export function buildOptimizeRequest(
  keyword: string,
  currentAgent: AgentProfile,
  targetTools: readonly AgentTool[],
  tools: readonly AgentTool[] = toolRegistry,
) {
  const describe = (tool: AgentTool) => ({
    id: tool.id,
    name: tool.name,
    category: tool.category,
    description: tool.description,
  });
  const selected = new Set(targetTools.map((tool) => tool.id));
  const requirements = [...BASE_REQUIREMENTS];
  if (selected.has('main-image')) requirements.push(...MAIN_IMAGE_REQUIREMENTS);
  const { systemPrompt, name, description, kind, enabled } = currentAgent;
  return {
    keyword,
    currentAgent: { name, description, kind, enabled, systemPrompt },
    selectedTools: targetTools.map(describe),
    tools: tools.map((tool) => ({ ...describe(tool), selected: selected.has(tool.id) })),
    requirements,
  };
}
