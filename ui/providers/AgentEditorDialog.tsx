// The "编辑 Agent" dialog: name, purpose, default platform, description and prompt of one agent, the AI
// keyword, and the tools it is bound to.
import { platformProfiles } from '../core/platformProfiles';
import { AGENT_KIND_LABELS, type AgentBindingIndex, type AgentKind, type AgentProfile } from '../runtime/agents';
import { bindableTools } from './agentCenter';
import type { EditorState } from './useAgentCenter';

const KINDS = Object.keys(AGENT_KIND_LABELS) as AgentKind[];

interface EditorProps {
  editor: EditorState;
  keyReady: boolean;
  index: AgentBindingIndex;
  agentName: (id: string) => string;
  onKeyword: (keyword: string) => void;
  onPatch: (patch: Partial<AgentProfile>) => void;
  onToggleTool: (toolId: string, on: boolean) => void;
  onOptimize: () => void;
  onSave: () => void;
  onDelete: () => void;
  onClose: () => void;
}

export function AgentEditor({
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
