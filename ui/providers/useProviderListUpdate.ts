// The settings section's change of one provider: applied to the latest list, even after an async request, and
// handed to the shell as the whole new list.
import { useCallback, useLayoutEffect, useRef } from 'react';
import type { ProviderConfig } from './catalog';

/** Applies a change to the provider with the id; the changed provider, or undefined when it is gone. */
export type UpdateProvider = (
  id: string,
  change: (provider: ProviderConfig) => ProviderConfig,
) => ProviderConfig | undefined;

export interface ProviderListUpdate {
  update: UpdateProvider;
  /** The list as of the last render or the last change made through `update`. */
  latest: () => ProviderConfig[];
}

export function useProviderListUpdate(
  providers: ProviderConfig[],
  updateProviders: (providers: ProviderConfig[]) => void,
): ProviderListUpdate {
  // Async actions finish after the list may have changed: they apply their change to the latest list.
  const providersRef = useRef(providers);
  useLayoutEffect(() => {
    providersRef.current = providers;
  });
  const update = useCallback<UpdateProvider>(
    (id, change) => {
      const list = providersRef.current;
      const index = list.findIndex((provider) => provider.id === id);
      if (index < 0) return undefined;
      const next = change(list[index]);
      const nextList = [...list];
      nextList[index] = next;
      providersRef.current = nextList;
      updateProviders(nextList);
      return next;
    },
    [updateProviders],
  );
  const latest = useCallback(() => providersRef.current, []);
  return { update, latest };
}
