// A tool in a window of its own: starts from the host's bootstrap snapshot, keeps its own copy of the shell
// state and records, and stays in step with the other windows through the sync events.
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import iconUrl from '../../assets/icon.svg';
import { normalizeProviders, builtInProviders } from '../../providers/catalog';
import { findTool } from '../../core/toolRegistry';
import {
  appendRuntimeLogs,
  closeCurrentWindow,
  getAppStorageInfo,
  hasHostBridge,
  hasProviderKey,
  initializeLocalRuntime,
  loadToolWindowBootstrapState,
  persistRuntimeState,
  setActiveWorkspaceDir,
  type AppStorageInfo,
} from '../../core/bridge';
import { createErrorLogEntry, mergeLogEntries, normalizeLogEntry, type LogEntry } from '../../core/logEntries';
import { sanitizeShellPreferences } from '../../runtime/preferences';
import { NoticeArea } from '../NoticeArea';
import { useAppliedTheme } from '../theme';
import { LOG_LIMIT } from '../../runtime/records';
import { queryRecords } from '../../runtime/recordsByKind';
import { emitRuntimeSync } from '../../runtime/runtimeSync';
import { shellStateDocument } from '../../runtime/shellState';
import { buildToolRuntimeContext } from '../tools/runtimeContext';
import { setToolAgentBinding as applyToolAgentBinding } from '../../runtime/agents';
import { ToolView } from '../tools/ToolView';
import { useRuntimeSetup } from '../useRuntimeSetup';
import { APP_VERSION } from '../updateCheck';
import '../tools/tools.css';

export const BOOTSTRAP_WATCHDOG_MS = 8000;
export const WINDOW_LOG_FLUSH_MS = 80;
const LOCAL_PERSIST_DELAY_MS = 300;

/** Entries gathered for one append and one broadcast, sent 80 ms after the first (or at once on flush). */
function createLogBatch() {
  let pending: LogEntry[] = [];
  let timer: ReturnType<typeof setTimeout> | null = null;
  const flush = () => {
    if (timer !== null) clearTimeout(timer);
    timer = null;
    const entries = pending;
    pending = [];
    if (entries.length === 0) return;
    void appendRuntimeLogs(entries);
    void emitRuntimeSync('runtime-logs-created', { record: entries, origin: 'tool' });
  };
  const add = (entries: readonly LogEntry[]) => {
    pending.push(...entries);
    if (timer === null) timer = setTimeout(flush, WINDOW_LOG_FLUSH_MS);
  };
  return { add, flush };
}

/** Calls `write` 300 ms after the last request; a request during a write writes again once it has finished. */
function createLocalStateWriter(write: () => Promise<void>): () => void {
  let timer: ReturnType<typeof setTimeout> | null = null;
  let writing = false;
  let again = false;
  const run = () => {
    timer = null;
    if (writing) {
      again = true;
      return;
    }
    writing = true;
    void write().finally(() => {
      writing = false;
      if (again) {
        again = false;
        run();
      }
    });
  };
  return () => {
    if (timer !== null) clearTimeout(timer);
    timer = setTimeout(run, LOCAL_PERSIST_DELAY_MS);
  };
}

