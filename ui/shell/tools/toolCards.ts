// What a tool card shows: its tags (with the agent badge) and its button.
import type { ToolDefinition } from '../../core/toolRegistry';
import type { AppPreferences } from '../../runtime/preferences';

export type TagTone = 'blue' | 'green' | 'gray' | 'yellow';

export interface ToolTag {
  text: string;
  tone: TagTone;
  title?: string;
}

const OWN_TAGS: Readonly<Record<string, readonly [string, string]>> = {
  'roi-calculator': ['计算工具', '多平台 ROI'],
  'main-image': ['图片工具', '多平台套图'],
  'custom-product-image': ['图片工具', '定制商品'],
  'competitor-template': ['图片工具', '竞品套版'],
  'text-to-image': ['图片工具', '营销生图'],
};

const SHORT_AGENT_NAMES: Readonly<Record<string, string>> = {
  'ROI 投放诊断 Agent': 'ROI 诊断 Agent',
  '商品图提示词 Agent': '商品图 Agent',
  '竞品图套版 Agent': '套版 Agent',
  '定制品生图专用 Agent': '定制品 Agent',
};

export function shortAgentName(name: string): string {
  const short = SHORT_AGENT_NAMES[name] ?? name;
  const characters = Array.from(short);
  return characters.length > 12 ? `${characters.slice(0, 12).join('')}...` : short;
}

interface AgentLike {
  id: string;
  name: string;
  enabled: boolean;
}

const isRecord = (value: unknown): value is Record<string, unknown> =>
  value !== null && typeof value === 'object' && !Array.isArray(value);

/** The tool's bound agents (enabled ones, in binding order) and its default agent, read from the preferences. */
export function toolAgents(
  toolId: string,
  preferences: Pick<AppPreferences, 'agentProfiles' | 'toolAgentBindings'>,
): { agents: AgentLike[]; defaultAgent: AgentLike | undefined } {
  const profiles = new Map<string, AgentLike>();
  for (const raw of preferences.agentProfiles) {
    if (isRecord(raw) && typeof raw.id === 'string') {
      profiles.set(raw.id, {
        id: raw.id,
        name: typeof raw.name === 'string' ? raw.name : raw.id,
        enabled: raw.enabled !== false,
      });
    }
  }
  const bindings = preferences.toolAgentBindings.filter(
    (raw): raw is { toolId: string; agentId: string; isDefault?: unknown } =>
      isRecord(raw) && raw.toolId === toolId && typeof raw.agentId === 'string' && profiles.has(raw.agentId),
  );
  const seen = new Set<string>();
  const unique = bindings.filter((binding) => (seen.has(binding.agentId) ? false : (seen.add(binding.agentId), true)));
  const defaultBinding = unique.find((binding) => binding.isDefault === true) ?? unique[0];
  return {
    agents: unique
      .map((binding) => profiles.get(binding.agentId))
      .filter((agent): agent is AgentLike => agent !== undefined && agent.enabled),
    defaultAgent: defaultBinding ? profiles.get(defaultBinding.agentId) : undefined,
  };
}

export function toolTags(
  tool: ToolDefinition,
  preferences: Pick<AppPreferences, 'agentProfiles' | 'toolAgentBindings'>,
  running: boolean,
): ToolTag[] {
  const own = tool.category === 'video' ? (['视频工具', '长任务预留'] as const) : (OWN_TAGS[tool.id] ?? ['工具', '']);
  const tags: ToolTag[] = [
    { text: own[0], tone: 'blue' },
    { text: own[1], tone: tool.category === 'video' ? 'gray' : 'green' },
  ];
  tags.push(
    tool.supportsBatch ? { text: '批量', tone: tool.enabled ? 'green' : 'gray' } : { text: '单任务', tone: 'gray' },
  );
  const { agents, defaultAgent } = toolAgents(tool.id, preferences);
  if (defaultAgent?.enabled) {
    const count = agents.length;
    tags.push({
      text: count > 1 ? `${count} 个 Agent` : shortAgentName(defaultAgent.name),
      tone: tool.enabled ? 'green' : 'gray',
      title: `默认 Agent：${defaultAgent.name}${count > 1 ? `，共 ${count} 个可选` : ''}`,
    });
  } else if (tool.enabled) {
    tags.push({ text: '未绑定 Agent', tone: 'yellow' });
  }
  if (running) tags.push({ text: '运行中', tone: 'green' });
  if (!tool.enabled) tags.push({ text: '功能预留', tone: 'gray' });
  return tags.filter((tag) => tag.text !== '');
}

export interface ToolCardButton {
  text: string;
  title: string;
  disabled: boolean;
}

export function toolCardButton(tool: ToolDefinition, running: boolean): ToolCardButton {
  if (!tool.enabled) return { text: '功能预留', title: '功能预留', disabled: true };
  if (running) return { text: '聚焦窗口', title: '工具窗口运行中，点击聚焦', disabled: false };
  return { text: '打开工具', title: '打开工具', disabled: false };
}

export function runningStrip(names: readonly string[]): { title: string; detail: string } {
  if (names.length === 0)
    return { title: '当前没有运行中的工具', detail: '点击工具卡片后会打开独立桌面窗口，并在这里显示运行状态。' };
  return { title: `当前运行 ${names.length} 个工具`, detail: names.join(' / ') };
}
