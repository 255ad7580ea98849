import { Suspense, useCallback, useEffect, useMemo, useRef, useState } from 'react';
import iconUrl from '../assets/icon.svg';
import { clearFallbackProviderSecretsForPublishedRuntime, hasProviderKey, loadRuntimeState, openExternalUrl, persistRuntimeState, queryRuntimeRecords, runStorageCleanup, setActiveWorkspaceDir, type AppStorageInfo, type RuntimeRecordFilters, type StorageCleanupOptions } from '../core/bridge';
import { createErrorLogEntry, createSlowOperationLogEntry, mergeLogEntries, normalizeLogEntry, normalizeStoredLogEntry, type LogEntry } from '../core/logEntries';
import { NAVIGATION_ITEMS, navigationItem, runtimeBadge, type PageId } from './navigation';
import { defaultAppPreferences, type AppPreferences } from '../runtime/preferences';
import { mergeById, normalizeAssetRecord, sortAssets, sortTasks, type AssetRecord, type RoiHistoryRecord, type TaskRecord, type ToolRunRecord } from '../runtime/records';
import { createRuntimeStore } from '../runtime/runtimeStore';
import { useHeld, useHeldList, useLatest } from './useHeld';
import { applyRuntimeSyncEvent, emitRuntimeSync, subscribeRuntimeSync } from '../runtime/runtimeSync';
import { createKeyPresenceRefresher } from '../providers/keyPresence';
import { createProviderKeySaveAction } from '../providers/providerActions';
import { createShellStatePersister } from '../runtime/shellState';
import { builtInProviders, mergeBuiltInProviders, normalizeProviders, type ProviderConfig } from '../providers/catalog';
import { loadInitialRuntime, resolveStorageInfo, runStartupCleanup, runStartupDiagnostics, type HasMoreFlags, type InitialRuntimeRequests } from './startup';
import { QUEUE_TICK_MS, queueShouldRun, runQueueTick } from '../runtime/taskQueue';
import type { TaskLoadMoreFilters } from './TasksPage';
import {
  APP_VERSION,
  fetchVersionInfo,
  readDismissedUpdateKey,
  shouldOpenUpdatePrompt,
  storeDismissedUpdateKey,
  updateKind,
  versionCheckFailedLogEntry,
  versionCheckLogEntry,
  versionServiceUrl,
  type VersionInfo,
} from './updateCheck';
import { UpdateBanner, UpdatePrompt } from './UpdateNotice';
import { COLLAPSE_ICON, EXPAND_ICON, Icon } from './Icon';
import { focusPageSearch, isFindShortcut } from './keyboard';
import { NoticeArea } from './NoticeArea';
import { showNotice } from './notices';
import { useAppliedTheme } from './theme';
import { applyPreferencePatch } from './settings/preferencePatch';
import { toolRegistry } from '../core/toolRegistry';
import type { SettingsContext, SettingsSection } from './settings/types';
import { ToolDock } from './tools/ToolDock';
import { buildToolRuntimeContext } from './tools/runtimeContext';
import { setToolAgentBinding as applyToolAgentBinding } from '../runtime/agents';
import { useToolWindows } from './tools/useToolWindows';

import { lazyPage } from './lazyPage';
import { warmToolViews, warmWhenIdle } from './warmUp';

// The entry script holds only the frame; every page is its own chunk, fetched on first visit or, for the
// pages not yet shown, while the window is idle after start-up.
const home = lazyPage(async () => (await import('./home/HomePage')).default);
const settings = lazyPage(async () => (await import('./settings/SettingsPage')).default);
const tools = lazyPage(async () => (await import('./tools/ToolsPage')).default);
const tasks = lazyPage(async () => (await import('./TasksPage')).TasksPage);
const gallery = lazyPage(async () => (await import('./gallery/GalleryPage')).GalleryPage);
const logs = lazyPage(async () => (await import('./logs/LogsPage')).LogsPage);
const HomePage = home.Page;
const SettingsPage = settings.Page;
const ToolsPage = tools.Page;
const TasksPage = tasks.Page;
const GalleryPage = gallery.Page;
const LogsPage = logs.Page;
const WARM_UP_LOADERS = [tasks.load, tools.load, gallery.load, logs.load, settings.load, home.load, warmToolViews];

