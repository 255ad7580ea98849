// The bridge module: one operation per host command, each with its behaviour when no host is present.
// Operations whose command the host does not declare behave as without a host.
import type { HostCommandArgs } from './commands.gen';
import { emitHost, hasHostBridge, hostDeclares, invoke, listenHost, type HostUnlisten } from './host';
import {
  appendLocalLogs,
  clearLocalRecords,
  countLocalRecords,
  deleteLocalRecord,
  queryLocalRecords,
  readLocalDocument,
  upsertLocalRecord,
  writeLocalShellState,
} from './localDocument';
import type {
  LogFtsDiagnosticsInfo,
  LogPruneOptions,
  LogPruneResult,
  PersistedStateDocument,
  RuntimeDiagnostics,
  RuntimeRecordFilters,
  RuntimeRecordInput,
  RuntimeRecordKind,
  RuntimeRecordPayload,
  SavedAppFile,
  SavedAsset,
  StorageCleanupOptions,
  StorageCleanupResult,
  StorageUsageInfo,
  ToolWindowBootstrapSnapshot,
  ToolWindowEvent,
  WorkspaceMigrationResult,
} from './runtimeTypes';
import type { AppStorageInfo, PersistedState } from './types';
import { filePathToAssetUri } from '../assetUri';

export { hasHostBridge } from './host';
export { filePathToAssetUri };
export type { HostUnlisten } from './host';
export type { AppStorageInfo } from './types';
export type * from './runtimeTypes';

/** The workspace text the preferences hold while no custom workspace is chosen. */
export const DEFAULT_WORKSPACE_LABEL = '系统默认应用数据目录';

let activeWorkspaceDir: string | null = null;

/** The default-workspace text and blank both mean "no custom workspace". */
export function isDefaultWorkspaceDir(dir: string | null | undefined): boolean {
  if (typeof dir !== 'string') return true;
  const trimmed = dir.trim();
  return trimmed === '' || trimmed === DEFAULT_WORKSPACE_LABEL;
}

export function setActiveWorkspaceDir(dir: string | null | undefined): void {
  activeWorkspaceDir = isDefaultWorkspaceDir(dir) ? null : (dir as string).trim();
}

export function getActiveWorkspaceDir(): string | null {
  return activeWorkspaceDir;
}

function customWorkspace(dir: string | null | undefined): string | null {
  return isDefaultWorkspaceDir(dir) ? null : (dir as string).trim();
}

// ---------------------------------------------------------------------------------------------------------
// Storage and shell state

export async function initializeLocalRuntime(): Promise<void> {
  if (!hasHostBridge()) return;
  await invoke('init_app_storage', {});
}

/** The shell-state document with the record lists made safe to read; preferences as stored (the shell normalises them). */
export type RuntimeStateSnapshot = PersistedStateDocument;

const arrayOr = <T>(value: unknown): T[] => (Array.isArray(value) ? (value as T[]) : []);
const asPayload = (record: RuntimeRecordInput): RuntimeRecordPayload => record;

function normalizeRoiHistoryPayload(record: RuntimeRecordPayload): RuntimeRecordPayload {
  const skuRows = Array.isArray(record.skuRows) ? record.skuRows : [];
  return { ...record, mode: skuRows.length > 0 ? 'multi' : 'single', skuRows };
}

function normalizeStateDocument(document: Partial<PersistedState> | null | undefined): RuntimeStateSnapshot {
  const source = document ?? {};
  const keyPresence =
    source.keyPresence && typeof source.keyPresence === 'object' && !Array.isArray(source.keyPresence)
      ? source.keyPresence
      : {};
  return {
    tasks: arrayOr(source.tasks),
    assets: arrayOr(source.assets),
    logs: arrayOr(source.logs),
    providers: arrayOr(source.providers),
    keyPresence,
    roiHistory: arrayOr<RuntimeRecordPayload>(source.roiHistory).map(normalizeRoiHistoryPayload),
    toolRuns: arrayOr(source.toolRuns),
    preferences: source.preferences ?? null,
  };
}

