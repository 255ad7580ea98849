// The state and actions of the agent center: the editor being open, saving, deleting, repairing and
// rebuilding bindings, and the AI optimisation of the agent being edited. Every change goes through the
// settings page's one patch operation and is logged.
import { useEffect, useMemo, useState } from 'react';
import { normalizeAppError } from '../core/errors';
import { normalizeLogEntry, type LogEntry, type LogEntryInput } from '../core/logEntries';
import { toolRegistry } from '../core/toolRegistry';
import { buildAgentBindingIndex, readAgents, repairAgentBindingsDetailed, type AgentProfile } from '../runtime/agents';
import {
  bindableTools,
  buildOptimizeRequest,
  deleteAgent,
  newAgentDraft,
  rebuildPresetBindings,
  saveAgentDraft,
} from './agentCenter';
import { currentProvider } from './providerSettingsModel';
import { optimizeAgentProfile } from './providerClient';
import type { ProviderSectionContext } from './sectionContext';

const SCOPE = 'Agent 中心';

function entry(input: Omit<LogEntryInput, 'scope' | 'category'> & { category?: string }): LogEntry {
  return normalizeLogEntry({
    category: 'ui',
    scope: SCOPE,
    ...input,
    recoverable: input.level === 'warning' || input.level === 'error' ? true : input.recoverable,
  });
}

/** The open editor: the agent being edited, the tools ticked for it, the AI keyword and the status note. */
export interface EditorState {
  draft: AgentProfile;
  selected: string[];
  keyword: string;
  isNew: boolean;
  note: string;
  busy: boolean;
}

