// What every provider-calling tool derives from its runtime context: the routing view of the providers, and
// the folders whose files the tool may hand to a provider upload (the ones the program writes itself).
import { useMemo } from 'react';
import type { RoutingContext } from '../../providers/routing';
import type { ToolRuntimeContext } from './toolRuntimeContext';

/** The routing context of a tool, with the platform id its logs and failover entries carry. */
export function useToolRouting(context: ToolRuntimeContext, platformId: string): RoutingContext {
  return useMemo(
    () => ({
      providers: context.providers,
      provider: context.provider,
      preferences: context.preferences,
      providerKeyPresence: context.providerKeyPresence,
      resolveProviderKeyReady: (providerId) => context.resolveProviderKeyReady(providerId),
      platform: { id: platformId },
      log: (entries) => context.log(entries),
    }),
    [context, platformId],
  );
}

/** The workspace and data folders, once the storage info is known. */
export function useOwnedRoots(context: ToolRuntimeContext): string[] {
  return useMemo(
    () => (context.storageInfo ? [context.storageInfo.workspaceDir, context.storageInfo.appDataDir] : []),
    [context.storageInfo],
  );
}
