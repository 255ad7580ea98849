// The main window: the frame with its sidebar and header, the page shown, the update notice, and the tools
// opened in windows of their own, over the runtime state the window holds.
import { Suspense, useCallback, useEffect, useMemo, useRef, useState } from 'react';
import iconUrl from '../assets/icon.svg';
import {
  hasProviderKey,
  loadRuntimeState,
  persistRuntimeState,
  runStorageCleanup,
  type AppStorageInfo,
  type StorageCleanupOptions,
} from '../core/bridge';
import { createErrorLogEntry, normalizeLogEntry } from '../core/logEntries';
import { NAVIGATION_ITEMS, navigationItem, runtimeBadge } from './navigation';
import type { AppPreferences } from '../runtime/preferences';
import type { AssetRecord } from '../runtime/records';
import { useLatest } from './useHeld';
import { emitRuntimeSync } from '../runtime/runtimeSync';
import { createKeyPresenceRefresher } from '../providers/keyPresence';
import { createProviderKeySaveAction } from '../providers/providerActions';
import { createShellStatePersister } from '../runtime/shellState';
import { normalizeProviders, type ProviderConfig } from '../providers/catalog';
import type { InitialRuntimeRequests } from './startup';
import { QUEUE_TICK_MS, queueShouldRun, runQueueTick } from '../runtime/taskQueue';
import type { TaskLoadMoreFilters } from './TasksPage';
import { APP_VERSION, updateKind } from './updateCheck';
import { UpdateBanner, UpdatePrompt } from './UpdateNotice';
import { COLLAPSE_ICON, EXPAND_ICON, Icon } from './Icon';
import { focusPageSearch, isFindShortcut } from './keyboard';
import { NoticeArea } from './NoticeArea';
import { useAppliedTheme } from './theme';
import { applyPreferencePatch } from './settings/preferencePatch';
import { toolRegistry } from '../core/toolRegistry';
import type { SettingsContext, SettingsSection } from './settings/types';
import { ToolDock } from './tools/ToolDock';
import { buildToolRuntimeContext } from './tools/runtimeContext';
import { setToolAgentBinding as applyToolAgentBinding } from '../runtime/agents';
import { useToolWindows } from './tools/useToolWindows';
import { useMainStartup } from './useMainStartup';
import { usePageNavigation } from './usePageNavigation';
import { useRecordLoading } from './useRecordLoading';
import { useRuntimeSetup } from './useRuntimeSetup';
import { useUpdateNotice } from './useUpdateNotice';
import { useWindowErrorCapture } from './useWindowErrorCapture';

import { lazyPage } from './lazyPage';
import { warmToolViews } from './warmUp';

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

export { RUNTIME_READY_MARK } from './useMainStartup';

/** Starts fetching the first page's code; called by the entry script before the first render. */
export function preloadFirstPage(): void {
  void home.load().catch(() => undefined);
}

