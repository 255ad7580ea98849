// "Agent 中心": every agent and every tool's bindings; create, edit, optimise with AI, bind, delete, repair
// and rebuild. Works on the preferences through the settings page's one patch operation.
import { useEffect, useMemo, useState } from 'react';
import { normalizeAppError } from '../core/errors';
import { normalizeLogEntry, type LogEntry, type LogEntryInput } from '../core/logEntries';
import { toolRegistry } from '../core/toolRegistry';
import { platformProfiles } from '../core/platformProfiles';
import {
  AGENT_KIND_LABELS,
  buildAgentBindingIndex,
  readAgents,
  repairAgentBindingsDetailed,
  suitableAgentLabel,
  type AgentKind,
  type AgentProfile,
} from '../runtime/agents';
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
import type { ProviderSectionProps } from './sectionContext';
import './providers.css';

const SCOPE = 'Agent 中心';
const KINDS = Object.keys(AGENT_KIND_LABELS) as AgentKind[];

function entry(input: Omit<LogEntryInput, 'scope' | 'category'> & { category?: string }): LogEntry {
  return normalizeLogEntry({
    category: 'ui',
    scope: SCOPE,
    ...input,
    recoverable: input.level === 'warning' || input.level === 'error' ? true : input.recoverable,
  });
}

interface EditorState {
  draft: AgentProfile;
  selected: string[];
  keyword: string;
  isNew: boolean;
  note: string;
  busy: boolean;
}

export function AgentCenterPanel({ context }: ProviderSectionProps) {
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

  const platformName = (id: string | undefined) => platformProfiles.find((platform) => platform.id === id)?.name;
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

  const allMapped = index.mappedToolCount === toolRegistry.length;

  return (
    <section className="panel agent-center" data-section="agents">
      <div className="panel-header">
        <div>
          <h2>Agent 中心</h2>
          <p className="muted">集中维护内置 Agent，并映射到需要使用 Agent 的工具。工具页只读取这里的配置。</p>
        </div>
        <div className="toolbar">
          <button
            type="button"
            title="清理不存在的工具、已删除的 Agent、不兼容用途绑定，并同步 Agent 工具作用域"
            onClick={repair}
          >
            修复绑定
          </button>
          <button
            type="button"
            title="恢复内置预设 Agent 的默认工具绑定，并保留用户自建 Agent 的有效绑定"
            onClick={rebuild}
          >
            重建预设
          </button>
          <button type="button" className="primary" data-action="new-agent" onClick={openNew}>
            新增 Agent
          </button>
        </div>
      </div>

      <div className="agent-summary">
        <div>
          <span className="eyebrow">Agent 数量</span>
          <strong>{agents.length} 个</strong>
        </div>
        <div>
          <span className="eyebrow">工具映射</span>
          <strong className={allMapped ? 'all-mapped' : undefined}>
            {index.mappedToolCount}/{toolRegistry.length}
          </strong>
        </div>
        <div>
          <span className="eyebrow">异常绑定</span>
          <strong>{index.invalidBindingCount} 个</strong>
        </div>
        <div>
          <span className="eyebrow">调用规则</span>
          <strong>模型由工具设置决定</strong>
        </div>
      </div>

      <section>
        <h3>Agent 调用区</h3>
        <p className="muted">当前创建的 Agent 会在这里集中展示；点击卡片可编辑、保存或删除。</p>
        <div className="agent-cards">
          {agents.map((agent) => {
            const bound = index.toolsByAgent.get(agent.id)?.length ?? 0;
            const platform = platformName(agent.defaultPlatformId);
            return (
              <button
                key={agent.id}
                type="button"
                className={`agent-card${agent.enabled ? '' : ' disabled'}`}
                data-agent={agent.id}
                onClick={() => openEdit(agent)}
              >
                <small>
                  AGENT · {AGENT_KIND_LABELS[agent.kind]} · {agent.source === 'preset' ? '预设' : '用户'}
                </small>
                <strong>{agent.name}</strong>
                <span>{agent.description || '未填写说明'}</span>
                <small>
                  {bound > 0 ? `已映射 ${bound} 个工具` : '未映射工具'}
                  {platform ? ` · 默认 ${platform}` : ''}
                </small>
              </button>
            );
          })}
        </div>
      </section>

      <section>
        <h3>工具绑定概览</h3>
        <p className="muted">
          这里只展示当前绑定结果；一个工具可以绑定多个 Agent，工具页会读取该工具自己的 Agent 列表。
        </p>
        <div className="agent-tools">
          {toolRegistry.map((tool) => {
            const bindings = index.bindingsByTool.get(tool.id) ?? [];
            return (
              <div key={tool.id} className="agent-tool-row" data-tool={tool.id}>
                <strong>{tool.name}</strong>
                <p className="muted">
                  {tool.description} · 适用 {suitableAgentLabel(tool)}
                </p>
                <div className="tag-row">
                  {bindings.length === 0 ? (
                    <span className="tag">未绑定 Agent</span>
                  ) : (
                    bindings.map((binding) => (
                      <span key={binding.agentId} className="tag" data-binding={binding.agentId}>
                        {agentName(binding.agentId)}
                        {binding.isDefault ? ' · 默认' : ''}
                        {index.agentsById.get(binding.agentId)?.enabled === false ? ' · 停用' : ''}
                      </span>
                    ))
                  )}
                </div>
              </div>
            );
          })}
        </div>
      </section>

      {editor && (
        <AgentEditor
          editor={editor}
          keyReady={keyReady}
          index={index}
          agentName={agentName}
          onKeyword={(keyword) => setEditor({ ...editor, keyword })}
          onPatch={patchDraft}
          onToggleTool={(toolId, on) =>
            setEditor({
              ...editor,
              selected: on ? [...editor.selected, toolId] : editor.selected.filter((id) => id !== toolId),
            })
          }
          onOptimize={() => void optimize()}
          onSave={save}
          onDelete={remove}
          onClose={() => setEditor(null)}
        />
      )}
    </section>
  );
}

