// Agents: named, user-editable system prompts that tools put in front of their model calls; the load-time
// merge, repair, compatibility and resolution rules. The preset agents live in agentPresets.ts.
import { normalizeLogEntry, type LogEntry } from '../core/logEntries';
import { toolRegistry } from '../core/toolRegistry';
import { AGENT_KIND_LABELS, normalizeAgentSystemPrompt, type AgentKind } from './agentPrompt';
import { defaultToolAgentBindings, LEGACY_ROI_PROMPT, PRESET_AGENT_IDS, presetAgentProfiles } from './agentPresets';
import type { AgentPreferences, AgentProfile, AgentTool, ToolAgentBinding } from './agentTypes';

export { AGENT_KIND_LABELS, normalizeAgentSystemPrompt, type AgentKind };
export { defaultToolAgentBindings, LEGACY_ROI_PROMPT, PRESET_AGENT_IDS, presetAgentProfiles };
export type { AgentPreferences, AgentProfile, AgentTool, ToolAgentBinding };

// ---------------------------------------------------------------------------------------------------------
// Reading stored values

function isRecord(value: unknown): value is Record<string, unknown> {
  return value !== null && typeof value === 'object' && !Array.isArray(value);
}

function stringList(value: unknown): string[] | undefined {
  return Array.isArray(value) ? value.filter((item): item is string => typeof item === 'string') : undefined;
}

function withoutModelKind(value: Record<string, unknown>): Record<string, unknown> {
  const { modelKind: _dropped, ...rest } = value;
  return rest;
}

/** Bindings read from stored values: members of the wrong type dropped. */
export function readBindings(values: readonly unknown[]): ToolAgentBinding[] {
  const bindings: ToolAgentBinding[] = [];
  for (const value of values) {
    if (!isRecord(value)) continue;
    bindings.push({
      toolId: typeof value.toolId === 'string' ? value.toolId : '',
      agentId: typeof value.agentId === 'string' ? value.agentId : '',
      isDefault: value.isDefault === true,
    });
  }
  return bindings;
}

/** Agents read from stored values (anything without an id is dropped), with missing members filled. */
export function readAgents(values: readonly unknown[]): AgentProfile[] {
  const agents: AgentProfile[] = [];
  for (const value of values) {
    if (!isRecord(value) || typeof value.id !== 'string' || value.id.trim() === '') continue;
    agents.push(fillUserAgent(withoutModelKind(value)));
  }
  return agents;
}

function fillUserAgent(value: Record<string, unknown>): AgentProfile {
  const createdAt = typeof value.createdAt === 'string' ? value.createdAt : undefined;
  const updatedAt = typeof value.updatedAt === 'string' ? value.updatedAt : undefined;
  const now = new Date().toISOString();
  const agent = {
    ...value,
    name: typeof value.name === 'string' ? value.name : '',
    description: typeof value.description === 'string' ? value.description : '',
    kind: (['analysis', 'prompt', 'image', 'video'] as const).includes(value.kind as AgentKind)
      ? value.kind
      : 'analysis',
    source: value.source === 'preset' || value.source === 'user' ? value.source : 'user',
    version: typeof value.version === 'number' ? value.version : 1,
    toolScope: stringList(value.toolScope) ?? [],
    platformScope: stringList(value.platformScope) ?? [],
    scenarioTags: stringList(value.scenarioTags) ?? [],
    createdAt: createdAt ?? updatedAt ?? now,
    updatedAt: updatedAt ?? createdAt ?? now,
    systemPrompt: typeof value.systemPrompt === 'string' ? value.systemPrompt : '',
    enabled: value.enabled !== false,
  };
  return agent as AgentProfile;
}

// ---------------------------------------------------------------------------------------------------------
// Merge at load

