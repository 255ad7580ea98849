// What the storage and desktop sections compute: byte sizes, the cleanup sentence, the record path rewrite
// after a workspace migration, and the shell's cleanup run.
import type { RuntimeStateSnapshot, StorageCleanupOptions, StorageCleanupResult } from '../../core/bridge';
import { createErrorLogEntry, normalizeLogEntry, type LogEntry } from '../../core/logEntries';
import { normalizeAssetRecord, type AssetRecord, type TaskRecord } from '../../runtime/records';
import { heldRecordsOf, type HeldRecords } from '../../runtime/recordsByKind';

const UNITS = ['B', 'KB', 'MB', 'GB'] as const;

/** "0 B" for nothing; else the largest unit (up to GB) not above the value, one decimal above bytes. */
export function formatBytes(value: number | null | undefined): string {
  if (typeof value !== 'number' || !Number.isFinite(value) || value <= 0) return '0 B';
  let unit = 0;
  let scaled = value;
  while (scaled >= 1024 && unit < UNITS.length - 1) {
    scaled /= 1024;
    unit += 1;
  }
  return unit === 0 ? `${Math.round(scaled)} B` : `${scaled.toFixed(1)} ${UNITS[unit]}`;
}

/** Under 1,024 bytes the number and " B"; else KB, MB or GB with one decimal. */
function releasedSize(bytes: number): string {
  if (!Number.isFinite(bytes) || bytes < 1024)
    return `${Math.max(0, Math.floor(Number.isFinite(bytes) ? bytes : 0))} B`;
  return formatBytes(bytes);
}

export function cleanupNotice(result: StorageCleanupResult | undefined): string {
  if (!result) return '清理没有返回结果，请查看系统日志。';
  const records = result.deletedLogs + result.deletedTasks + result.deletedAssets + result.deletedToolRuns;
  const files =
    result.deletedTempFiles + result.deletedUploadFiles + result.deletedExportFiles + result.deletedLogFiles;
  const errorCount = Array.isArray(result.errors) ? result.errors.length : 0;
  const tail = errorCount > 0 ? `有 ${errorCount} 个文件未能处理。` : '';
  return `已清理 ${records} 条记录、${files} 个文件，释放 ${releasedSize(result.deletedBytes)}。${tail}`;
}

// ---------------------------------------------------------------------------------------------------------
// Record paths after a migration

function normalizedPath(path: string): string {
  return path.trim().replace(/\\/g, '/').replace(/\/+$/, '');
}

function isWindowsPath(path: string): boolean {
  return /^[A-Za-z]:/.test(path) || path.startsWith('//');
}

/** The path moved from `source` to `target`, or nothing when it lies outside `source`. */
export function rewriteWorkspacePath(path: string, source: string, target: string): string | undefined {
  const file = normalizedPath(path);
  const from = normalizedPath(source);
  const to = normalizedPath(target);
  if (!file || !from) return undefined;
  const windows = isWindowsPath(file);
  const comparable = (text: string) => (windows ? text.toLowerCase() : text);
  if (comparable(file) === comparable(from)) return to;
  if (comparable(file).startsWith(`${comparable(from)}/`)) return `${to}/${file.slice(from.length + 1)}`;
  return undefined;
}

export interface RewrittenRecords {
  assets: AssetRecord[];
  tasks: TaskRecord[];
  changedAssets: AssetRecord[];
  changedTasks: TaskRecord[];
}

/** Held assets and tasks with their files under `source` moved to `target`; the others stay as they are. */
export function rewriteWorkspaceRecordPaths(
  held: { assets: readonly AssetRecord[]; tasks: readonly TaskRecord[] },
  source: string,
  target: string,
  now: string = new Date().toISOString(),
): RewrittenRecords {
  const changedAssets: AssetRecord[] = [];
  const changedTasks: TaskRecord[] = [];
  const assets = held.assets.map((asset) => {
    const moved = typeof asset.filePath === 'string' ? rewriteWorkspacePath(asset.filePath, source, target) : undefined;
    if (moved === undefined || moved === asset.filePath) return asset;
    const next = normalizeAssetRecord({ ...asset, filePath: moved, uri: '' });
    changedAssets.push(next);
    return next;
  });
  const tasks = held.tasks.map((task) => {
    const moved = typeof task.filePath === 'string' ? rewriteWorkspacePath(task.filePath, source, target) : undefined;
    if (moved === undefined || moved === task.filePath) return task;
    const next = { ...task, filePath: moved, updatedAt: now };
    changedTasks.push(next);
    return next;
  });
  return { assets, tasks, changedAssets, changedTasks };
}

// ---------------------------------------------------------------------------------------------------------
// The shell's cleanup run

export interface CleanupRunnerDependencies {
  runStorageCleanup: (options: StorageCleanupOptions) => Promise<StorageCleanupResult | undefined>;
  loadRuntimeState: () => Promise<RuntimeStateSnapshot>;
  replaceRecords: (records: HeldRecords) => void;
  log: (entries: LogEntry[]) => void;
}

const CLEANUP_SOURCE = 'MainApp.runLocalStorageCleanup';

/** Runs the cleanup, reloads every held record and logs the outcome. Answers the result (nothing on failure). */
export async function runLocalStorageCleanup(
  dependencies: CleanupRunnerDependencies,
  options: StorageCleanupOptions,
): Promise<StorageCleanupResult | undefined> {
  let result: StorageCleanupResult | undefined;
  try {
    result = await dependencies.runStorageCleanup(options);
  } catch (error) {
    dependencies.log([
      createErrorLogEntry({
        error,
        category: 'storage',
        scope: '自动清理',
        event: 'storage.cleanup_failed',
        message: '本地存储清理失败',
        source: CLEANUP_SOURCE,
      }),
    ]);
    return undefined;
  }
  if (!result) {
    dependencies.log([
      normalizeLogEntry({
        level: 'error',
        category: 'storage',
        scope: '自动清理',
        event: 'storage.cleanup_failed',
        message: '本地存储清理失败，当前环境没有返回清理结果',
        source: CLEANUP_SOURCE,
        recoverable: true,
      }),
    ]);
    return undefined;
  }
  try {
    const state = await dependencies.loadRuntimeState();
    dependencies.replaceRecords(heldRecordsOf(state));
  } catch (error) {
    dependencies.log([
      createErrorLogEntry({
        error,
        category: 'storage',
        scope: '自动清理',
        event: 'storage.cleanup_failed',
        message: '本地存储清理失败',
        source: CLEANUP_SOURCE,
      }),
    ]);
    return result;
  }
  const errorCount = Array.isArray(result.errors) ? result.errors.length : 0;
  dependencies.log([
    normalizeLogEntry({
      level: errorCount > 0 ? 'warning' : 'info',
      category: 'storage',
      scope: '自动清理',
      event: 'storage.cleanup_completed',
      message: '本地存储清理完成',
      source: CLEANUP_SOURCE,
      recoverable: errorCount > 0,
      metadata: {
        deletedLogs: result.deletedLogs,
        deletedTasks: result.deletedTasks,
        deletedAssets: result.deletedAssets,
        deletedToolRuns: result.deletedToolRuns,
        deletedTempFiles: result.deletedTempFiles,
        deletedUploadFiles: result.deletedUploadFiles,
        deletedVideoFiles: result.deletedVideoFiles,
        deletedExportFiles: result.deletedExportFiles,
        deletedLogFiles: result.deletedLogFiles,
        deletedBytes: result.deletedBytes,
        errorCount,
      },
    }),
  ]);
  return result;
}