interface EditorProps {
  editor: EditorState;
  keyReady: boolean;
  index: ReturnType<typeof buildAgentBindingIndex>;
  agentName: (id: string) => string;
  onKeyword: (keyword: string) => void;
  onPatch: (patch: Partial<AgentProfile>) => void;
  onToggleTool: (toolId: string, on: boolean) => void;
  onOptimize: () => void;
  onSave: () => void;
  onDelete: () => void;
  onClose: () => void;
}

function AgentEditor({
  editor,
  keyReady,
  index,
  agentName,
  onKeyword,
  onPatch,
  onToggleTool,
  onOptimize,
  onSave,
  onDelete,
  onClose,
}: EditorProps) {
  const { draft } = editor;
  const tools = bindableTools(draft.kind);
  return (
    <div className="modal-backdrop" role="presentation">
      <div className="modal agent-editor" role="dialog" aria-modal="true" aria-label="编辑 Agent">
        <header className="panel-header">
          <div>
            <h3>编辑 Agent</h3>
            <p className="muted">
              先绑定目标工具，再用关键词生成结构化 Agent Prompt；工具只读取策略边界，不允许 Agent 覆盖工具协议。
            </p>
          </div>
          <button type="button" aria-label="关闭" onClick={onClose}>
            ×
          </button>
        </header>
        <div className="toolbar">
          <input
            type="text"
            className="agent-keyword"
            value={editor.keyword}
            placeholder="例如：乐天主图优化，提升点击率，日系简洁，高级感，避免夸大宣传"
            aria-label="关键词"
            onChange={(event) => onKeyword(event.target.value)}
          />
          <button type="button" data-action="optimize-agent" disabled={!keyReady || editor.busy} onClick={onOptimize}>
            {editor.busy ? '优化中' : 'AI 优化'}
          </button>
        </div>
        <p className="muted">
          AI 优化会优先读取下方已绑定工具。绑定到“电商套图生成”时，Agent 只约束智能优化策略，不会进入最终图片 Prompt。
        </p>
        <p className="muted">
          固定结构：Role · Objective · Tools · Inputs · Workflow · Output · Constraints · Risks · Checklist
        </p>
        {editor.note && (
          <p className="provider-status" role="status" data-agent-note>
            {editor.note}
          </p>
        )}
        <div className="agent-editor-grid">
          <label>
            Agent 名称
            <input
              type="text"
              value={draft.name}
              data-field="agent-name"
              onChange={(event) => onPatch({ name: event.target.value })}
            />
          </label>
          <label>
            {draft.enabled ? '启用' : '停用'}
            <input
              type="checkbox"
              checked={draft.enabled}
              onChange={(event) => onPatch({ enabled: event.target.checked })}
            />
          </label>
          <label>
            Agent 用途
            <select
              value={draft.kind}
              data-field="agent-kind"
              onChange={(event) => onPatch({ kind: event.target.value as AgentKind })}
            >
              {KINDS.map((kind) => (
                <option key={kind} value={kind}>
                  {AGENT_KIND_LABELS[kind]}
                </option>
              ))}
            </select>
          </label>
          <label>
            默认平台
            <select
              value={draft.defaultPlatformId ?? ''}
              onChange={(event) => onPatch({ defaultPlatformId: event.target.value })}
            >
              <option value="">不绑定平台</option>
              {platformProfiles.map((platform) => (
                <option key={platform.id} value={platform.id}>
                  {platform.name}
                </option>
              ))}
            </select>
          </label>
        </div>
        <label>
          说明
          <input
            type="text"
            value={draft.description}
            onChange={(event) => onPatch({ description: event.target.value })}
          />
        </label>
        <label>
          结构化 Agent Prompt
          <textarea
            rows={8}
            value={draft.systemPrompt}
            data-field="agent-prompt"
            onChange={(event) => onPatch({ systemPrompt: event.target.value })}
          />
        </label>
        <section className="agent-editor-tools">
          <strong>
            绑定电商工具 <span className="tag">已选择 {editor.selected.length} 个工具</span>
          </strong>
          <p className="muted">
            按当前 Agent 用途仅显示可绑定工具。一个工具可绑定多个 Agent，保存后工具页会出现可选列表。
          </p>
          {tools.length === 0 && (
            <p className="empty-state">当前用途暂无可绑定工具，请调整 Agent 用途或等待对应工具上线。</p>
          )}
          {tools.map((tool) => {
            const bindings = index.bindingsByTool.get(tool.id) ?? [];
            const checked = editor.selected.includes(tool.id);
            const fallback = bindings.find((binding) => binding.isDefault);
            return (
              <label key={tool.id} data-bind-tool={tool.id}>
                <input
                  type="checkbox"
                  checked={checked}
                  onChange={(event) => onToggleTool(tool.id, event.target.checked)}
                />
                <span>{tool.name}</span>
                <span className="tag">{checked ? '已绑定' : '未绑定'}</span>
                <span className="muted">
                  {bindings.length > 0
                    ? `当前 ${bindings.length} 个 Agent${fallback ? ` · 默认：${agentName(fallback.agentId)}` : ''}`
                    : '当前未绑定'}
                </span>
              </label>
            );
          })}
        </section>
        <footer>
          <button type="button" onClick={onDelete} disabled={editor.isNew}>
            删除
          </button>
          <span className="toolbar">
            <button type="button" onClick={onClose}>
              取消
            </button>
            <button type="button" className="primary" data-action="save-agent" onClick={onSave}>
              保存
            </button>
          </span>
        </footer>
      </div>
    </div>
  );
}

export default AgentCenterPanel;
