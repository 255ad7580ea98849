// The main window's background upkeep once the runtime is ready: the shell state written after changes,
// the API key presence looked up again, and the local task queue ticking while it has work.
import { useEffect, useMemo } from 'react';
import { hasProviderKey, persistRuntimeState } from '../core/bridge';
import { createErrorLogEntry, type LogEntry } from '../core/logEntries';
import { createKeyPresenceRefresher } from '../providers/keyPresence';
import { emitRuntimeSync } from '../runtime/runtimeSync';
import { createShellStatePersister } from '../runtime/shellState';
import { QUEUE_TICK_MS, queueShouldRun, runQueueTick } from '../runtime/taskQueue';
import type { RuntimeSetup } from './useRuntimeSetup';

/** Runs the upkeep and answers the shell state persister, which tool windows flush before they start. */
export function useRuntimeUpkeep(
  runtime: RuntimeSetup,
  runtimeReady: boolean,
  log: (entries: readonly LogEntry[]) => void,
) {
  const {
    providerId: selectedProviderId,
    providers,
    keyPresence,
    heldKeyPresence,
    preferences,
    heldPreferences,
  } = runtime;
  const { tasks, heldTasks, heldAssets } = runtime;

  // Shell-state persistence

  const persister = useMemo(
    () =>
      createShellStatePersister({
        persist: persistRuntimeState,
        onError: (error) =>
          log([
            createErrorLogEntry({
              error,
              category: 'storage',
              scope: '本地运行时',
              event: 'runtime.shell_state_persist_failed',
              message: '本地外壳状态保存失败',
              source: 'MainApp.scheduleRuntimeShellStatePersistence',
            }),
          ]),
      }),
    [log],
  );
  useEffect(() => {
    if (runtimeReady) persister.schedule({ providers, keyPresence, preferences });
  }, [runtimeReady, persister, providers, keyPresence, preferences]);
  useEffect(() => () => persister.cancel(), [persister]);

  // Key presence: looked up whenever the provider list or the selection changes

  const keyPresenceRefresher = useMemo(
    () =>
      createKeyPresenceRefresher({
        hasKey: hasProviderKey,
        getKeyPresence: heldKeyPresence.get,
        setKeyPresence: (presence, broadcast) => {
          heldKeyPresence.set(presence);
          if (broadcast) void emitRuntimeSync('runtime-key-presence-updated', presence);
        },
        addLogs: log,
      }),
    [heldKeyPresence, log],
  );
  useEffect(() => {
    if (!runtimeReady) return undefined;
    keyPresenceRefresher.refresh(providers, selectedProviderId);
    return () => keyPresenceRefresher.cancel();
  }, [runtimeReady, keyPresenceRefresher, providers, selectedProviderId]);

  // Local task queue

  const queueActive = runtimeReady && queueShouldRun(tasks, preferences);
  useEffect(() => {
    if (!queueActive) return undefined;
    const timer = setInterval(() => {
      const tick = runQueueTick(heldTasks.get(), heldPreferences.get());
      if (!tick.changed) return;
      heldTasks.set(tick.tasks);
      if (tick.assets.length > 0) heldAssets.set([...tick.assets, ...heldAssets.get()]);
      if (tick.logs.length > 0) log(tick.logs);
    }, QUEUE_TICK_MS);
    return () => clearInterval(timer);
  }, [queueActive, heldAssets, heldTasks, heldPreferences, log]);

  return persister;
}