export function mergeAgentProfiles(presets: readonly AgentProfile[], stored: readonly unknown[]): AgentProfile[] {
  const records = (Array.isArray(stored) ? stored : []).filter(
    (value): value is Record<string, unknown> =>
      isRecord(value) && typeof value.id === 'string' && value.id.trim() !== '',
  );
  if (records.length === 0) return presets.map((agent) => ({ ...agent }));
  const byId = new Map(presets.map((agent) => [agent.id, agent]));
  const seen = new Set<string>();
  const merged: AgentProfile[] = [];
  for (const raw of records) {
    const value = withoutModelKind(raw);
    const id = value.id as string;
    if (seen.has(id)) continue;
    seen.add(id);
    const base = byId.get(id);
    if (!base) {
      merged.push(fillUserAgent(value));
      continue;
    }
    let systemPrompt = typeof value.systemPrompt === 'string' ? value.systemPrompt : base.systemPrompt;
    if (id === 'roi-diagnosis-agent') {
      const prompt = systemPrompt.trim();
      if (prompt === '' || prompt === LEGACY_ROI_PROMPT) systemPrompt = base.systemPrompt;
    }
    const overlay: AgentProfile = {
      ...base,
      ...value,
      id,
      source: value.source === 'preset' || value.source === 'user' ? value.source : (base.source ?? 'preset'),
      version: typeof value.version === 'number' ? value.version : (base.version ?? 1),
      toolScope: stringList(value.toolScope) ?? [...base.toolScope],
      platformScope: stringList(value.platformScope) ?? [...base.platformScope],
      scenarioTags: stringList(value.scenarioTags) ?? [...base.scenarioTags],
      createdAt: typeof value.createdAt === 'string' ? value.createdAt : base.createdAt,
      updatedAt: typeof value.updatedAt === 'string' ? value.updatedAt : base.updatedAt,
      systemPrompt,
    };
    merged.push(overlay);
  }
  for (const agent of presets) if (!seen.has(agent.id)) merged.push({ ...agent });
  return merged;
}

/** Each (tool, agent) pair once, grouped by tool in first-seen order, one default per tool. */
export function normalizeToolAgentBindings(bindings: readonly ToolAgentBinding[]): ToolAgentBinding[] {
  const groups = new Map<string, ToolAgentBinding[]>();
  const pairs = new Set<string>();
  for (const binding of bindings) {
    if (!binding || !binding.toolId || !binding.agentId) continue;
    const pair = `${binding.toolId}\u0000${binding.agentId}`;
    if (pairs.has(pair)) continue;
    pairs.add(pair);
    const group = groups.get(binding.toolId) ?? [];
    group.push(binding);
    groups.set(binding.toolId, group);
  }
  const result: ToolAgentBinding[] = [];
  for (const group of groups.values()) {
    const marked = group.findIndex((binding) => binding.isDefault);
    const chosen = marked >= 0 ? marked : 0;
    group.forEach((binding, index) =>
      result.push({ toolId: binding.toolId, agentId: binding.agentId, isDefault: index === chosen }),
    );
  }
  return result;
}

const RETIRED_BINDINGS = new Set([
  'competitor-template\u0000image-prompt-agent',
  'text-to-image\u0000image-prompt-agent',
  'text-to-image\u0000marketing-image-agent',
]);

export function mergeToolAgentBindings(
  defaults: readonly ToolAgentBinding[],
  stored: readonly unknown[],
): ToolAgentBinding[] {
  const read = readBindings(Array.isArray(stored) ? stored : []);
  if (read.length === 0) return normalizeToolAgentBindings(defaults);
  const kept = read
    .filter((binding) => !RETIRED_BINDINGS.has(`${binding.toolId}\u0000${binding.agentId}`))
    .map((binding) => (binding.toolId === 'text-to-image' ? { ...binding, isDefault: false } : binding));
  return normalizeToolAgentBindings([
    { toolId: 'text-to-image', agentId: 'marketing-image-agent', isDefault: true },
    ...kept,
  ]);
}

// ---------------------------------------------------------------------------------------------------------
// Compatibility, repair, labels

function isImageTool(tool: AgentTool): boolean {
  return tool.category === 'image' || tool.requiredCapabilities.includes('image');
}

function isVideoTool(tool: AgentTool): boolean {
  return tool.category === 'video' || tool.requiredCapabilities.includes('video');
}

/** Kinds a tool accepts, before any agent scope is considered. */
export function toolAcceptsKind(tool: AgentTool, kind: AgentKind): boolean {
  if (tool.id === 'roi-calculator') return kind === 'analysis';
  if (isImageTool(tool)) return kind === 'prompt' || kind === 'image';
  if (isVideoTool(tool)) return kind === 'prompt' || kind === 'video';
  return kind === 'analysis' || kind === 'prompt';
}

export function isAgentCompatibleWithTool(agent: Pick<AgentProfile, 'kind' | 'toolScope'>, tool: AgentTool): boolean {
  if (agent.toolScope.length > 0 && !agent.toolScope.includes(tool.id)) return false;
  return toolAcceptsKind(tool, agent.kind);
}

export function suitableAgentLabel(tool: AgentTool): string {
  if (tool.id === 'roi-calculator') return '分析诊断 Agent';
  if (isImageTool(tool)) return '提示词优化 / 图片生成策略 Agent';
  if (isVideoTool(tool)) return '提示词优化 / 视频生成策略 Agent';
  return '分析诊断 / 提示词优化 Agent';
}

