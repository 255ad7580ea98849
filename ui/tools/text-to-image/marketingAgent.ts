// Which agent shapes a marketing-image run: only prompt and image agents qualify, and a choice that went away
// falls back to the tool's enabled default.
import { DEFAULT_AGENT_SELECTION, type AgentProfile, type ResolvedToolAgent } from '../../runtime/agents';

const usableAgent = (agent: AgentProfile | null | undefined) =>
  agent && (agent.kind === 'prompt' || agent.kind === 'image') ? agent : null;

/** The agent a run uses: the chosen one, or the tool default when the choice is gone. */
export function pickAgent(resolved: ResolvedToolAgent, agentId: string) {
  const boundAgents = resolved.agents.filter((agent) => usableAgent(agent));
  const defaultAgent = usableAgent(resolved.defaultAgent?.enabled ? resolved.defaultAgent : null);
  const chosen = usableAgent(resolved.agent);
  const fellBack = !chosen && agentId !== DEFAULT_AGENT_SELECTION && defaultAgent !== null;
  return { boundAgents, defaultAgent, agent: chosen ?? (fellBack ? defaultAgent : null), fellBack };
}