export interface MainAppProps {
  /** The start-up commands, already sent by the entry script; sent on mount when absent. */
  initialRequests?: InitialRuntimeRequests;
}
export function MainApp({ initialRequests }: MainAppProps = {}) {
  const [sidebarCollapsed, setSidebarCollapsed] = useState(false);
  const [settingsSection, setSettingsSection] = useState<SettingsSection>('model');
  const [storageInfo, setStorageInfo] = useState<AppStorageInfo | undefined>(undefined);

  const runtime = useRuntimeSetup('main');
  const { platformId: selectedPlatformId, heldPlatformId, providerId: selectedProviderId, heldProviderId } = runtime;
  const { providers, heldProviders, keyPresence, heldKeyPresence, preferences, heldPreferences, store } = runtime;
  const { tasks, heldTasks, assets, heldAssets, logs, heldLogs, heldToolRuns, roiHistory, heldRoiHistory } = runtime;
  const setProviders = heldProviders.set;
  const log = store.addLogs;
  const { updateInfo, updatePromptOpen, checkForUpdates, openUpdateAddress, dismissUpdate } = useUpdateNotice(log);
  const records = useRecordLoading(runtime, log);
  const { hasMore, loadingMore, loadMoreRuntimeRecords, hideLoadedLogs, replaceLogs } = records;
  const runtimeReady = useMainStartup({
    initialRequests,
    runtime,
    setHasMore: records.setHasMore,
    setStorageInfo,
    log,
    checkForUpdates,
    warmUpLoaders: WARM_UP_LOADERS,
  });

  // ---------------------------------------------------------------------------------------------------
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

  useWindowErrorCapture(log);
  const { page, navigatePage } = usePageNavigation({ log, setSidebarCollapsed, setSettingsSection });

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
    log([
      normalizeLogEntry({
        level: 'info',
        category: 'ui',
        event: 'settings.section_changed',
        scope: '系统设置',
        message: '系统设置分区已切换',
        source: 'SettingsPage.changeSection',
        metadata: { previousSection: settingsSection, nextSection: next },
      }),
    ]);
    setSettingsSection(next);
  };

  const updateProviders = useCallback(
    (next: ProviderConfig[]) => {
      const list = normalizeProviders(next);
      setProviders(list);
      void emitRuntimeSync('runtime-providers-updated', list);
    },
    [setProviders],
  );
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
    getHeldRecords: () => ({
      tasks: heldTasks.get(),
      assets: heldAssets.get(),
      logs: heldLogs.get(),
      toolRuns: heldToolRuns.get(),
    }),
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

  const providerNames = useMemo(
    () => Object.fromEntries(providers.map((provider) => [provider.id, provider.name])),
    [providers],
  );
  const updateAssets = useCallback(
    (change: (current: AssetRecord[]) => AssetRecord[]) => heldAssets.set(change(heldAssets.get())),
    [heldAssets],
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
    snapshotCounts: () => ({
      providerCount: shellContentRef.current.providers.length,
      keyPresenceCount: Object.keys(shellContentRef.current.keyPresence).length,
    }),
    forcedUpdate: () => {
      const info = updateInfoRef.current;
      return info && updateKind(info) === 'forced'
        ? {
            currentVersion: info.currentVersion,
            latestVersion: info.latestVersion,
            minSupportedVersion: info.minSupportedVersion,
          }
        : null;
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
    <div
      className={`app-shell theme-${page === 'tools' ? (toolWindows.state.activeTheme ?? 'tools') : page}${sidebarCollapsed ? ' sidebar-collapsed' : ''}`}
      data-runtime-ready={runtimeReady ? 'true' : 'false'}
    >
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
              <span className="nav-label">{item.label}</span>
            </button>
          ))}
        </nav>
        <ToolDock
          state={toolWindows.state}
          collapsed={sidebarCollapsed}
          onFocus={(windowId) => void toolWindows.focusDockEntry(windowId)}
        />
      </aside>

      <div className="workspace">
        <header className="app-header">
          <div className="header-titles">
            <h1>{current.title}</h1>
            <p>{current.subtitle}</p>
          </div>
          <div className="header-actions">
            <span
              className={`runtime-badge ${badge.toLowerCase()}`}
              title={badge === 'RELEASE' ? '安装包发布运行时：会严格执行服务器版本策略。' : undefined}
            >
              {badge}
            </span>
            <button
              type="button"
              className={`key-status${keyReady ? ' ready' : ''}`}
              title="打开模型与 API 设置"
              onClick={openModelSettings}
            >
              {keyReady ? 'Key 已保存' : '未配置 Key'}
            </button>
          </div>
        </header>

        {updateInfo && (
          <UpdateBanner
            info={updateInfo}
            onOpenReleaseNotes={() => openUpdateAddress('notes')}
            onOpenDownload={() => openUpdateAddress('download')}
          />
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
              <SettingsPage
                section={settingsSection}
                onSectionChange={changeSettingsSection}
                context={settingsContext}
              />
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
              <ToolsPage
                openToolIds={toolWindows.openToolIds}
                preferences={preferences}
                context={toolContext}
                log={log}
                onOpenTool={(toolId) => void toolWindows.openTool(toolId)}
              />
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
