// "Agent 调用区": one card per agent with its purpose, origin, description, bound tool count and default
// platform; clicking a card opens it in the editor.
import { platformProfiles } from '../core/platformProfiles';
import { AGENT_KIND_LABELS, type AgentBindingIndex, type AgentProfile } from '../runtime/agents';

interface AgentCardListProps {
  agents: AgentProfile[];
  index: AgentBindingIndex;
  onOpen: (agent: AgentProfile) => void;
}

const platformName = (id: string | undefined) => platformProfiles.find((platform) => platform.id === id)?.name;

export function AgentCardList({ agents, index, onOpen }: AgentCardListProps) {
  return (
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
              onClick={() => onOpen(agent)}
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
  );
}