export function StandaloneToolWindowApp({ toolId }: { toolId: string }) {
  const tool = findTool(toolId);
  const runtime = useRuntimeSetup('tool');
  const { platformId, heldPlatformId, providerId, heldProviderId, providers, heldProviders } = runtime;
  const { keyPresence, heldKeyPresence, preferences, heldPreferences, store } = runtime;
  const { tasks, assets, heldLogs, roiHistory } = runtime;
  const [storageInfo, setStorageInfo] = useState<AppStorageInfo | undefined>(undefined);
  const [ready, setReady] = useState(false);

  // The window's own entries: merged at once, appended and broadcast in one batch 80 ms after the first.
  const logBatch = useMemo(() => createLogBatch(), []);
  const windowLog = useCallback(
    (entries: readonly LogEntry[]) => {
      if (entries.length === 0) return;
      heldLogs.set(mergeLogEntries(heldLogs.get(), entries, LOG_LIMIT));
      logBatch.add(entries);
    },
    [heldLogs, logBatch],
  );
  useEffect(() => {
    window.addEventListener('pagehide', logBatch.flush);
    return () => {
      window.removeEventListener('pagehide', logBatch.flush);
      logBatch.flush();
    };
  }, [logBatch]);

  // Without a host the window writes the shell state itself, 300 ms after a change it made; writes never overlap.
  const markChanged = useMemo(() => {
    const schedule = createLocalStateWriter(() =>
      persistRuntimeState(
        shellStateDocument({
          providers: heldProviders.get(),
          keyPresence: heldKeyPresence.get(),
          preferences: heldPreferences.get(),
        }),
      ).catch((error: unknown) =>
        windowLog([
          createErrorLogEntry({
            error,
            category: 'storage',
            scope: '工具窗口运行时',
            event: 'runtime.persist_failed',
            message: '工具窗口本地状态保存失败',
            source: 'StandaloneToolWindowApp.persistRuntimeState',
          }),
        ]),
      ),
    );
    return () => {
      if (!hasHostBridge()) schedule();
    };
  }, [heldKeyPresence, heldPreferences, heldProviders, windowLog]);

  // Start-up.
  const started = useRef(false);
  useEffect(() => {
    if (started.current) return;
    started.current = true;
    const version = APP_VERSION;
    document.title = tool ? `MERX · ${tool.name} v${version}` : `MERX 电商工具箱 v${version}`;
    const startedAt = performance.now();
    windowLog([
      normalizeLogEntry({
        level: 'debug',
        category: 'ui',
        event: 'tool_window.bootstrap_started',
        scope: '工具窗口启动',
        message: '工具窗口开始初始化',
        source: 'StandaloneToolWindowApp',
        metadata: { toolId, toolName: tool?.name ?? '未注册工具' },
      }),
    ]);
    const watchdog = setTimeout(() => {
      windowLog([
        normalizeLogEntry({
          level: 'warning',
          category: 'ui',
          event: 'tool_window.bootstrap_timeout',
          scope: '工具窗口启动',
          message: '工具窗口启动超过 8 秒仍未完成',
          source: 'StandaloneToolWindowApp',
          recoverable: true,
          metadata: { toolId, elapsedMs: Math.round(performance.now() - startedAt) },
        }),
      ]);
    }, BOOTSTRAP_WATCHDOG_MS);
    const run = async () => {
      try {
        await initializeLocalRuntime();
        const snapshot = await loadToolWindowBootstrapState();
        let prefs = sanitizeShellPreferences(snapshot.preferences);
        heldProviders.set(snapshot.providers.length > 0 ? normalizeProviders(snapshot.providers) : builtInProviders());
        heldKeyPresence.set(snapshot.keyPresence);
        setActiveWorkspaceDir(prefs.workspaceDir);
        if (prefs.defaultProviderId) heldProviderId.set(prefs.defaultProviderId);
        let storage = snapshot.storageInfo;
        if (!storage) {
          try {
            storage = await getAppStorageInfo(prefs.workspaceDir);
            if (storage?.usingCustomWorkspace) prefs = { ...prefs, workspaceDir: storage.workspaceDir };
          } catch (error) {
            windowLog([
              createErrorLogEntry({
                error,
                category: 'storage',
                scope: '工具窗口运行时',
                event: 'storage.info_load_failed',
                message: '工具窗口读取本地存储目录失败',
                source: 'StandaloneToolWindowApp.getAppStorageInfo',
              }),
            ]);
          }
        }
        setStorageInfo(storage);
        heldPreferences.set(prefs);
        windowLog([
          normalizeLogEntry({
            level: 'debug',
            category: 'storage',
            event: 'tool_window.bootstrap_state_loaded',
            scope: '工具窗口启动',
            message: '工具窗口轻量启动状态已加载',
            source: 'StandaloneToolWindowApp',
            durationMs: Math.round(performance.now() - startedAt),
            metadata: {
              toolId,
              providerCount: snapshot.providers.length,
              workspaceDir: storage?.workspaceDir ?? (prefs.workspaceDir || 'default'),
            },
          }),
        ]);
      } catch (error) {
        windowLog([
          createErrorLogEntry({
            error,
            category: 'storage',
            scope: '工具窗口运行时',
            event: 'runtime.init_failed',
            message: '工具窗口轻量启动状态加载失败',
            source: 'StandaloneToolWindowApp.loadToolWindowBootstrapState',
          }),
        ]);
      }
    };
    void run().finally(() => {
      clearTimeout(watchdog);
      setReady(true);
      requestAnimationFrame(() =>
        windowLog([
          normalizeLogEntry({
            level: 'debug',
            category: 'ui',
            event: 'tool_window.render_ready',
            scope: '工具窗口启动',
            message: '工具窗口首帧已准备完成',
            source: 'StandaloneToolWindowApp',
            durationMs: Math.round(performance.now() - startedAt),
            metadata: { toolId },
          }),
        ]),
      );
    });
  }, [heldKeyPresence, heldPreferences, heldProviderId, heldProviders, tool, toolId, windowLog]);

  // The selected provider's key, checked once at an idle moment when unknown.
  useEffect(() => {
    if (!ready || keyPresence[providerId] !== undefined) return undefined;
    const provider = providers.find((item) => item.id === providerId);
    if (!provider) return undefined;
    let active = true;
    const check = () => {
      hasProviderKey(provider)
        .then((found) => {
          if (!active) return;
          heldKeyPresence.set({ ...heldKeyPresence.get(), [providerId]: found });
          windowLog([
            normalizeLogEntry({
              level: 'debug',
              category: 'provider',
              event: 'tool_window.active_provider_key_checked',
              scope: '工具窗口',
              message: '工具窗口当前 Provider Key 状态扫描完成',
              source: 'keychain',
              metadata: { toolId, providerId, providerCount: providers.length, readyCount: found ? 1 : 0 },
            }),
          ]);
        })
        .catch((error: unknown) =>
          windowLog([
            createErrorLogEntry({
              error,
              category: 'provider',
              scope: '工具窗口',
              event: 'tool_window.active_provider_key_check_failed',
              message: '工具窗口当前 Provider Key 状态扫描失败',
              source: 'keychain',
              metadata: { toolId, providerId },
            }),
          ]),
        );
    };
    const idle = (window as { requestIdleCallback?: (run: () => void, options: { timeout: number }) => number })
      .requestIdleCallback;
    const handle = typeof idle === 'function' ? idle(check, { timeout: 1800 }) : window.setTimeout(check, 120);
    return () => {
      active = false;
      if (typeof idle === 'function') window.cancelIdleCallback(handle);
      else clearTimeout(handle);
    };
  }, [ready, heldKeyPresence, keyPresence, providerId, providers, toolId, windowLog]);

  const setToolAgentBinding = useCallback(
    (bindTool: string, agentId: string) => {
      const change = applyToolAgentBinding(heldPreferences.get(), bindTool, agentId);
      store.addLogs([change.entry]);
      if (!change.changed) return;
      const next = change.preferences;
      heldPreferences.set(next);
      void emitRuntimeSync('runtime-preferences-updated', next);
      markChanged();
    },
    [heldPreferences, markChanged, store],
  );

  const context = useMemo(
    () =>
      buildToolRuntimeContext({
        platformId,
        setPlatformId: heldPlatformId.set,
        providers,
        keyPresence,
        selectedProviderId: providerId,
        storageInfo,
        preferences,
        assets,
        tasks,
        roiHistory,
        store,
        log: store.addLogs,
        setToolAgentBinding,
        loadGalleryAssets: (options = {}) =>
          queryRecords('asset', {
            limit: options.limit ?? 200,
            offset: options.offset ?? 0,
            createdAfter: options.createdAfter,
          }),
        loadTaskRecords: (options = {}) =>
          queryRecords('task', {
            limit: options.limit ?? 100,
            offset: options.offset ?? 0,
            createdAfter: options.createdAfter,
          }),
        sandbox: tool ? { instanceId: `native-${tool.id}`, toolId: tool.id, toolName: tool.name } : undefined,
      }),
    [
      assets,
      heldPlatformId,
      keyPresence,
      platformId,
      preferences,
      providerId,
      providers,
      roiHistory,
      setToolAgentBinding,
      storageInfo,
      store,
      tasks,
      tool,
    ],
  );

  const close = () => {
    closeCurrentWindow().catch((error: unknown) => {
      const entry = createErrorLogEntry({
        error,
        category: 'ui',
        scope: '工具窗口',
        event: 'tool_window.close_current_failed',
        message: '关闭当前工具窗口失败',
        source: 'StandaloneToolWindowApp.close',
      });
      void appendRuntimeLogs([entry]);
      void emitRuntimeSync('runtime-logs-created', { record: [entry], origin: 'tool' });
    });
  };

  useAppliedTheme(preferences.theme);

  return (
    <div
      className={`tool-window-app theme-${tool ? (tool.id === 'roi-calculator' ? 'roi' : tool.category) : 'tools'}`}
      data-tool-window={toolId}
      data-tool-ready={ready ? 'true' : 'false'}
    >
      <header className="tool-window-header">
        <img src={iconUrl} alt="" width={28} height={28} />
        <div className="titles">
          <strong>{tool ? tool.name : '工具窗口'}</strong>
          <span>{!tool ? '工具未注册' : ready ? tool.description : '正在加载工具运行环境'}</span>
        </div>
        <button type="button" title="关闭工具窗口" aria-label="关闭工具窗口" onClick={close}>
          关闭
        </button>
      </header>
      <main className="tool-window-body">
        {!tool && (
          <section className="panel empty-state">
            <p>工具不存在或未注册。</p>
            <code>{toolId}</code>
          </section>
        )}
        {tool && !ready && <p className="loading-state">正在准备工具运行环境...</p>}
        {tool && ready && <ToolView toolId={tool.id} context={context} />}
      </main>
      <NoticeArea />
    </div>
  );
}
