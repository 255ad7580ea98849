// The main window's page area: the pages, each fetched as its own chunk, and the one shown.
import { Suspense, type RefObject } from 'react';
import type { LogEntry } from '../core/logEntries';
import { toolRegistry } from '../core/toolRegistry';
import type { AppPreferences } from '../runtime/preferences';
import type { AssetRecord } from '../runtime/records';
import type { ToolRuntimeContext } from '../tools/shared/toolRuntimeContext';
import { lazyPage } from './lazyPage';
import type { PageId } from './navigation';
import type { SettingsContext, SettingsSection } from './settings/types';
import type { TaskLoadMoreFilters } from './TasksPage';
import type { ToolWindows } from './tools/useToolWindows';
import { APP_VERSION, type VersionInfo } from './updateCheck';
import type { useRecordLoading } from './useRecordLoading';
import type { RuntimeSetup } from './useRuntimeSetup';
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
export const WARM_UP_LOADERS = [
  tasks.load,
  tools.load,
  gallery.load,
  logs.load,
  settings.load,
  home.load,
  warmToolViews,
];

/** Starts fetching the first page's code; called by the entry script before the first render. */
export function preloadFirstPage(): void {
  void home.load().catch(() => undefined);
}

export interface PageAreaProps {
  page: PageId;
  /** The scrolling element; the find shortcut and the scroll reset on a page change use it. */
  areaRef: RefObject<HTMLElement | null>;
  runtime: RuntimeSetup;
  records: ReturnType<typeof useRecordLoading>;
  keyReady: boolean;
  updateInfo: VersionInfo | null;
  settingsSection: SettingsSection;
  onSettingsSectionChange: (next: SettingsSection) => void;
  settingsContext: SettingsContext;
  toolWindows: ToolWindows;
  toolContext: ToolRuntimeContext;
  updateAssets: (change: (current: AssetRecord[]) => AssetRecord[]) => void;
  providerNames: Record<string, string>;
  patchPreferences: (patch: Partial<AppPreferences>) => void;
  navigatePage: (to: PageId, source: string) => void;
  log: (entries: readonly LogEntry[]) => void;
}

export function PageArea(props: PageAreaProps) {
  const { page, areaRef, runtime, records, keyReady, updateInfo, toolWindows, log } = props;
  const { tasks, assets, logs, preferences, store } = runtime;
  const { hasMore, loadingMore, loadMoreRuntimeRecords, hideLoadedLogs, replaceLogs } = records;
  return (
    <main ref={areaRef} className="page-area" data-page={page}>
      {page === 'home' && (
        <Suspense fallback={<p className="loading-state">正在加载首页...</p>}>
          <HomePage
            runningTaskCount={tasks.filter((task) => task.status === 'running').length}
            assetCount={assets.length}
            keyReady={keyReady}
            desktopAppVersion={APP_VERSION}
            updateInfo={updateInfo ?? undefined}
            enabledToolCount={toolRegistry.filter((tool) => tool.enabled).length}
            onNavigate={(to) => props.navigatePage(to, 'home')}
            onLog={log}
            onOpenTool={(toolId) => void toolWindows.openTool(toolId)}
          />
        </Suspense>
      )}
      {page === 'settings' && (
        <Suspense fallback={<p className="loading-state">正在加载系统设置...</p>}>
          <SettingsPage
            section={props.settingsSection}
            onSectionChange={props.onSettingsSectionChange}
            context={props.settingsContext}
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
            context={props.toolContext}
            log={log}
            onOpenTool={(toolId) => void toolWindows.openTool(toolId)}
          />
        </Suspense>
      )}
      {page === 'gallery' && (
        <Suspense fallback={<p className="loading-state">正在加载画廊...</p>}>
          <GalleryPage
            assets={assets}
            updateAssets={props.updateAssets}
            onLoadMore={(filters) => loadMoreRuntimeRecords('assets', filters)}
            defaultDays={preferences.galleryRetentionDays}
            providerNames={props.providerNames}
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
            patchPreferences={props.patchPreferences}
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
  );
}