/** Preferences whose agents and bindings have been read and repaired. */
export type RepairedPreferences<P extends AgentPreferences> = Omit<P, 'agentProfiles' | 'toolAgentBindings'> & {
  agentProfiles: AgentProfile[];
  toolAgentBindings: ToolAgentBinding[];
};

export interface RepairResult<P extends AgentPreferences> {
  preferences: RepairedPreferences<P>;
  removedBindingCount: number;
  updatedScopeCount: number;
  beforeBindingCount: number;
  afterBindingCount: number;
}

/** Valid bindings only (known tool, existing compatible agent) and tool scopes equal to the bound tools. */
export function repairAgentBindingsDetailed<P extends AgentPreferences>(
  preferences: P,
  tools: readonly AgentTool[] = toolRegistry,
): RepairResult<P> {
  const agents = readAgents(preferences.agentProfiles);
  const before = readBindings(preferences.toolAgentBindings);
  const agentById = new Map(agents.map((agent) => [agent.id, agent]));
  const toolById = new Map(tools.map((tool) => [tool.id as string, tool]));
  const valid = normalizeToolAgentBindings(before).filter((binding) => {
    const tool = toolById.get(binding.toolId);
    const agent = agentById.get(binding.agentId);
    return tool !== undefined && agent !== undefined && isAgentCompatibleWithTool(agent, tool);
  });
  const bindings = normalizeToolAgentBindings(valid);
  const boundTools = new Map<string, string[]>();
  for (const binding of bindings) {
    const list = boundTools.get(binding.agentId) ?? [];
    if (!list.includes(binding.toolId)) list.push(binding.toolId);
    boundTools.set(binding.agentId, list);
  }
  let updatedScopeCount = 0;
  const repaired = agents.map((agent) => {
    const scope = boundTools.get(agent.id) ?? agent.toolScope;
    if (scope.join('\u0000') !== agent.toolScope.join('\u0000')) updatedScopeCount += 1;
    return { ...agent, toolScope: [...scope] };
  });
  return {
    preferences: { ...preferences, agentProfiles: repaired, toolAgentBindings: bindings },
    removedBindingCount: before.length - bindings.length,
    updatedScopeCount,
    beforeBindingCount: before.length,
    afterBindingCount: bindings.length,
  };
}

export function repairAgentBindings<P extends AgentPreferences>(
  preferences: P,
  tools: readonly AgentTool[] = toolRegistry,
) {
  return repairAgentBindingsDetailed(preferences, tools).preferences;
}

/** The agents and bindings of stored preferences merged with the presets and repaired: what the shell loads. */
export function mergeAndRepairAgents<P extends AgentPreferences>(
  preferences: P,
  tools: readonly AgentTool[] = toolRegistry,
) {
  return repairAgentBindings(
    {
      ...preferences,
      agentProfiles: mergeAgentProfiles(presetAgentProfiles(), preferences.agentProfiles),
      toolAgentBindings: mergeToolAgentBindings(defaultToolAgentBindings(), preferences.toolAgentBindings),
    },
    tools,
  );
}

// ---------------------------------------------------------------------------------------------------------
// Tool-page binding change

export interface BindingChange<P extends AgentPreferences> {
  preferences: P;
  entry: LogEntry;
  changed: boolean;
}

export function setToolAgentBinding<P extends AgentPreferences>(
  preferences: P,
  toolId: string,
  agentId: string,
  tools: readonly AgentTool[] = toolRegistry,
): BindingChange<P> {
  const agents = readAgents(preferences.agentProfiles);
  const bindings = readBindings(preferences.toolAgentBindings);
  const entry = (level: 'info' | 'warning', event: string, message: string, metadataAgentId: string) =>
    normalizeLogEntry({
      level,
      category: 'ui',
      scope: 'Agent 中心',
      event,
      message,
      recoverable: level === 'warning' ? true : undefined,
      metadata: { toolId, agentId: metadataAgentId },
    });
  if (agentId === '') {
    return {
      preferences: {
        ...preferences,
        toolAgentBindings: normalizeToolAgentBindings(bindings.filter((binding) => binding.toolId !== toolId)),
      },
      entry: entry('info', 'agent.binding.updated', '工具 Agent 映射已清空', 'none'),
      changed: true,
    };
  }
  const tool = tools.find((item) => item.id === toolId);
  const agent = agents.find((item) => item.id === agentId);
  if (tool && agent && !isAgentCompatibleWithTool(agent, tool)) {
    return {
      preferences,
      entry: entry('warning', 'agent.binding.rejected', 'Agent 用途与工具不匹配，映射未更新', agentId),
      changed: false,
    };
  }
  const next = bindings.map((binding) =>
    binding.toolId === toolId ? { ...binding, isDefault: binding.agentId === agentId } : binding,
  );
  if (!next.some((binding) => binding.toolId === toolId && binding.agentId === agentId))
    next.push({ toolId, agentId, isDefault: true });
  return {
    preferences: { ...preferences, toolAgentBindings: normalizeToolAgentBindings(next) },
    entry: entry('info', 'agent.binding.updated', '工具 Agent 映射已更新', agentId),
    changed: true,
  };
}

