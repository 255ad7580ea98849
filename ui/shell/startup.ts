// The main window's start-up: storage, the shell state, the first page of every record kind, the import
// of state left by an older version, and the background checks that follow. It never fails: whatever
// goes wrong is logged and the shell goes on with what it has.
import {
  getAppStorageInfo,
  getRuntimeDiagnostics,
  initializeLocalRuntime,
  loadRuntimeState,
  loadToolWindowBootstrapState,
  queryRuntimeRecords,
  runStorageCleanup,
  type AppStorageInfo,
  type RuntimeDiagnostics,
  type RuntimeRecordKind,
  type RuntimeRecordPayload,
  type StorageCleanupResult,
  type ToolWindowBootstrapState,
} from '../core/bridge';
import { createErrorLogEntry, createSlowOperationLogEntry, normalizeLogEntry, type LogEntry } from '../core/logEntries';
import { defaultAppPreferences, sanitizeShellPreferences, type AppPreferences } from '../runtime/preferences';
import type { AssetRecord, RoiHistoryRecord, TaskRecord, ToolRunRecord } from '../runtime/records';
import { heldRecordsOf } from '../runtime/recordsByKind';

/**
 * Ten normal starts of the window on a two-core machine initialised the runtime in under 300-640 ms, so it is
 * noted from 1,200 ms and warned about from 4,000 ms.
 */
export const BOOTSTRAP_SLOW = { infoMs: 1200, warningMs: 4000 };

export const INITIAL_PAGE_LIMITS = { task: 120, asset: 120, log: 250, roiHistory: 120, toolRun: 120 } as const;

export interface HasMoreFlags {
  tasks: boolean;
  assets: boolean;
  logs: boolean;
}

export interface InitialRuntime {
  tasks: TaskRecord[];
  assets: AssetRecord[];
  logs: LogEntry[];
  roiHistory: RoiHistoryRecord[];
  toolRuns: ToolRunRecord[];
  providers: unknown[];
  keyPresence: Record<string, boolean>;
  preferences: AppPreferences;
  hasMore: HasMoreFlags;
  storageInfo?: AppStorageInfo;
  /** Entries prepared during start-up, written once the state is applied. */
  entries: LogEntry[];
}

export interface StartupDependencies {
  /** The built-in provider catalog merged with the stored list. */
  mergeProviders: (stored: unknown[]) => unknown[];
  /** Removes keys an older version cached in local storage; answers how many were removed. */
  purgeLegacyKeyCache?: () => number;
  now?: () => number;
}

const kinds: RuntimeRecordKind[] = ['task', 'asset', 'log', 'roiHistory', 'toolRun'];

/** The start-up commands, sent together; `loadInitialRuntime` awaits them in their order. */
export interface InitialRuntimeRequests {
  started: number;
  storage: Promise<void>;
  bootstrap: Promise<ToolWindowBootstrapState>;
  queryStarted: number;
  pages: Promise<RuntimeRecordPayload[][]>;
}

/**
 * Sends steps 1–3 at once, before the interface has rendered anything. The host answers these commands
 * one after another in the order they arrive, so the storage is ready before the bootstrap and the first
 * pages are read, exactly as if each had been awaited before sending the next.
 */
export function requestInitialRuntime(now: () => number = () => performance.now()): InitialRuntimeRequests {
  const started = now();
  const storage = initializeLocalRuntime();
  const bootstrap = loadToolWindowBootstrapState();
  const queryStarted = now();
  const pages = Promise.all(
    kinds.map((kind) => queryRuntimeRecords(kind, { limit: INITIAL_PAGE_LIMITS[kind], offset: 0, sort: 'newest' })),
  );
  // When an earlier step fails the later answers are never read; their failures are not unhandled.
  for (const request of [storage, bootstrap, pages]) request.catch(() => undefined);
  return { started, storage, bootstrap, queryStarted, pages };
}

