// "工具绑定概览": every tool with the kind of agent it accepts and the agents bound to it, marking the
// default and the disabled ones.
import { toolRegistry } from '../core/toolRegistry';
import { suitableAgentLabel, type AgentBindingIndex } from '../runtime/agents';

interface AgentBindingOverviewProps {
  index: AgentBindingIndex;
  agentName: (id: string) => string;
}

export function AgentBindingOverview({ index, agentName }: AgentBindingOverviewProps) {
  return (
    <section>
      <h3>工具绑定概览</h3>
      <p className="muted">这里只展示当前绑定结果；一个工具可以绑定多个 Agent，工具页会读取该工具自己的 Agent 列表。</p>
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
  );
}
