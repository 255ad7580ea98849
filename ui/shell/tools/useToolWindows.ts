// The main window's side of tool windows: opening a tool in its own window, the tracker fed by the host's
// events and reconciled with the host's list, the dock's focus action and the page-load watchdogs.
import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState } from 'react';
import { findTool } from '../../core/toolRegistry';
import {
  hasHostBridge,
  listOpenToolWindows,
  listenRuntimeEvent,
  openNativeToolWindow,
  type ToolWindowEvent,
  type ToolWindowPageLoadEvent,
} from '../../core/bridge';
import {
  createErrorLogEntry,
  createSlowOperationLogEntry,
  maskSecretsAndPaths,
  normalizeLogEntry,
  type LogEntry,
} from '../../core/logEntries';
import {
  EMPTY_TOOL_WINDOW_STATE,
  RECONCILE_INTERVAL_MS,
  createPageLoadWatchdogs,
  focusEntry,
  markClosed,
  markOpen,
  reconcileEntries,
  reconciledLogEntry,
  sanitizeLoadUrl,
  windowLabelOf,
  type ToolWindowState,
} from './toolWindowTracker';

export interface ToolWindowsOptions {
  log: (entries: readonly LogEntry[]) => void;
  selection: () => { platformId: string; providerId: string };
  /** Writes the shell state at once when it changed since the last tool window started; answers whether it wrote. */
  flushBootstrapSnapshot: () => Promise<boolean>;
  snapshotCounts: () => { providerCount: number; keyPresenceCount: number };
  /** Version fields when an update is forced, else null. */
  forcedUpdate: () => Record<string, unknown> | null;
  onForcedUpdate: () => void;
  showToolsPage: () => void;
  collapseSidebar: () => void;
}

export interface ToolWindows {
  state: ToolWindowState;
  openToolIds: string[];
  openTool: (toolId: string) => Promise<void>;
  focusDockEntry: (windowId: string) => Promise<void>;
}

// The window's own steps (requested, page load started and finished, closed) are "debug": the log lists them only
// with the debug switch on. Opening a tool, a failure or a timeout stays visible.
const info = (
  event: string,
  scope: string,
  message: string,
  source: string,
  metadata?: Record<string, unknown>,
  level: LogEntry['level'] = 'info',
): LogEntry =>
  normalizeLogEntry({
    level,
    category: 'ui',
    event,
    scope,
    message,
    source,
    metadata,
    recoverable: level === 'warning' || level === 'error' ? true : undefined,
  });

const isToolWindowEvent = (value: unknown): value is ToolWindowEvent =>
  value !== null && typeof value === 'object' && typeof (value as { toolId?: unknown }).toolId === 'string';

