// What the image-set tool derives from its runtime context: the image and text routes, whether pictures can
// be generated, the photo limits, the bound agent, and the tool's log writer.
import { useCallback, useMemo } from 'react';
import { DEFAULT_AGENT_SELECTION, resolveToolAgent } from '../../runtime/agents';
import { createToolLogEntry, pickProviderRoute, routeModel } from '../../providers/routing';
import { referenceLimits } from '../shared/outputKinds';
import { useOwnedRoots, useToolRouting } from '../shared/toolRouting';
import type { ToolRuntimeContext } from '../shared/toolRuntimeContext';
import { imageGenerationReady, photoLimit } from './mainImageModel';
import { SUITE_TOOL_ID, SUITE_TOOL_NAME } from './suiteRun';

export function useImageSetEnvironment(context: ToolRuntimeContext) {
  const routing = useToolRouting(context, context.platform.id);
  const imageRoute = useMemo(() => pickProviderRoute(routing, 'image'), [routing]);
  const imageProvider = imageRoute?.provider ?? context.provider;
  const imageModel = imageRoute?.model ?? (context.provider ? (routeModel(context.provider, 'image') ?? '') : '');
  const textRoute = useMemo(() => pickProviderRoute(routing, 'llm'), [routing]);
  const keyReady = imageProvider ? context.resolveProviderKeyReady(imageProvider.id) : false;
  const ready = imageGenerationReady(imageProvider, imageModel, keyReady);
  const limit = photoLimit(imageProvider?.id ?? '', imageModel);
  const resolvedAgent = useMemo(
    () => resolveToolAgent(SUITE_TOOL_ID, DEFAULT_AGENT_SELECTION, context.preferences),
    [context.preferences],
  );
  const agent =
    resolvedAgent.agent && (resolvedAgent.agent.kind === 'prompt' || resolvedAgent.agent.kind === 'image')
      ? resolvedAgent.agent
      : null;
  const agentLabel = agent ? `Agent 中心 · ${agent.name}` : '系统默认套图策略';
  const ownedRoots = useOwnedRoots(context);
  // Intake refuses anything over 20 MB, so a larger model limit is never offered.
  const sizeLimitMb = Math.min(20, referenceLimits(imageProvider?.id ?? '', imageModel).maxImageSizeMb);
  const port = context.host.images;
  return {
    routing,
    imageProvider,
    imageModel,
    textRoute,
    ready,
    limit,
    resolvedAgent,
    agent,
    agentLabel,
    ownedRoots,
    sizeLimitMb,
    port,
  };
}

export type ImageSetEnvironment = ReturnType<typeof useImageSetEnvironment>;

export type ImageSetLog = (
  event: string,
  message: string,
  level?: 'info' | 'warning' | 'error',
  metadata?: Record<string, unknown>,
) => void;

/** The tool's entries carry the product, the agent and the photo count. */
export function useImageSetLog(
  context: ToolRuntimeContext,
  environment: ImageSetEnvironment,
  productName: string,
  photoCount: number,
): ImageSetLog {
  const platform = context.platform;
  const { imageProvider, agent } = environment;
  const productImageCount = photoCount;
  return useCallback(
    (event: string, message: string, level: 'info' | 'warning' | 'error' = 'info', metadata = {}) =>
      context.log([
        createToolLogEntry({
          toolId: SUITE_TOOL_ID,
          toolName: SUITE_TOOL_NAME,
          level,
          event,
          message,
          source: 'MainImageTool',
          providerId: imageProvider?.id,
          platformId: platform.id,
          metadata: {
            productName,
            agentId: agent?.id,
            agentName: agent?.name ?? '未绑定 Agent',
            productImageCount,
            ...metadata,
          },
        }),
      ]),
    [context, imageProvider?.id, platform.id, productName, agent, productImageCount],
  );
}