export interface ToolWindowBootstrapState {
  providers: RuntimeRecordPayload[];
  keyPresence: Record<string, boolean>;
  /** As stored; the window normalises them. */
  preferences: unknown;
  storageInfo?: AppStorageInfo;
}

export async function loadToolWindowBootstrapState(): Promise<ToolWindowBootstrapState> {
  let snapshot: Partial<ToolWindowBootstrapSnapshot>;
  if (hostDeclares('load_tool_window_bootstrap_state')) {
    snapshot = (await invoke('load_tool_window_bootstrap_state', {})) ?? {};
  } else if (hostDeclares('load_state')) {
    // Same stored document, read through the shell-state command.
    const document: Partial<PersistedState> | null = await invoke('load_state', {});
    snapshot = {
      providers: document?.providers,
      keyPresence: document?.keyPresence,
      preferences: document?.preferences,
    };
  } else {
    const document = readLocalDocument();
    snapshot = { providers: document.providers, keyPresence: document.keyPresence, preferences: document.preferences };
  }
  const state: ToolWindowBootstrapState = {
    providers: arrayOr(snapshot.providers),
    keyPresence: snapshot.keyPresence && typeof snapshot.keyPresence === 'object' ? snapshot.keyPresence : {},
    preferences: snapshot.preferences ?? null,
  };
  if (snapshot.storageInfo) state.storageInfo = snapshot.storageInfo;
  return state;
}

export async function loadRuntimeState(): Promise<RuntimeStateSnapshot> {
  if (hostDeclares('load_state')) {
    return normalizeStateDocument(await invoke('load_state', {}));
  }
  return normalizeStateDocument(readLocalDocument());
}

/** Writes the shell fields; the record lists are sent as given (the shell sends them empty). */
export async function persistRuntimeState(state: PersistedState): Promise<void> {
  if (hostDeclares('save_state')) {
    const saved: unknown = await invoke('save_state', { state });
    if (saved !== true) throw new Error('save_state returned false');
    return;
  }
  writeLocalShellState(state);
}

// ---------------------------------------------------------------------------------------------------------
// Runtime records

export async function queryRuntimeRecords(
  kind: RuntimeRecordKind,
  filters: RuntimeRecordFilters = {},
): Promise<RuntimeRecordPayload[]> {
  if (hostDeclares('query_runtime_records')) {
    return arrayOr(await invoke('query_runtime_records', { options: { kind, ...filters } }));
  }
  return queryLocalRecords(kind, filters);
}

export async function countRuntimeRecords(
  kind: RuntimeRecordKind,
  filters: RuntimeRecordFilters = {},
): Promise<number> {
  if (hostDeclares('count_runtime_records')) {
    return Number(await invoke('count_runtime_records', { options: { kind, ...filters } }));
  }
  return countLocalRecords(kind, filters);
}

/** Tolerant: a failed write answers false. */
export async function upsertRuntimeRecord(kind: RuntimeRecordKind, record: RuntimeRecordInput): Promise<boolean> {
  const payload: RuntimeRecordPayload = record;
  if (hostDeclares('upsert_runtime_record')) {
    try {
      return (await invoke('upsert_runtime_record', { kind, payload })) === true;
    } catch {
      return false;
    }
  }
  upsertLocalRecord(kind, payload);
  return true;
}

/** Tolerant: a failed delete answers false. */
export async function deleteRuntimeRecord(kind: RuntimeRecordKind, id: string): Promise<boolean> {
  if (hostDeclares('delete_runtime_record')) {
    try {
      return (await invoke('delete_runtime_record', { kind, id })) === true;
    } catch {
      return false;
    }
  }
  deleteLocalRecord(kind, id);
  return true;
}

export async function clearRuntimeRecords(kind: RuntimeRecordKind): Promise<boolean> {
  if (hostDeclares('clear_runtime_records')) {
    return (await invoke('clear_runtime_records', { kind })) === true;
  }
  clearLocalRecords(kind);
  return true;
}