export function useAgentCenter(context: ProviderSectionContext) {
  const { preferences, providers, selectedProviderId, keyPresence, log, patchPreferences } = context;
  const provider = currentProvider(providers, selectedProviderId);
  const keyReady = provider ? keyPresence[provider.id] === true : false;
  const agents = useMemo(() => readAgents(preferences.agentProfiles), [preferences.agentProfiles]);
  const index = useMemo(() => buildAgentBindingIndex(preferences, toolRegistry), [preferences]);
  const [editor, setEditor] = useState<EditorState | null>(null);

  useEffect(() => {
    if (!editor) return undefined;
    const onKey = (event: KeyboardEvent) => {
      if (event.key === 'Escape') setEditor(null);
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [editor]);

  const agentName = (id: string) => index.agentsById.get(id)?.name ?? id;

  const openNew = () =>
    setEditor({
      draft: newAgentDraft(),
      selected: [],
      keyword: '',
      isNew: true,
      note: '建议先绑定目标工具，再输入关键词使用 AI 优化，生成结果会更贴合工具流程。',
      busy: false,
    });

  const openEdit = (agent: AgentProfile) =>
    setEditor({
      draft: { ...agent },
      selected: [...(index.toolsByAgent.get(agent.id) ?? [])],
      keyword: agent.name,
      isNew: false,
      note: '',
      busy: false,
    });

  const patchDraft = (patch: Partial<AgentProfile>) =>
    setEditor((current) => {
      if (!current) return current;
      const draft = { ...current.draft, ...patch };
      const fits = new Set<string>(bindableTools(draft.kind).map((tool) => tool.id));
      return { ...current, draft, selected: current.selected.filter((id) => fits.has(id)) };
    });

  const save = () => {
    if (!editor) return;
    const result = saveAgentDraft(preferences, editor.draft, editor.selected, editor.keyword);
    patchPreferences({
      agentProfiles: result.preferences.agentProfiles,
      toolAgentBindings: result.preferences.toolAgentBindings,
    });
    log([
      entry({
        level: 'info',
        event: result.created ? 'agent.profile.created' : 'agent.profile.saved',
        message: result.created ? '已新增 Agent 配置并保存工具绑定' : 'Agent 配置和工具绑定已保存',
        metadata: {
          agentId: result.agent.id,
          agentName: result.agent.name,
          agentKind: result.agent.kind,
          boundToolIds: result.boundToolIds,
        },
      }),
    ]);
    setEditor(null);
  };

  const remove = () => {
    if (!editor) return;
    const { draft } = editor;
    const bound = index.toolsByAgent.get(draft.id)?.length ?? 0;
    const question =
      bound > 0
        ? `删除「${draft.name}」后，${bound} 个工具的 Agent 映射会被清空。是否继续？`
        : `确认删除「${draft.name}」？`;
    if (!window.confirm(question)) return;
    const result = deleteAgent(preferences, draft.id);
    patchPreferences({
      agentProfiles: result.preferences.agentProfiles,
      toolAgentBindings: result.preferences.toolAgentBindings,
    });
    log([
      entry({
        level: 'warning',
        event: 'agent.profile.deleted',
        message: 'Agent 已删除',
        metadata: { agentId: draft.id, agentName: draft.name, clearedToolIds: result.clearedToolIds },
      }),
    ]);
    setEditor(null);
  };

  const repair = () => {
    const result = repairAgentBindingsDetailed(preferences, toolRegistry);
    const changed = result.removedBindingCount > 0 || result.updatedScopeCount > 0;
    if (changed)
      patchPreferences({
        agentProfiles: result.preferences.agentProfiles,
        toolAgentBindings: result.preferences.toolAgentBindings,
      });
    log([
      entry({
        level: changed ? 'warning' : 'info',
        event: 'agent.bindings.repaired',
        message: changed ? 'Agent 无效绑定已修复' : 'Agent 绑定已检查，未发现异常',
        metadata: {
          removedBindingCount: result.removedBindingCount,
          updatedScopeCount: result.updatedScopeCount,
          beforeBindingCount: result.beforeBindingCount,
          afterBindingCount: result.afterBindingCount,
        },
      }),
    ]);
  };

  const rebuild = () => {
    if (!window.confirm('将恢复内置预设 Agent 的默认工具绑定，并保留用户自建 Agent 的有效绑定。是否继续？')) return;
    const result = rebuildPresetBindings(preferences);
    patchPreferences({
      agentProfiles: result.preferences.agentProfiles,
      toolAgentBindings: result.preferences.toolAgentBindings,
    });
    log([
      entry({
        level: 'warning',
        event: 'agent.bindings.rebuilt',
        message: 'Agent 预设绑定已重建',
        metadata: {
          presetBindingCount: result.presetBindingCount,
          preservedCustomBindingCount: result.preservedCustomBindingCount,
          afterBindingCount: result.afterBindingCount,
        },
      }),
    ]);
  };

  const optimize = async () => {
    if (!editor || !provider) return;
    const keyword = editor.keyword.trim();
    if (keyword === '') {
      setEditor({ ...editor, note: '请先输入关键词，例如：小红书标题优化、亚马逊 Listing 诊断。' });
      log([
        entry({
          level: 'warning',
          event: 'agent.profile_optimize.blocked',
          message: 'Agent AI 优化被阻止：关键词为空',
        }),
      ]);
      return;
    }
    if (!keyReady) {
      setEditor({ ...editor, note: `当前 Provider（${provider.name}）未检测到 API Key，无法调用 AI 优化。` });
      log([
        entry({
          level: 'warning',
          category: 'provider',
          event: 'agent.profile_optimize.blocked',
          message: 'Agent AI 优化被阻止：当前 Provider 未保存 API Key',
          providerId: provider.id,
          metadata: {
            keyword,
            provider: provider.name,
            model: provider.llmModel || provider.models[0] || '未选择模型',
          },
        }),
      ]);
      return;
    }
    const bindable = bindableTools(editor.draft.kind);
    const targets =
      editor.selected.length > 0
        ? toolRegistry.filter((tool) => editor.selected.includes(tool.id))
        : bindable.slice(0, 1);
    const names = targets.map((tool) => tool.name).join('、') || '通用电商工具';
    setEditor({ ...editor, busy: true, note: `AI 正在按已绑定工具生成结构化 Agent Prompt：${names}` });
    try {
      const answer = await optimizeAgentProfile(provider, buildOptimizeRequest(keyword, editor.draft, targets));
      setEditor((current) => {
        if (!current) return current;
        const draft = {
          ...current.draft,
          name: answer.name,
          description: answer.description,
          kind: answer.kind,
          systemPrompt: answer.systemPrompt,
        };
        const fits = new Set<string>(bindableTools(draft.kind).map((tool) => tool.id));
        return {
          ...current,
          draft,
          selected: current.selected.filter((id) => fits.has(id)),
          busy: false,
          note: `AI 优化完成，已按 ${names} 的使用场景生成，请检查后保存。`,
        };
      });
      log([
        entry({
          level: 'info',
          category: 'provider',
          event: 'agent.profile.optimized',
          message: 'Agent 配置已由 AI 优化生成',
          providerId: provider.id,
          metadata: {
            keyword,
            model: provider.llmModel,
            selectedToolIds: targets.map((tool) => tool.id),
            selectedToolNames: targets.map((tool) => tool.name),
          },
        }),
      ]);
    } catch (error) {
      const normalized = normalizeAppError(error, { category: 'provider' });
      setEditor((current) =>
        current ? { ...current, busy: false, note: error instanceof Error ? error.message : String(error) } : current,
      );
      log([
        entry({
          level: 'error',
          category: 'provider',
          event: 'agent.profile_optimize.failed',
          message: 'Agent AI 优化失败',
          detail: normalized.detail,
          statusCode: normalized.statusCode,
          providerId: provider.id,
          source: 'AgentCenterPanel.optimizeEditingAgent',
          metadata: { keyword, errorCode: normalized.code, providerRequestId: normalized.providerRequestId },
        }),
      ]);
    }
  };

  const setKeyword = (keyword: string) => {
    if (editor) setEditor({ ...editor, keyword });
  };

  const toggleTool = (toolId: string, on: boolean) => {
    if (!editor) return;
    setEditor({
      ...editor,
      selected: on ? [...editor.selected, toolId] : editor.selected.filter((id) => id !== toolId),
    });
  };

  return {
    agents,
    index,
    editor,
    keyReady,
    agentName,
    openNew,
    openEdit,
    closeEditor: () => setEditor(null),
    setKeyword,
    patchDraft,
    toggleTool,
    save,
    remove,
    repair,
    rebuild,
    optimize,
  };
}