/** Steps 1–8 of start-up. Never rejects: a failure leaves defaults and a "runtime.init_failed" entry. */
export async function loadInitialRuntime(
  dependencies: StartupDependencies,
  requests?: InitialRuntimeRequests,
): Promise<InitialRuntime> {
  const now = dependencies.now ?? (() => performance.now());
  const entries: LogEntry[] = [];
  const result: InitialRuntime = {
    tasks: [],
    assets: [],
    logs: [],
    roiHistory: [],
    toolRuns: [],
    providers: dependencies.mergeProviders([]),
    keyPresence: {},
    preferences: defaultAppPreferences(),
    hasMore: { tasks: false, assets: false, logs: false },
    entries,
  };
  const sent = requests ?? requestInitialRuntime(now);
  const started = sent.started;
  try {
    await sent.storage;
    const bootstrap = await sent.bootstrap;
    const pages = await sent.pages;
    const queryStarted = sent.queryStarted;
    const [tasks, assets, logs, roiHistory, toolRuns] = pages;
    const slowQuery = createSlowOperationLogEntry({
      durationMs: now() - queryStarted,
      scope: '启动加载',
      event: 'runtime.initial_records_query_slow',
      message: '启动首批本地记录查询耗时偏高',
      source: 'MainApp.initializeLocalRuntime',
      metadata: {
        tasks: tasks.length,
        assets: assets.length,
        logs: logs.length,
        roiHistory: roiHistory.length,
        toolRuns: toolRuns.length,
      },
    });
    if (slowQuery) entries.push(slowQuery);

    let records = { tasks, assets, logs, roiHistory, toolRuns };
    let hasMore: HasMoreFlags = {
      tasks: tasks.length >= INITIAL_PAGE_LIMITS.task,
      assets: assets.length >= INITIAL_PAGE_LIMITS.asset,
      logs: logs.length >= INITIAL_PAGE_LIMITS.log,
    };
    let shell = {
      providers: bootstrap.providers as unknown[],
      keyPresence: bootstrap.keyPresence,
      preferences: bootstrap.preferences,
    };

    if (pages.every((page) => page.length === 0)) {
      // An empty database: a document written by an older version may still hold the records.
      const legacy = await loadRuntimeState();
      const legacyRecords = {
        tasks: legacy.tasks,
        assets: legacy.assets,
        logs: legacy.logs,
        roiHistory: legacy.roiHistory,
        toolRuns: legacy.toolRuns,
      };
      if (Object.values(legacyRecords).some((list) => list.length > 0)) {
        shell = { providers: legacy.providers, keyPresence: legacy.keyPresence, preferences: legacy.preferences };
        const first = (list: RuntimeRecordPayload[], limit: number) => list.slice(0, limit);
        records = {
          tasks: first(legacy.tasks, INITIAL_PAGE_LIMITS.task),
          assets: first(legacy.assets, INITIAL_PAGE_LIMITS.asset),
          logs: first(legacy.logs, INITIAL_PAGE_LIMITS.log),
          roiHistory: first(legacy.roiHistory, INITIAL_PAGE_LIMITS.roiHistory),
          toolRuns: first(legacy.toolRuns, INITIAL_PAGE_LIMITS.toolRun),
        };
        hasMore = {
          tasks: legacy.tasks.length > INITIAL_PAGE_LIMITS.task,
          assets: legacy.assets.length > INITIAL_PAGE_LIMITS.asset,
          logs: legacy.logs.length > INITIAL_PAGE_LIMITS.log,
        };
      }
    }

    result.preferences = sanitizeShellPreferences(shell.preferences);
    const held = heldRecordsOf(records);
    result.tasks = held.tasks;
    result.assets = held.assets;
    result.logs = held.logs;
    result.roiHistory = held.roiHistory;
    result.toolRuns = held.toolRuns;
    result.providers = dependencies.mergeProviders(shell.providers);
    result.keyPresence = shell.keyPresence;
    result.hasMore = hasMore;
    if (bootstrap.storageInfo) result.storageInfo = bootstrap.storageInfo;

    const slowStart = createSlowOperationLogEntry({
      durationMs: now() - started,
      thresholds: BOOTSTRAP_SLOW,
      scope: '启动加载',
      event: 'runtime.bootstrap_slow',
      message: '桌面端运行时初始化耗时偏高',
      source: 'MainApp.initializeLocalRuntime',
    });
    if (slowStart) entries.push(slowStart);

    const purged = dependencies.purgeLegacyKeyCache?.() ?? 0;
    if (purged > 0) {
      entries.push(
        normalizeLogEntry({
          level: 'info',
          category: 'provider',
          event: 'provider.legacy_key_cache_purged',
          scope: '本地运行时',
          message: '已清除旧版本遗留的本地 Key 缓存',
          source: 'MainApp.initializeLocalRuntime',
          metadata: { removed: purged },
        }),
      );
    }
  } catch (error) {
    entries.push(initFailedEntry(error));
  }
  return result;
}

export function initFailedEntry(error: unknown): LogEntry {
  return createErrorLogEntry({
    error,
    category: 'storage',
    scope: '本地运行时',
    event: 'runtime.init_failed',
    message: '本地状态加载失败，已回退到内存状态',
    source: 'MainApp.initializeLocalRuntime',
  });
}

export function storageInfoFailedEntry(error: unknown): LogEntry {
  return createErrorLogEntry({
    error,
    category: 'storage',
    scope: '本地运行时',
    event: 'storage.info_load_failed',
    message: '启动时读取本地存储目录失败',
    source: 'MainApp.getAppStorageInfo',
  });
}