export const RUNTIME_READY_MARK = 'merx-runtime-ready';

/** Starts fetching the first page's code; called by the entry script before the first render. */
export function preloadFirstPage(): void {
  void home.load().catch(() => undefined);
}

export interface MainAppProps {
  /** The start-up commands, already sent by the entry script; sent on mount when absent. */
  initialRequests?: InitialRuntimeRequests;
}
type RecordListKind = 'tasks' | 'assets' | 'logs';

const LOAD_MORE_DEFAULT_LIMITS: Readonly<Record<RecordListKind, number>> = { tasks: 120, assets: 120, logs: 250 };
const RECORD_KIND: Readonly<Record<RecordListKind, 'task' | 'asset' | 'log'>> = { tasks: 'task', assets: 'asset', logs: 'log' };

function filtersActive(filters: RuntimeRecordFilters): boolean {
  const chosen = (value: string | undefined) => value !== undefined && value !== '' && value !== 'all';
  return (
    (filters.query ?? '').trim() !== '' ||
    chosen(filters.status) ||
    chosen(filters.level) ||
    chosen(filters.category) ||
    chosen(filters.toolId) ||
    chosen(filters.assetCategory) ||
    Boolean(filters.createdAfter)
  );
}

export function MainApp({ initialRequests }: MainAppProps = {}) {
  const [page, setPage] = useState<PageId>('home');
  const [sidebarCollapsed, setSidebarCollapsed] = useState(false);
  const [settingsSection, setSettingsSection] = useState<SettingsSection>('model');
  const [selectedPlatformId, heldPlatformId] = useHeld(() => 'amazon');
  const [selectedProviderId, heldProviderId] = useHeld(() => 'apimart');
  const [providers, setProviders] = useState<ProviderConfig[]>(() => builtInProviders());
  const [keyPresence, heldKeyPresence] = useHeld<Record<string, boolean>>(() => ({}));
  const [preferences, heldPreferences] = useHeld<AppPreferences>(defaultAppPreferences);
  const [storageInfo, setStorageInfo] = useState<AppStorageInfo | undefined>(undefined);
  const [hasMore, setHasMore] = useState<HasMoreFlags>({ tasks: false, assets: false, logs: false });
  const [loadingMore, setLoadingMore] = useState<Record<RecordListKind, boolean>>({ tasks: false, assets: false, logs: false });
  const [updateInfo, setUpdateInfo] = useState<VersionInfo | null>(null);
  const [updatePromptOpen, setUpdatePromptOpen] = useState(false);
  const [runtimeReady, setRuntimeReady] = useState(false);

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
        broadcastLogs: true,
        syncOrigin: 'main',
      }),
    [heldAssets, heldLogs, heldRoiHistory, heldTasks, heldToolRuns, heldPlatformId, heldProviderId],
  );
  const log = store.addLogs;

  // ---------------------------------------------------------------------------------------------------
  // Start-up (ending with the version check)

  const checkForUpdates = () => {
    const serviceUrl = versionServiceUrl();
    if (!serviceUrl) return;
    fetchVersionInfo(serviceUrl, { currentVersion: APP_VERSION })
      .then((info) => {
        setUpdateInfo(info);
        log([versionCheckLogEntry(info)]);
        if (shouldOpenUpdatePrompt(info, readDismissedUpdateKey())) setUpdatePromptOpen(true);
      })
      .catch((error) => log([versionCheckFailedLogEntry(error)]));
  };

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
        later(() => log([createErrorLogEntry({ error, category: 'storage', scope: '本地运行时', event: 'runtime.init_failed', message: '本地状态加载失败，已回退到内存状态', source: 'MainApp.initializeLocalRuntime' })]));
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
    return warmWhenIdle(WARM_UP_LOADERS);
  }, [runtimeReady]);

  // ---------------------------------------------------------------------------------------------------
  // Update notice

  const openUpdateAddress = (kind: 'notes' | 'download') => {
    const url = kind === 'notes' ? updateInfo?.releaseNotesUrl : updateInfo?.downloadUrl;
    if (!url) return;
    const [event, message, failedEvent, failedMessage] =
      kind === 'notes'
        ? ['app.release_notes_opened', '已打开版本更新说明', 'app.release_notes_open_failed', '打开版本更新说明失败']
        : ['app.update_download_opened', '已打开版本更新下载地址', 'app.update_download_open_failed', '打开版本更新下载地址失败'];
    openExternalUrl(url)
      .then(() => log([normalizeLogEntry({ level: 'info', category: 'app', event, scope: '版本更新', message, source: 'MainApp.openUpdateAddress' })]))
      .catch((error) => {
        showNotice(failedMessage, 'danger');
        log([createErrorLogEntry({ error, category: 'app', scope: '版本更新', event: failedEvent, message: failedMessage, source: 'MainApp.openUpdateAddress' })]);
      });
  };

  const dismissUpdate = () => {
    if (!updateInfo || updateKind(updateInfo) === 'forced') return;
    storeDismissedUpdateKey(updateInfo);
    setUpdatePromptOpen(false);
  };

  // ---------------------------------------------------------------------------------------------------
  // Shell-state persistence

  const persister = useMemo(
    () =>
      createShellStatePersister({
        persist: persistRuntimeState,
        onError: (error) =>
          log([createErrorLogEntry({ error, category: 'storage', scope: '本地运行时', event: 'runtime.shell_state_persist_failed', message: '本地外壳状态保存失败', source: 'MainApp.scheduleRuntimeShellStatePersistence' })]),
      }),
    [log],
  );
  useEffect(() => {
    if (runtimeReady) persister.schedule({ providers, keyPresence, preferences });
  }, [runtimeReady, persister, providers, keyPresence, preferences]);
  useEffect(() => () => persister.cancel(), [persister]);

  // ---------------------------------------------------------------------------------------------------
  // Cross-window sync

  useEffect(
    () =>
      subscribeRuntimeSync((event, payload) => {
        const change = applyRuntimeSyncEvent(
          { tasks: heldTasks.get(), assets: heldAssets.get(), logs: heldLogs.get(), toolRuns: heldToolRuns.get(), roiHistory: heldRoiHistory.get() },
          event,
          payload,
        );
        if (change.kind === 'preferences') {
          heldPreferences.set(change.preferences);
          if (change.preferences.defaultProviderId) heldProviderId.set(change.preferences.defaultProviderId);
        } else if (change.kind === 'providers') {
          setProviders(normalizeProviders(change.providers));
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
    [heldAssets, heldKeyPresence, heldLogs, heldPreferences, heldProviderId, heldRoiHistory, heldTasks, heldToolRuns],
  );

  // ---------------------------------------------------------------------------------------------------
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

  // ---------------------------------------------------------------------------------------------------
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

  // ---------------------------------------------------------------------------------------------------
  // Global error capture

  useEffect(() => {
    const onError = (event: ErrorEvent) => {
      const where = `${event.filename || 'unknown'}:${event.lineno ?? 0}:${event.colno ?? 0}`;
      log([createErrorLogEntry({ error: event.error ?? event.message, category: 'ui', scope: '前端运行时', event: 'window.error', message: '捕获到未处理的前端错误', source: where })]);
    };
    const onRejection = (event: PromiseRejectionEvent) => {
      log([createErrorLogEntry({ error: event.reason, category: 'ui', scope: '前端运行时', event: 'window.unhandled_rejection', message: '捕获到未处理的异步错误', source: 'window.unhandledrejection' })]);
    };
    window.addEventListener('error', onError);
    window.addEventListener('unhandledrejection', onRejection);
    return () => {
      window.removeEventListener('error', onError);
      window.removeEventListener('unhandledrejection', onRejection);
    };
  }, [log]);

  // ---------------------------------------------------------------------------------------------------
  // Navigation

  const pendingNavigation = useRef<{ from: PageId; to: PageId; source: string; startedAt: number } | null>(null);
  const navigatePage = useCallback(
    (to: PageId, source: string) => {
      setPage((from) => {
        if (from !== to) pendingNavigation.current = { from, to, source, startedAt: performance.now() };
        return to;
      });
      if (source === 'sidebar') {
        setSidebarCollapsed(true);
        if (to === 'settings') setSettingsSection('model');
      }
    },
    [],
  );
  useEffect(() => {
    const pending = pendingNavigation.current;
    if (!pending || pending.to !== page) return;
    pendingNavigation.current = null;
    const entry = createSlowOperationLogEntry({
      durationMs: performance.now() - pending.startedAt,
      category: 'ui',
      scope: '主界面',
      event: 'app.page_switch_slow',
      message: '页面切换耗时偏高',
      source: 'MainApp.navigatePage',
      metadata: { from: pending.from, to: pending.to, source: pending.source },
    });
    if (entry) log([entry]);
  }, [page, log]);

  // ---------------------------------------------------------------------------------------------------
  // Loading more records

  const loadMoreRuntimeRecords = useCallback(
    async (kind: RecordListKind, filters: RuntimeRecordFilters = {}) => {
      const heldList = kind === 'tasks' ? heldTasks : kind === 'assets' ? heldAssets : heldLogs;
      const offset = filters.offset ?? heldList.get().length;
      const limit = filters.limit ?? LOAD_MORE_DEFAULT_LIMITS[kind];
      const query: RuntimeRecordFilters = { ...filters, offset, limit };
      setLoadingMore((current) => ({ ...current, [kind]: true }));
      const startedAt = performance.now();
      let loaded = 0;
      try {
        const page = await queryRuntimeRecords(RECORD_KIND[kind], query);
        loaded = page.length;
        if (kind === 'tasks') {
          heldTasks.set(sortTasks(mergeById(heldTasks.get(), page as unknown as TaskRecord[]), filters.sort ?? 'newest'));
        } else if (kind === 'assets') {
          const incoming = (page as unknown as AssetRecord[]).map(normalizeAssetRecord);
          heldAssets.set(sortAssets(mergeById(heldAssets.get(), incoming), filters.sort ?? 'newest'));
        } else {
          const held = heldLogs.get();
          heldLogs.set(mergeLogEntries(held, page.map(normalizeStoredLogEntry), held.length + page.length + 50));
        }
        if (!filtersActive(filters)) setHasMore((current) => ({ ...current, [kind]: page.length >= limit }));
      } catch (error) {
        log([createErrorLogEntry({ error, category: 'storage', scope: '本地记录', event: 'runtime.records_load_more_failed', message: '加载更多本地记录失败', source: 'MainApp.loadMoreRuntimeRecords', metadata: { kind } })]);
      } finally {
        const slow = createSlowOperationLogEntry({
          durationMs: performance.now() - startedAt,
          category: 'storage',
          scope: '本地记录',
          event: 'runtime.records_query_slow',
          message: '本地记录查询耗时偏高',
          source: 'MainApp.loadMoreRuntimeRecords',
          metadata: { kind, limit, offset, loaded, filters },
        });
        if (slow) log([slow]);
        setLoadingMore((current) => ({ ...current, [kind]: false }));
      }
    },
    [heldAssets, heldLogs, heldTasks, log],
  );

  // ---------------------------------------------------------------------------------------------------
  // Frame

  useAppliedTheme(preferences.theme);

  // Only the page area scrolls; a new page starts at its top.
  const pageAreaRef = useRef<HTMLElement>(null);
  useEffect(() => {
    if (pageAreaRef.current) pageAreaRef.current.scrollTop = 0;
  }, [page]);

  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.defaultPrevented || !isFindShortcut(event)) return;
      // An open dialog keeps the focus; the page behind it is not searched.
      if (document.querySelector('[aria-modal="true"]')) return;
      // The web view has no find bar of its own, so the shortcut always belongs to the page's search field.
      event.preventDefault();
      focusPageSearch(pageAreaRef.current);
    };
    window.addEventListener('keydown', onKeyDown);
    return () => window.removeEventListener('keydown', onKeyDown);
  }, []);

  const current = navigationItem(page);
  const badge = typeof window === 'undefined' ? 'RELEASE' : runtimeBadge(window.location);
  const keyReady = keyPresence[selectedProviderId] === true;

  const patchPreferences = useCallback(
    (patch: Partial<AppPreferences>) => {
      const result = applyPreferencePatch(heldPreferences.get(), patch);
      if (!result.entry) return;
      heldPreferences.set(result.next);
      if (result.next.defaultProviderId) heldProviderId.set(result.next.defaultProviderId);
      void emitRuntimeSync('runtime-preferences-updated', result.next);
      log([result.entry]);
    },
    [heldPreferences, heldProviderId, log],
  );

  const changeSettingsSection = (next: SettingsSection) => {
    if (next === settingsSection) return;
    log([normalizeLogEntry({ level: 'info', category: 'ui', event: 'settings.section_changed', scope: '系统设置', message: '系统设置分区已切换', source: 'SettingsPage.changeSection', metadata: { previousSection: settingsSection, nextSection: next } })]);
    setSettingsSection(next);
  };

  const updateProviders = useCallback((next: ProviderConfig[]) => {
    const list = normalizeProviders(next);
    setProviders(list);
    void emitRuntimeSync('runtime-providers-updated', list);
  }, []);
  const saveKey = useMemo(
    () =>
      createProviderKeySaveAction({
        getKeyPresence: heldKeyPresence.get,
        setKeyPresence: heldKeyPresence.set,
        broadcast: (presence) => void emitRuntimeSync('runtime-key-presence-updated', presence),
        log,
      }),
    [heldKeyPresence, log],
  );

  const settingsContext: SettingsContext = {
    preferences,
    patchPreferences,
    providers,
    keyPresence,
    selectedProviderId,
    storageInfo,
    setStorageInfo,
    log,
    updateProviders,
    saveProviderKey: saveKey,
    versionInfo: updateInfo,
    openUpdateAddress,
    getHeldRecords: () => ({ tasks: heldTasks.get(), assets: heldAssets.get(), logs: heldLogs.get(), toolRuns: heldToolRuns.get() }),
    replaceHeldRecords: ({ assets, tasks: nextTasks }) => {
      heldAssets.set(assets);
      heldTasks.set(nextTasks);
    },
    runStorageCleanup: async (options: StorageCleanupOptions) =>
      (await import('./settings/storageModel')).runLocalStorageCleanup(
        {
          runStorageCleanup,
          loadRuntimeState,
          replaceRecords: (records) => {
            heldTasks.set(records.tasks);
            heldAssets.set(records.assets);
            heldLogs.set(records.logs);
            heldRoiHistory.set(records.roiHistory);
            heldToolRuns.set(records.toolRuns);
          },
          log,
        },
        options,
      ),
  };

  const providerNames = useMemo(() => Object.fromEntries(providers.map((provider) => [provider.id, provider.name])), [providers]);
  const updateAssets = useCallback((change: (current: AssetRecord[]) => AssetRecord[]) => heldAssets.set(change(heldAssets.get())), [heldAssets]);
  const hideLoadedLogs = useCallback(() => {
    const hadAny = heldLogs.get().length > 0;
    heldLogs.set([]);
    if (hadAny) setHasMore((current) => ({ ...current, logs: true }));
  }, [heldLogs]);
  const replaceLogs = useCallback(
    (next: LogEntry[], more: boolean) => {
      heldLogs.set(next);
      setHasMore((current) => ({ ...current, logs: more }));
    },
    [heldLogs],
  );

  const openModelSettings = () => {
    setSettingsSection('model');
    navigatePage('settings', 'header');
  };

  // ---------------------------------------------------------------------------------------------------
  // Tools: their own windows, the tracker and dock, and the context a tool view is handed

  const shellContentRef = useLatest({ providers, keyPresence, preferences });
  const updateInfoRef = useLatest(updateInfo);
  const toolWindows = useToolWindows({
    log,
    selection: () => ({ platformId: heldPlatformId.get(), providerId: heldProviderId.get() }),
    flushBootstrapSnapshot: () => persister.flushForToolWindow(shellContentRef.current),
    snapshotCounts: () => ({ providerCount: shellContentRef.current.providers.length, keyPresenceCount: Object.keys(shellContentRef.current.keyPresence).length }),
    forcedUpdate: () => {
      const info = updateInfoRef.current;
      return info && updateKind(info) === 'forced' ? { currentVersion: info.currentVersion, latestVersion: info.latestVersion, minSupportedVersion: info.minSupportedVersion } : null;
    },
    onForcedUpdate: () => {
      setSettingsSection('desktop');
      navigatePage('settings', 'tool');
    },
    showToolsPage: () => navigatePage('tools', 'tool-window'),
    collapseSidebar: () => setSidebarCollapsed(true),
  });
  const setToolAgentBinding = useCallback(
    (toolId: string, agentId: string) => {
      const change = applyToolAgentBinding(heldPreferences.get(), toolId, agentId);
      log([change.entry]);
      if (change.changed) patchPreferences({ toolAgentBindings: change.preferences.toolAgentBindings });
    },
    [heldPreferences, log, patchPreferences],
  );
  const toolContext = buildToolRuntimeContext({
    platformId: selectedPlatformId,
    setPlatformId: heldPlatformId.set,
    providers,
    keyPresence,
    selectedProviderId,
    storageInfo,
    preferences,
    assets,
    tasks,
    roiHistory,
    store,
    log,
    setToolAgentBinding,
  });

  return (
    <div className={`app-shell theme-${page === 'tools' ? (toolWindows.state.activeTheme ?? 'tools') : page}${sidebarCollapsed ? ' sidebar-collapsed' : ''}`} data-runtime-ready={runtimeReady ? 'true' : 'false'}>
      <aside className="sidebar">
        <div className="brand">
          <img src={iconUrl} alt="" width={36} height={36} />
          {!sidebarCollapsed && (
            <div className="brand-text">
              <strong>
                MERX <span className="brand-version">v{APP_VERSION}</span>
              </strong>
              <span>电商工具箱</span>
            </div>
          )}
        </div>
        <button
          type="button"
          className="collapse-button"
          title={sidebarCollapsed ? '展开导航' : '折叠导航'}
          aria-label={sidebarCollapsed ? '展开导航' : '折叠导航'}
          aria-expanded={!sidebarCollapsed}
          onClick={() => setSidebarCollapsed((collapsed) => !collapsed)}
        >
          <Icon paths={sidebarCollapsed ? EXPAND_ICON : COLLAPSE_ICON} />
        </button>
        <nav className="nav-list" aria-label="主导航">
          {NAVIGATION_ITEMS.map((item) => (
            <button
              key={item.id}
              type="button"
              className={`nav-item${item.id === page ? ' active' : ''}`}
              data-page={item.id}
              aria-current={item.id === page ? 'page' : undefined}
              aria-label={item.label}
              onClick={() => navigatePage(item.id, 'sidebar')}
            >
              <Icon paths={item.icon} className="nav-icon" />
              {/* Beside the icon when expanded; the tooltip on hover and focus when collapsed. */}
              <span className="nav-label">
                {item.label}
              </span>
            </button>
          ))}
        </nav>
        <ToolDock state={toolWindows.state} collapsed={sidebarCollapsed} onFocus={(windowId) => void toolWindows.focusDockEntry(windowId)} />
      </aside>

      <div className="workspace">
        <header className="app-header">
          <div className="header-titles">
            <h1>{current.title}</h1>
            <p>{current.subtitle}</p>
          </div>
          <div className="header-actions">
            <span className={`runtime-badge ${badge.toLowerCase()}`} title={badge === 'RELEASE' ? '安装包发布运行时：会严格执行服务器版本策略。' : undefined}>
              {badge}
            </span>
            <button type="button" className={`key-status${keyReady ? ' ready' : ''}`} title="打开模型与 API 设置" onClick={openModelSettings}>
              {keyReady ? 'Key 已保存' : '未配置 Key'}
            </button>
          </div>
        </header>

        {updateInfo && (
          <UpdateBanner info={updateInfo} onOpenReleaseNotes={() => openUpdateAddress('notes')} onOpenDownload={() => openUpdateAddress('download')} />
        )}

        <main ref={pageAreaRef} className="page-area" data-page={page}>
          {page === 'home' && (
            <Suspense fallback={<p className="loading-state">正在加载首页...</p>}>
              <HomePage
                runningTaskCount={tasks.filter((task) => task.status === 'running').length}
                assetCount={assets.length}
                keyReady={keyReady}
                desktopAppVersion={APP_VERSION}
                updateInfo={updateInfo ?? undefined}
                enabledToolCount={toolRegistry.filter((tool) => tool.enabled).length}
                onNavigate={(to) => navigatePage(to, 'home')}
                onLog={log}
                onOpenTool={(toolId) => void toolWindows.openTool(toolId)}
              />
            </Suspense>
          )}
          {page === 'settings' && (
            <Suspense fallback={<p className="loading-state">正在加载系统设置...</p>}>
              <SettingsPage section={settingsSection} onSectionChange={changeSettingsSection} context={settingsContext} />
            </Suspense>
          )}
          {page === 'tasks' && (
            <Suspense fallback={<p className="loading-state">正在加载任务记录...</p>}>
              <TasksPage
                tasks={tasks}
                hasMore={hasMore.tasks}
                loadingMore={loadingMore.tasks}
                onLoadMore={(filters: TaskLoadMoreFilters) => loadMoreRuntimeRecords('tasks', filters)}
                updateTask={store.updateTask}
                log={log}
              />
            </Suspense>
          )}
          {page === 'tools' && (
            <Suspense fallback={<p className="loading-state">正在加载工具箱...</p>}>
              <ToolsPage openToolIds={toolWindows.openToolIds} preferences={preferences} context={toolContext} log={log} onOpenTool={(toolId) => void toolWindows.openTool(toolId)} />
            </Suspense>
          )}
          {page === 'gallery' && (
            <Suspense fallback={<p className="loading-state">正在加载画廊...</p>}>
              <GalleryPage
                assets={assets}
                updateAssets={updateAssets}
                onLoadMore={(filters) => loadMoreRuntimeRecords('assets', filters)}
                defaultDays={preferences.galleryRetentionDays}
                providerNames={providerNames}
                log={log}
              />
            </Suspense>
          )}
          {page === 'logs' && (
            <Suspense fallback={<p className="loading-state">正在加载系统日志...</p>}>
              <LogsPage
                logs={logs}
                retentionDays={preferences.logRetentionDays}
                enableDebugLogs={preferences.enableDebugLogs}
                patchPreferences={patchPreferences}
                hasMore={hasMore.logs}
                loadingMore={loadingMore.logs}
                onLoadMore={(filters) => loadMoreRuntimeRecords('logs', filters)}
                onHideLoaded={hideLoadedLogs}
                onReplaceLogs={replaceLogs}
                log={log}
              />
            </Suspense>
          )}
        </main>
      </div>

      {updateInfo && updatePromptOpen && (
        <UpdatePrompt
          info={updateInfo}
          currentVersion={APP_VERSION}
          onDismiss={dismissUpdate}
          onOpenReleaseNotes={() => openUpdateAddress('notes')}
          onOpenDownload={() => openUpdateAddress('download')}
        />
      )}

      <NoticeArea />
    </div>
  );
}
