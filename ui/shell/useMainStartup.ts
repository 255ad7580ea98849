// The main window's start-up: the first records and shell state, the storage check, then, once the shell is
// ready, the start-up log writes, the diagnostics, the cleanup, the version check and the idle warm-up.
import { useEffect, useRef, useState } from 'react';
import {
  clearFallbackProviderSecretsForPublishedRuntime,
  setActiveWorkspaceDir,
  type AppStorageInfo,
} from '../core/bridge';
import { createErrorLogEntry, mergeLogEntries, type LogEntry } from '../core/logEntries';
import { mergeBuiltInProviders, type ProviderConfig } from '../providers/catalog';
import {
  loadInitialRuntime,
  resolveStorageInfo,
  runStartupCleanup,
  runStartupDiagnostics,
  type HasMoreFlags,
  type InitialRuntimeRequests,
} from './startup';
import type { RuntimeSetup } from './useRuntimeSetup';
import { warmWhenIdle } from './warmUp';

export const RUNTIME_READY_MARK = 'merx-runtime-ready';

export interface MainStartupOptions {
  /** The start-up commands, already sent by the entry script; sent on mount when absent. */
  initialRequests?: InitialRuntimeRequests;
  runtime: RuntimeSetup;
  setHasMore: (flags: HasMoreFlags) => void;
  setStorageInfo: (info: AppStorageInfo | undefined) => void;
  log: (entries: LogEntry[]) => void;
  checkForUpdates: () => void;
  /** The page chunks fetched while the window is idle after start-up. */
  warmUpLoaders: ReadonlyArray<() => Promise<unknown>>;
}

/** Runs the start-up once per window; true once the shell is ready. */
export function useMainStartup(options: MainStartupOptions): boolean {
  const { initialRequests, runtime, setHasMore, setStorageInfo, log, checkForUpdates, warmUpLoaders } = options;
  const { heldTasks, heldAssets, heldLogs, heldToolRuns, heldRoiHistory, heldProviders, heldKeyPresence } = runtime;
  const { heldProviderId, heldPreferences } = runtime;
  const setProviders = heldProviders.set;
  const [runtimeReady, setRuntimeReady] = useState(false);

  // Work that need not hold up the ready state: the start-up log writes, the diagnostics, the cleanup
  // and the version check, run in this order once the shell is ready.
  const afterReady = useRef<Array<() => void>>([]);
  const started = useRef(false);
  useEffect(() => {
    if (started.current) return;
    started.current = true;
    const later = (work: () => void) => afterReady.current.push(work);
    const run = async () => {
      const initial = await loadInitialRuntime(
        {
          mergeProviders: mergeBuiltInProviders,
          purgeLegacyKeyCache: clearFallbackProviderSecretsForPublishedRuntime,
        },
        initialRequests,
      );
      heldTasks.set(initial.tasks);
      heldAssets.set(initial.assets);
      heldLogs.set(mergeLogEntries(heldLogs.get(), initial.logs, 500));
      heldToolRuns.set(initial.toolRuns);
      heldRoiHistory.set(initial.roiHistory);
      setProviders(initial.providers as ProviderConfig[]);
      heldKeyPresence.set(initial.keyPresence);
      setHasMore(initial.hasMore);
      let prefs = initial.preferences;
      if (prefs.defaultProviderId) heldProviderId.set(prefs.defaultProviderId);
      later(() => log(initial.entries));

      try {
        setActiveWorkspaceDir(prefs.workspaceDir);
        const storage = await resolveStorageInfo(initial.storageInfo);
        if (storage.entry) {
          const entry = storage.entry;
          later(() => log([entry]));
        } else {
          // Without a host no storage information arrives; the diagnostics then report that they are unavailable.
          if (storage.info) {
            setStorageInfo(storage.info);
            if (storage.info.usingCustomWorkspace) prefs = { ...prefs, workspaceDir: storage.info.workspaceDir };
          }
          const custom = storage.info?.usingCustomWorkspace ? storage.info.workspaceDir : null;
          later(() => {
            void runStartupDiagnostics(custom).then((entry) => log([entry]));
            void runStartupCleanup(custom).then((entry) => entry && log([entry]));
          });
        }
      } catch (error) {
        later(() =>
          log([
            createErrorLogEntry({
              error,
              category: 'storage',
              scope: '本地运行时',
              event: 'runtime.init_failed',
              message: '本地状态加载失败，已回退到内存状态',
              source: 'MainApp.initializeLocalRuntime',
            }),
          ]),
        );
      }
      heldPreferences.set(prefs);
      later(checkForUpdates);
    };
    void run().finally(() => setRuntimeReady(true));
    // Start-up runs once per window.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);
  useEffect(() => {
    if (!runtimeReady) return undefined;
    // The moment the start-up benchmark reads from the page's own clock.
    if (typeof performance.mark === 'function') performance.mark(RUNTIME_READY_MARK);
    for (const work of afterReady.current.splice(0)) work();
    return warmWhenIdle(warmUpLoaders);
  }, [runtimeReady, warmUpLoaders]);

  return runtimeReady;
}