/** Tolerant: a failed append answers false. */
export async function appendRuntimeLogs(entries: readonly RuntimeRecordInput[]): Promise<boolean> {
  if (entries.length === 0) return true;
  if (hostDeclares('append_runtime_logs')) {
    try {
      return (await invoke('append_runtime_logs', { entries: entries.map(asPayload) })) === true;
    } catch {
      return false;
    }
  }
  appendLocalLogs(entries.map(asPayload));
  return true;
}

const atLeast = (value: number, min: number): number =>
  Number.isFinite(value) ? Math.max(min, Math.floor(value)) : min;

export async function pruneRuntimeLogs(options: LogPruneOptions): Promise<LogPruneResult | undefined> {
  if (!hostDeclares('prune_runtime_logs')) return undefined;
  const bounded: LogPruneOptions = {
    errorRetentionDays: atLeast(options.errorRetentionDays, 1),
    warningRetentionDays: atLeast(options.warningRetentionDays, 1),
    infoRetentionDays: atLeast(options.infoRetentionDays, 1),
    debugRetentionDays: atLeast(options.debugRetentionDays, 1),
    shortRetentionDays: atLeast(options.shortRetentionDays, 1),
    keepErrors: atLeast(options.keepErrors, 100),
    keepWarnings: atLeast(options.keepWarnings, 100),
    keepInfo: atLeast(options.keepInfo, 100),
    keepDebug: atLeast(options.keepDebug, 100),
  };
  return invoke('prune_runtime_logs', { options: bounded });
}

export async function rebuildLogFts(): Promise<LogFtsDiagnosticsInfo | undefined> {
  if (!hostDeclares('rebuild_log_fts')) return undefined;
  return invoke('rebuild_log_fts', {});
}

// ---------------------------------------------------------------------------------------------------------
// Workspace, usage, cleanup and diagnostics

/** Storage folders of the given workspace, by default the active one. Undefined without a host. */
export async function getAppStorageInfo(workspaceDir?: string | null): Promise<AppStorageInfo | undefined> {
  if (!hasHostBridge()) return undefined;
  const dir = workspaceDir === undefined ? activeWorkspaceDir : workspaceDir;
  return invoke('get_app_storage_info', { workspaceDir: isDefaultWorkspaceDir(dir) ? null : dir });
}

export async function getRuntimeDiagnostics(workspaceDir?: string | null): Promise<RuntimeDiagnostics | undefined> {
  if (!hostDeclares('get_runtime_diagnostics')) return undefined;
  const custom = customWorkspace(workspaceDir === undefined ? activeWorkspaceDir : workspaceDir);
  return invoke('get_runtime_diagnostics', custom === null ? {} : { workspaceDir: custom });
}

export async function getStorageUsage(workspaceDir?: string | null): Promise<StorageUsageInfo | undefined> {
  if (!hostDeclares('get_storage_usage')) return undefined;
  const dir = workspaceDir === undefined ? activeWorkspaceDir : workspaceDir;
  return invoke('get_storage_usage', { workspaceDir: customWorkspace(dir) });
}

/** Unless `activate` is false, the chosen folder becomes the active workspace. */
export async function selectWorkspaceDir(
  options: { activate?: boolean } = {},
): Promise<AppStorageInfo | null | undefined> {
  if (!hostDeclares('select_workspace_dir')) return undefined;
  // The picker opens in the active workspace.
  const args = activeWorkspaceDir === null ? {} : { workspaceDir: activeWorkspaceDir };
  const info = await invoke('select_workspace_dir', args);
  if (info && options.activate !== false) setActiveWorkspaceDir(info.workspaceDir);
  return info;
}

export async function migrateWorkspaceFiles(
  sourceWorkspaceDir: string,
  targetWorkspaceDir: string,
): Promise<WorkspaceMigrationResult | undefined> {
  if (!hostDeclares('migrate_workspace_files')) return undefined;
  return invoke('migrate_workspace_files', { sourceWorkspaceDir, targetWorkspaceDir });
}