/** Step 9: the storage folders, from the bootstrap or asked for. Never rejects. */
export async function resolveStorageInfo(
  bootstrapInfo: AppStorageInfo | undefined,
): Promise<{ info?: AppStorageInfo; entry?: LogEntry }> {
  if (bootstrapInfo) return { info: bootstrapInfo };
  try {
    const info = await getAppStorageInfo();
    return info ? { info } : {};
  } catch (error) {
    return { entry: storageInfoFailedEntry(error) };
  }
}

function diagnosticsNeedAttention(diagnostics: RuntimeDiagnostics): boolean {
  const writable = diagnostics.directoriesWritable ?? {};
  const runtime = diagnostics.webView2Runtime;
  return (
    Object.values(writable).some((ok) => ok !== true) ||
    diagnostics.sqliteReady !== true ||
    diagnostics.keyringReady !== true ||
    diagnostics.logFts?.available !== true ||
    (Array.isArray(diagnostics.errors) && diagnostics.errors.length > 0) ||
    (diagnostics.os === 'windows' && (runtime?.installed !== true || Boolean(runtime?.error)))
  );
}

/** The start-up diagnostics entry for an answer, or for no answer (no host). */
export function diagnosticsLogEntry(diagnostics: RuntimeDiagnostics | undefined): LogEntry {
  if (!diagnostics) {
    return normalizeLogEntry({
      level: 'warning',
      category: 'system',
      event: 'system.runtime_diagnostics_unavailable',
      scope: '运行环境',
      message: '当前环境无法读取桌面运行诊断',
      source: 'MainApp.logRuntimeDiagnostics',
      recoverable: true,
      metadata: { runtime: 'browser-fallback' },
    });
  }
  const metadata: Record<string, unknown> = Object.fromEntries(Object.entries(diagnostics));
  if (diagnosticsNeedAttention(diagnostics)) {
    return normalizeLogEntry({
      level: 'warning',
      category: 'system',
      event: 'system.runtime_diagnostics_warning',
      scope: '运行环境',
      message: '运行环境诊断完成，发现需要关注的项目',
      source: 'MainApp.logRuntimeDiagnostics',
      recoverable: true,
      metadata,
    });
  }
  return normalizeLogEntry({
    level: 'debug',
    category: 'system',
    event: 'system.runtime_diagnostics_loaded',
    scope: '运行环境',
    message: '运行环境诊断完成',
    source: 'MainApp.logRuntimeDiagnostics',
    metadata,
  });
}

export async function runStartupDiagnostics(workspaceDir: string | null): Promise<LogEntry> {
  try {
    return diagnosticsLogEntry(await getRuntimeDiagnostics(workspaceDir));
  } catch (error) {
    return createErrorLogEntry({
      error,
      category: 'system',
      scope: '运行环境',
      event: 'system.runtime_diagnostics_failed',
      message: '运行环境诊断失败',
      source: 'MainApp.logRuntimeDiagnostics',
    });
  }
}

/** The cleanup entry, only when something was deleted or an error was reported. */
export function startupCleanupLogEntry(
  result: StorageCleanupResult | undefined,
  workspaceDir: string | null,
): LogEntry | undefined {
  if (!result) return undefined;
  const errorCount = Array.isArray(result.errors) ? result.errors.length : 0;
  const deletedSomething = result.deletedTempFiles > 0 || result.deletedUploadFiles > 0 || result.deletedBytes > 0;
  if (!deletedSomething && errorCount === 0) return undefined;
  return normalizeLogEntry({
    level: errorCount > 0 ? 'warning' : 'info',
    category: 'storage',
    event: 'storage.startup_temp_cleanup_completed',
    scope: '启动清理',
    message: errorCount > 0 ? '启动临时文件清理完成，但存在失败项' : '启动临时文件清理完成',
    source: 'MainApp.runStartupCleanup',
    recoverable: errorCount > 0,
    metadata: {
      workspaceDir,
      deletedTempFiles: result.deletedTempFiles,
      deletedUploadFiles: result.deletedUploadFiles,
      deletedVideoFiles: result.deletedVideoFiles,
      deletedBytes: result.deletedBytes,
      errorCount,
    },
  });
}

export async function runStartupCleanup(workspaceDir: string | null): Promise<LogEntry | undefined> {
  try {
    const result = await runStorageCleanup({
      workspaceDir,
      logRetentionDays: 0,
      tempRetentionDays: 7,
      exportRetentionDays: 0,
      videoRetentionDays: 0,
    });
    return startupCleanupLogEntry(result, workspaceDir);
  } catch (error) {
    return createErrorLogEntry({
      error,
      category: 'storage',
      scope: '启动清理',
      event: 'storage.startup_temp_cleanup_failed',
      message: '启动临时文件清理失败',
      source: 'MainApp.runStartupCleanup',
    });
  }
}
