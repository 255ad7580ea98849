// The runtime state a window holds, the same in the main window and in a tool's own window: the selection,
// the providers, key presence and preferences, the record lists, the runtime store over them, and the sync
// events of the other windows applied to them.
import { useEffect, useMemo } from 'react';
import { builtInProviders, normalizeProviders, type ProviderConfig } from '../providers/catalog';
import type { LogEntry } from '../core/logEntries';
import { defaultAppPreferences, type AppPreferences } from '../runtime/preferences';
import {
  normalizeAssetRecord,
  type AssetRecord,
  type RoiHistoryRecord,
  type TaskRecord,
  type ToolRunRecord,
} from '../runtime/records';
import { createRuntimeStore } from '../runtime/runtimeStore';
import { applyRuntimeSyncEvent, subscribeRuntimeSync } from '../runtime/runtimeSync';
import { lastRoiPlatformId } from '../tools/roi-calculator/roiDraft';
import { useHeld, useHeldList } from './useHeld';

/**
 * `main`: the main window, whose store broadcasts the entries it logs.
 * `tool`: a tool's window, whose store announces every change it makes.
 */
export type RuntimeWindow = 'main' | 'tool';

export function useRuntimeSetup(origin: RuntimeWindow) {
  // The marketplace the calculator's draft was made on, so that the draft is there again after a restart.
  const [platformId, heldPlatformId] = useHeld<string>(() => lastRoiPlatformId() ?? 'amazon');
  const [providerId, heldProviderId] = useHeld(() => 'apimart');
  const [providers, heldProviders] = useHeld<ProviderConfig[]>(builtInProviders);
  const [keyPresence, heldKeyPresence] = useHeld<Record<string, boolean>>(() => ({}));
  const [preferences, heldPreferences] = useHeld<AppPreferences>(defaultAppPreferences);
  const [tasks, heldTasks] = useHeldList<TaskRecord>();
  const [assets, heldAssets] = useHeldList<AssetRecord>();
  const [logs, heldLogs] = useHeldList<LogEntry>();
  const [, heldToolRuns] = useHeldList<ToolRunRecord>();
  const [roiHistory, heldRoiHistory] = useHeldList<RoiHistoryRecord>();

  const store = useMemo(
    () =>
      createRuntimeStore({
        getPlatformId: heldPlatformId.get,
        getProviderId: heldProviderId.get,
        tasks: heldTasks,
        assets: heldAssets,
        logs: heldLogs,
        toolRuns: heldToolRuns,
        roiHistory: heldRoiHistory,
        normalizeAsset: normalizeAssetRecord,
        ...(origin === 'main' ? { broadcastLogs: true } : { sync: true }),
        syncOrigin: origin,
      }),
    [origin, heldAssets, heldLogs, heldRoiHistory, heldTasks, heldToolRuns, heldPlatformId, heldProviderId],
  );

  // Events of the other windows, applied alike in every window.
  useEffect(
    () =>
      subscribeRuntimeSync((event, payload) => {
        const change = applyRuntimeSyncEvent(
          {
            tasks: heldTasks.get(),
            assets: heldAssets.get(),
            logs: heldLogs.get(),
            toolRuns: heldToolRuns.get(),
            roiHistory: heldRoiHistory.get(),
          },
          event,
          payload,
        );
        if (change.kind === 'preferences') {
          heldPreferences.set(change.preferences);
          if (change.preferences.defaultProviderId) heldProviderId.set(change.preferences.defaultProviderId);
        } else if (change.kind === 'providers') {
          heldProviders.set(normalizeProviders(change.providers));
        } else if (change.kind === 'keyPresence') {
          heldKeyPresence.set(change.keyPresence);
        } else if (change.kind === 'lists') {
          const { lists } = change;
          if (lists.tasks && lists.tasks !== heldTasks.get()) heldTasks.set(lists.tasks);
          if (lists.assets && lists.assets !== heldAssets.get()) heldAssets.set(lists.assets);
          if (lists.logs && lists.logs !== heldLogs.get()) heldLogs.set(lists.logs);
          if (lists.toolRuns && lists.toolRuns !== heldToolRuns.get()) heldToolRuns.set(lists.toolRuns);
          if (lists.roiHistory && lists.roiHistory !== heldRoiHistory.get()) heldRoiHistory.set(lists.roiHistory);
        }
      }),
    [
      heldAssets,
      heldKeyPresence,
      heldLogs,
      heldPreferences,
      heldProviderId,
      heldProviders,
      heldRoiHistory,
      heldTasks,
      heldToolRuns,
    ],
  );

  return {
    platformId,
    heldPlatformId,
    providerId,
    heldProviderId,
    providers,
    heldProviders,
    keyPresence,
    heldKeyPresence,
    preferences,
    heldPreferences,
    tasks,
    heldTasks,
    assets,
    heldAssets,
    logs,
    heldLogs,
    heldToolRuns,
    roiHistory,
    heldRoiHistory,
    store,
  };
}

export type RuntimeSetup = ReturnType<typeof useRuntimeSetup>;
