// "Agent 中心": every agent and every tool's bindings; create, edit, optimise with AI, bind, delete, repair
// and rebuild. Works on the preferences through the settings page's one patch operation (useAgentCenter).
import { toolRegistry } from '../core/toolRegistry';
import { AgentBindingOverview } from './AgentBindingOverview';
import { AgentCardList } from './AgentCardList';
import { AgentEditor } from './AgentEditorDialog';
import type { ProviderSectionProps } from './sectionContext';
import { useAgentCenter } from './useAgentCenter';
import './providers.css';

export function AgentCenterPanel({ context }: ProviderSectionProps) {
  const center = useAgentCenter(context);
  const { agents, index, editor } = center;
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
            onClick={center.repair}
          >
            修复绑定
          </button>
          <button
            type="button"
            title="恢复内置预设 Agent 的默认工具绑定，并保留用户自建 Agent 的有效绑定"
            onClick={center.rebuild}
          >
            重建预设
          </button>
          <button type="button" className="primary" data-action="new-agent" onClick={center.openNew}>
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

      <AgentCardList agents={agents} index={index} onOpen={center.openEdit} />

      <AgentBindingOverview index={index} agentName={center.agentName} />

      {editor && (
        <AgentEditor
          editor={editor}
          keyReady={center.keyReady}
          index={index}
          agentName={center.agentName}
          onKeyword={center.setKeyword}
          onPatch={center.patchDraft}
          onToggleTool={center.toggleTool}
          onOptimize={() => void center.optimize()}
          onSave={center.save}
          onDelete={center.remove}
          onClose={center.closeEditor}
        />
      )}
    </section>
  );
}

export default AgentCenterPanel;