export function useToolWindows(options: ToolWindowsOptions): ToolWindows {
  const [state, setState] = useState<ToolWindowState>(EMPTY_TOOL_WINDOW_STATE);
  const stateRef = useRef(state);
  // Host events and callbacks run after the render: they read the options of the last committed render.
  const optionsRef = useRef(options);
  useLayoutEffect(() => {
    optionsRef.current = options;
  });
  const watchdogs = useMemo(() => createPageLoadWatchdogs(), []);

  const update = useCallback((change: (current: ToolWindowState) => ToolWindowState) => {
    const next = change(stateRef.current);
    if (next === stateRef.current) return;
    stateRef.current = next;
    setState(next);
  }, []);

  const doMarkOpen = useCallback(
    (toolId: string) => update((current) => markOpen(current, toolId, optionsRef.current.selection())),
    [update],
  );

  const doMarkClosed = useCallback(
    (toolId: string) => {
      watchdogs.cancel(windowLabelOf(toolId));
      update((current) => markClosed(current, toolId));
      optionsRef.current.log([
        info(
          'tool_window.closed',
          '工具窗口',
          '工具窗口已关闭',
          'MainApp.markNativeToolWindowClosed',
          { toolId },
          'debug',
        ),
      ]);
    },
    [update, watchdogs],
  );

  const reconcile = useCallback(async () => {
    try {
      const open = (await listOpenToolWindows()).map((window) => window.toolId);
      const outcome = reconcileEntries(stateRef.current, open);
      const entry = reconciledLogEntry(outcome);
      if (entry) optionsRef.current.log([entry]);
      update(() => outcome.state);
    } catch (error) {
      optionsRef.current.log([
        createErrorLogEntry({
          error,
          category: 'ui',
          scope: '工具窗口',
          event: 'tool_window.reconcile_failed',
          message: '同步工具窗口状态失败',
          source: 'MainApp.reconcileNativeToolWindows',
        }),
      ]);
    }
  }, [update]);

  // Host events, and one reconciliation at start.
  useEffect(() => {
    if (!hasHostBridge()) return undefined;
    let active = true;
    const unlisteners: Array<() => void> = [];
    const listen = (event: string, handler: (payload: unknown) => void) => {
      void listenRuntimeEvent(event, (payload) => {
        if (active) handler(payload);
      })
        .then((unlisten) => {
          if (!unlisten) return;
          if (active) unlisteners.push(unlisten);
          else unlisten();
        })
        .catch(() => undefined);
    };
    listen('tool-window-opened', (payload) => {
      if (isToolWindowEvent(payload)) doMarkOpen(payload.toolId);
    });
    listen('tool-window-closed', (payload) => {
      if (!isToolWindowEvent(payload)) return;
      doMarkClosed(payload.toolId);
      void reconcile();
    });
    listen('tool-window-page-load', (payload) => {
      if (!isToolWindowEvent(payload)) return;
      const load: ToolWindowEvent & Partial<ToolWindowPageLoadEvent> = payload;
      const url = sanitizeLoadUrl(String(load.url ?? ''));
      const metadata = { toolId: load.toolId, label: load.label, loadEvent: load.event, url };
      if (load.event === 'finished') {
        watchdogs.cancel(load.label);
        optionsRef.current.log([
          info(
            'tool_window.webview_load_finished',
            '工具窗口加载',
            '工具窗口 WebView 页面加载完成',
            'MainApp.toolWindowPageLoad',
            metadata,
            'debug',
          ),
        ]);
      } else {
        watchdogs.started(load.label, () =>
          optionsRef.current.log([
            info(
              'tool_window.webview_load_timeout',
              '工具窗口加载',
              '工具窗口 WebView 页面加载超过 12 秒未完成',
              'MainApp.toolWindowPageLoad',
              { toolId: load.toolId, label: load.label, url },
              'warning',
            ),
          ]),
        );
        optionsRef.current.log([
          info(
            'tool_window.webview_load_started',
            '工具窗口加载',
            '工具窗口 WebView 页面开始加载',
            'MainApp.toolWindowPageLoad',
            metadata,
            'debug',
          ),
        ]);
      }
    });
    void reconcile();
    return () => {
      active = false;
      for (const unlisten of unlisteners.splice(0)) unlisten();
      watchdogs.cancelAll();
    };
  }, [doMarkClosed, doMarkOpen, reconcile, watchdogs]);

  // Periodic reconciliation while anything is tracked: repairs a lost close event.
  const tracking = state.entries.length > 0;
  useEffect(() => {
    if (!tracking || !hasHostBridge()) return undefined;
    const timer = setInterval(() => void reconcile(), RECONCILE_INTERVAL_MS);
    return () => clearInterval(timer);
  }, [tracking, reconcile]);

  const openTool = useCallback(
    async (toolId: string) => {
      const { log } = optionsRef.current;
      const forced = optionsRef.current.forcedUpdate();
      if (forced) {
        log([
          normalizeLogEntry({
            level: 'error',
            category: 'app',
            event: 'app.force_update_blocked_tool',
            scope: '版本更新',
            message: '当前版本已停止支持，已阻止打开工具',
            source: 'MainApp.openTool',
            recoverable: true,
            metadata: { toolId, ...forced },
          }),
        ]);
        optionsRef.current.onForcedUpdate();
        return;
      }
      const tool = findTool(toolId);
      if (!tool || !tool.enabled) {
        log([
          info(
            'tool.access_denied',
            '电商工具箱',
            '工具不存在或未注册',
            'MainApp.openTool',
            { toolId, reserved: tool ? true : undefined },
            'warning',
          ),
        ]);
        return;
      }
      const startedAt = performance.now();
      log([
        info(
          'tool_window.open_requested',
          '电商工具箱',
          '已请求打开工具窗口',
          'MainApp.openTool',
          { toolId, toolName: tool.name },
          'debug',
        ),
      ]);
      try {
        const flushStarted = performance.now();
        const wrote = await optionsRef.current.flushBootstrapSnapshot();
        if (wrote) {
          const slow = createSlowOperationLogEntry({
            durationMs: performance.now() - flushStarted,
            category: 'storage',
            scope: '工具窗口启动',
            event: 'tool_window.bootstrap_snapshot_persist_slow',
            message: '工具窗口启动快照保存耗时偏高',
            source: 'MainApp.openTool',
            metadata: { ...optionsRef.current.snapshotCounts() },
          });
          if (slow) log([slow]);
        }
      } catch (error) {
        log([
          createErrorLogEntry({
            error,
            category: 'storage',
            scope: '工具窗口启动',
            event: 'tool_window.bootstrap_snapshot_persist_failed',
            message: '打开工具前保存启动快照失败，将继续打开工具窗口',
            source: 'MainApp.openTool',
            metadata: { toolId },
          }),
        ]);
      }
      let opened: boolean | undefined;
      try {
        opened = await openNativeToolWindow(tool.id, `MERX · ${tool.name}`);
      } catch (error) {
        const entry = createErrorLogEntry({
          error,
          category: 'ui',
          scope: '电商工具箱',
          event: 'tool_window.open_failed',
          message: '原生工具窗口打开失败',
          source: 'openNativeToolWindow',
          metadata: { toolId, elapsedMs: Math.round(performance.now() - startedAt) },
        });
        log([{ ...entry, detail: entry.detail ? maskSecretsAndPaths(entry.detail) : entry.detail }]);
        return;
      }
      if (opened === false) {
        log([
          info(
            'tool_window.open_failed',
            '电商工具箱',
            '原生工具窗口打开失败',
            'openNativeToolWindow',
            { toolId, elapsedMs: Math.round(performance.now() - startedAt) },
            'error',
          ),
        ]);
        return;
      }
      log([
        info('tool_window.opened_or_focused', '电商工具箱', '工具窗口已打开或聚焦', 'MainApp.openTool', {
          toolId,
          toolName: tool.name,
          elapsedMs: Math.round(performance.now() - startedAt),
        }),
      ]);
      doMarkOpen(tool.id);
      optionsRef.current.showToolsPage();
    },
    [doMarkOpen],
  );

  const focusDockEntry = useCallback(
    async (windowId: string) => {
      const entry = stateRef.current.entries.find((item) => item.id === windowId);
      if (!entry) return;
      if (hasHostBridge()) {
        let open = true;
        try {
          open = (await listOpenToolWindows()).some((window) => window.toolId === entry.toolId);
        } catch (error) {
          optionsRef.current.log([
            createErrorLogEntry({
              error,
              category: 'ui',
              scope: '工具窗口',
              event: 'tool_window.dock_focus_check_failed',
              message: '点击工具侧栏时检查原生窗口失败',
              source: 'MainApp.focusToolDockEntry',
            }),
          ]);
        }
        if (!open) {
          optionsRef.current.log([
            info(
              'tool_window.dock_stale_entry_removed',
              '工具窗口',
              '工具侧栏残留项已移除',
              'MainApp.focusToolDockEntry',
              { windowId, toolId: entry.toolId },
              'warning',
            ),
          ]);
          doMarkClosed(entry.toolId);
          return;
        }
      }
      update((current) => focusEntry(current, windowId));
      await openTool(entry.toolId);
      optionsRef.current.showToolsPage();
      optionsRef.current.collapseSidebar();
    },
    [doMarkClosed, openTool, update],
  );

  const openToolIds = useMemo(() => state.entries.map((entry) => entry.toolId), [state.entries]);
  return { state, openToolIds, openTool, focusDockEntry };
}