// ---------------------------------------------------------------------------------------------------------
// Resolution

export const DEFAULT_AGENT_SELECTION = '__default';

export interface ResolvedToolAgent {
  agent: AgentProfile | null;
  agents: AgentProfile[];
  defaultAgent: AgentProfile | null;
  selectedAgentId: string;
  missingReason?: 'no-agents' | 'default-unavailable' | 'selected-unavailable';
}

export function resolveToolAgent(
  toolId: string,
  selectedAgentId: string,
  preferences: AgentPreferences,
  options: { tools?: readonly AgentTool[] } = {},
): ResolvedToolAgent {
  const agents = readAgents(preferences.agentProfiles);
  const byId = new Map(agents.map((agent) => [agent.id, agent]));
  const tool = options.tools?.find((item) => item.id === toolId);
  const bindings = normalizeToolAgentBindings(readBindings(preferences.toolAgentBindings)).filter((binding) => {
    if (binding.toolId !== toolId) return false;
    const agent = byId.get(binding.agentId);
    if (!agent) return false;
    return options.tools ? tool !== undefined && isAgentCompatibleWithTool(agent, tool) : true;
  });
  const enabled = bindings.map((binding) => byId.get(binding.agentId) as AgentProfile).filter((agent) => agent.enabled);
  const defaultBinding = bindings.find((binding) => binding.isDefault);
  const defaultAgent = defaultBinding ? (byId.get(defaultBinding.agentId) ?? null) : null;
  const agent: AgentProfile | null =
    selectedAgentId === DEFAULT_AGENT_SELECTION
      ? defaultAgent && defaultAgent.enabled
        ? defaultAgent
        : null
      : (enabled.find((item) => item.id === selectedAgentId) ?? null);
  const resolved: ResolvedToolAgent = { agent, agents: enabled, defaultAgent, selectedAgentId };
  if (!agent) {
    resolved.missingReason =
      enabled.length === 0
        ? 'no-agents'
        : selectedAgentId === DEFAULT_AGENT_SELECTION
          ? 'default-unavailable'
          : 'selected-unavailable';
  }
  return resolved;
}

// ---------------------------------------------------------------------------------------------------------
// Lookup tables for the agent center

export interface AgentBindingIndex {
  agentsById: Map<string, AgentProfile>;
  /** Valid bindings of each tool, in binding order. */
  bindingsByTool: Map<string, ToolAgentBinding[]>;
  /** Tools each agent is validly bound to. */
  toolsByAgent: Map<string, string[]>;
  invalidBindingCount: number;
  mappedToolCount: number;
}

export function buildAgentBindingIndex(
  preferences: AgentPreferences,
  tools: readonly AgentTool[] = toolRegistry,
): AgentBindingIndex {
  const agents = readAgents(preferences.agentProfiles);
  const agentsById = new Map(agents.map((agent) => [agent.id, agent]));
  const toolById = new Map(tools.map((tool) => [tool.id as string, tool]));
  const bindingsByTool = new Map<string, ToolAgentBinding[]>();
  const toolsByAgent = new Map<string, string[]>();
  let invalidBindingCount = 0;
  for (const binding of normalizeToolAgentBindings(readBindings(preferences.toolAgentBindings))) {
    const tool = toolById.get(binding.toolId);
    const agent = agentsById.get(binding.agentId);
    if (!tool || !agent || !isAgentCompatibleWithTool(agent, tool)) {
      invalidBindingCount += 1;
      continue;
    }
    bindingsByTool.set(binding.toolId, [...(bindingsByTool.get(binding.toolId) ?? []), binding]);
    toolsByAgent.set(binding.agentId, [...(toolsByAgent.get(binding.agentId) ?? []), binding.toolId]);
  }
  return { agentsById, bindingsByTool, toolsByAgent, invalidBindingCount, mappedToolCount: bindingsByTool.size };
}