/** Log retention: non-finite or ≤ 0 leaves logs alone (0), else 1..7; other day counts floored, at least 0. */
export function boundCleanupOptions(options: StorageCleanupOptions): StorageCleanupOptions {
  const days = (value: number | undefined) =>
    typeof value === 'number' && Number.isFinite(value) ? Math.max(0, Math.floor(value)) : 0;
  const logDays = options.logRetentionDays;
  const bounded: StorageCleanupOptions = {
    workspaceDir: customWorkspace(options.workspaceDir),
    logRetentionDays: !Number.isFinite(logDays) || logDays <= 0 ? 0 : Math.min(7, Math.max(1, Math.floor(logDays))),
    tempRetentionDays: days(options.tempRetentionDays),
    exportRetentionDays: days(options.exportRetentionDays),
    videoRetentionDays: days(options.videoRetentionDays),
  };
  return bounded;
}

export async function runStorageCleanup(options: StorageCleanupOptions): Promise<StorageCleanupResult | undefined> {
  if (!hostDeclares('run_storage_cleanup')) return undefined;
  return invoke('run_storage_cleanup', { options: boundCleanupOptions(options) });
}

// ---------------------------------------------------------------------------------------------------------
// Files

interface SaveTarget {
  defaultFilename: string;
  subdir: string;
}

function sessionFile(blob: Blob, target: SaveTarget): SavedAppFile {
  return {
    filePath: `browser-session:${target.defaultFilename}`,
    bytes: blob.size,
    contentType: blob.type || 'application/octet-stream',
    uri: URL.createObjectURL(blob),
  };
}

function withUri(saved: SavedAsset): SavedAppFile {
  return { ...saved, uri: filePathToAssetUri(saved.filePath) };
}

export async function saveFileToAppData(blob: Blob, target: SaveTarget): Promise<SavedAppFile> {
  if (!hostDeclares('save_binary_asset')) return sessionFile(blob, target);
  const bytes = Array.from(new Uint8Array(await blob.arrayBuffer()));
  const args: HostCommandArgs<'save_binary_asset'> = {
    defaultFilename: target.defaultFilename,
    subdir: target.subdir,
    contentType: blob.type || 'application/octet-stream',
    bytes,
  };
  if (activeWorkspaceDir !== null) args.workspaceDir = activeWorkspaceDir;
  return withUri(await invoke('save_binary_asset', args));
}

export const REMOTE_DOWNLOAD_FAILED_PREFIX = '远程图片下载失败：HTTP ';

export async function downloadRemoteAssetToAppData(url: string, target: SaveTarget): Promise<SavedAppFile> {
  if (!hostDeclares('download_remote_asset')) {
    const response = await fetch(url);
    if (!response.ok) throw new Error(REMOTE_DOWNLOAD_FAILED_PREFIX + response.status);
    return sessionFile(await response.blob(), target);
  }
  const args: HostCommandArgs<'download_remote_asset'> = {
    url,
    defaultFilename: target.defaultFilename,
    subdir: target.subdir,
  };
  if (activeWorkspaceDir !== null) args.workspaceDir = activeWorkspaceDir;
  return withUri(await invoke('download_remote_asset', args));
}

export const INVALID_EXPORT_DATA = '无效导出数据。';

export interface DataUrlSaveRequest {
  defaultFilename: string;
  dataUrl: string;
  extension: string;
  description: string;
}

/** Saves through the native dialog; answers the saved path, or nothing when the user cancelled. */
export async function saveDataUrlWithDialog(request: DataUrlSaveRequest): Promise<string | null | undefined> {
  if (hostDeclares('save_data_url_dialog')) {
    // The dialog opens in the active workspace's exports folder.
    const args: HostCommandArgs<'save_data_url_dialog'> = { ...request };
    if (activeWorkspaceDir !== null) args.workspaceDir = activeWorkspaceDir;
    return invoke('save_data_url_dialog', args);
  }
  if (!/^data:[^,]*,/.test(request.dataUrl)) throw new Error(INVALID_EXPORT_DATA);
  const link = document.createElement('a');
  link.href = request.dataUrl;
  link.download = request.defaultFilename;
  link.rel = 'noopener';
  document.body.appendChild(link);
  link.click();
  link.remove();
  return request.defaultFilename;
}

