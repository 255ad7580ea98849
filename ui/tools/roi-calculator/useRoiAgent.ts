// The providers the AI analysis may go to and the analysis agent chosen for it, as the workbench shows them.
import { useState } from 'react';
import { DEFAULT_AGENT_SELECTION, resolveToolAgent } from '../../runtime/agents';
import { listProviderRoutes, type RoutingContext } from '../../providers/routing';
import type { ToolRuntimeContext } from '../shared/toolRuntimeContext';
import { ROI_TOOL_ID } from './roiHistory';
import { NO_MODEL } from './roiSession';

export function useRoiAgent(context: ToolRuntimeContext) {
  const platform = context.platform;
  const [agentId, setAgentId] = useState(DEFAULT_AGENT_SELECTION);
  const routing: RoutingContext = {
    providers: context.providers,
    provider: context.provider ?? null,
    preferences: context.preferences,
    providerKeyPresence: context.providerKeyPresence,
    providerKeyReady: context.providerKeyReady,
    resolveProviderKeyReady: (id) => context.resolveProviderKeyReady(id),
    platform,
    log: (entries) => context.log(entries),
  };
  const routes = listProviderRoutes(routing, 'llm');
  const shownProvider = routes[0]?.provider ?? context.provider;
  const providerName = shownProvider?.name ?? '';
  const modelName = (shownProvider && (shownProvider.llmModel || shownProvider.models?.[0])) || NO_MODEL;
  const keyReady = routes.length > 0;
  const resolved = resolveToolAgent(ROI_TOOL_ID, agentId, context.preferences);
  const offeredAgents = resolved.agents.filter((agent) => agent.kind === 'analysis');
  const agent = resolved.agent && resolved.agent.enabled ? resolved.agent : null;
  const agentName = agent?.name ?? '未启用 ROI Agent';
  const agentMeta = {
    agentId: agent?.id ?? '',
    agentName,
    selectedAgentId: agentId,
    defaultAgentId: resolved.defaultAgent?.id ?? '',
    selectedAgentName: agent?.name ?? '',
    availableAgentCount: offeredAgents.length,
    agentMissingReason: resolved.missingReason ?? '',
    agentResolvedFromFallback: agentId === DEFAULT_AGENT_SELECTION || (agent !== null && agent.id !== agentId),
  };
  return {
    routing,
    routes,
    shownProvider,
    providerName,
    modelName,
    keyReady,
    agentId,
    setAgentId,
    offeredAgents,
    agent,
    agentName,
    agentMeta,
  };
}

export type RoiAgent = ReturnType<typeof useRoiAgent>;