const unusablePath = (path: unknown): boolean =>
  typeof path !== 'string' || path.trim() === '' || path.startsWith('browser-session:');

export async function deleteLocalFile(path: string): Promise<boolean> {
  if (unusablePath(path) || !hostDeclares('delete_local_file')) return false;
  const args: HostCommandArgs<'delete_local_file'> = { path };
  if (activeWorkspaceDir !== null) args.workspaceDir = activeWorkspaceDir;
  return (await invoke('delete_local_file', args)) === true;
}

export async function localFileExists(path: string): Promise<boolean> {
  if (unusablePath(path) || !hostDeclares('file_exists')) return false;
  return (await invoke('file_exists', { path })) === true;
}

export async function findLocalFilesByNames(
  rootDir: string,
  fileNames: readonly string[],
  maxDepth = 8,
): Promise<Record<string, string>> {
  if (typeof rootDir !== 'string' || rootDir.trim() === '' || fileNames.length === 0) return {};
  if (!hostDeclares('find_files_by_names')) return {};
  return (await invoke('find_files_by_names', { rootDir, fileNames: [...fileNames], maxDepth })) ?? {};
}

export async function selectLocalDir(): Promise<string | null | undefined> {
  if (!hasHostBridge()) return undefined;
  return invoke('select_local_dir', {});
}

export async function selectLocalFile(): Promise<string | null | undefined> {
  if (!hasHostBridge()) return undefined;
  return invoke('select_local_file', {});
}

export async function revealPath(path: string): Promise<boolean> {
  if (typeof path !== 'string' || path.trim() === '') return false;
  if (!hasHostBridge()) return false;
  return invoke('reveal_path', { path });
}

export async function openWorkspaceDir(): Promise<boolean> {
  if (!hasHostBridge()) return false;
  const info = await getAppStorageInfo();
  if (!info) return false;
  return revealPath(info.workspaceDir);
}

export async function openExternalUrl(url: string): Promise<boolean | undefined> {
  if (!hasHostBridge()) {
    if (typeof window !== 'undefined') window.open(url, '_blank', 'noopener,noreferrer');
    return undefined;
  }
  return invoke('open_external_url', { url });
}

// ---------------------------------------------------------------------------------------------------------
// Tool windows

export async function openNativeToolWindow(toolId: string, title: string): Promise<boolean | undefined> {
  if (hostDeclares('open_tool_window')) return (await invoke('open_tool_window', { toolId, title })) === true;
  if (typeof window === 'undefined') return undefined;
  window.open(`/?toolId=${encodeURIComponent(toolId)}`, `tool-${toolId}`, 'width=1280,height=820');
  return undefined;
}

export async function listOpenToolWindows(): Promise<ToolWindowEvent[]> {
  if (!hostDeclares('list_open_tool_windows')) return [];
  return arrayOr(await invoke('list_open_tool_windows', {}));
}

export async function closeNativeToolWindows(): Promise<boolean | undefined> {
  if (!hostDeclares('close_tool_windows')) return undefined;
  return (await invoke('close_tool_windows', {})) === true;
}

export async function closeCurrentWindow(): Promise<boolean | undefined> {
  if (hostDeclares('close_current_window')) return (await invoke('close_current_window', {})) === true;
  if (typeof window !== 'undefined') window.close();
  return undefined;
}

// ---------------------------------------------------------------------------------------------------------
// Events between windows

/** Emits an event to every window through the host's event bridge. */
export async function emitRuntimeEvent(event: string, payload: unknown): Promise<void> {
  await emitHost(event, payload);
}

/** Listens to an event of the host's event bridge; answers null without a host. */
export async function listenRuntimeEvent(
  event: string,
  handler: (payload: unknown) => void,
): Promise<HostUnlisten | null> {
  return listenHost(event, handler);
}

// ---------------------------------------------------------------------------------------------------------

export function createId(prefix: string): string {
  return `${prefix}_${crypto.randomUUID()}`;
}

export function nowIso(): string {
  return new Date().toISOString();
}
export * from './providerKeys';
export * from './providerRelay';
