// Shapes of host answers and options used by the bridge operations, as the interface reads them.
import type { LogFtsDiagnostics, RuntimeRecordPayload } from './types';

// The record and log shapes are the host contract's own; the interface uses them under these names.
export type {
  LogPruneOptions,
  LogPruneResult,
  LogFtsDiagnostics as LogFtsDiagnosticsInfo,
  RecordKind as RuntimeRecordKind,
  RuntimeRecordPayload,
  ToolWindowBootstrapSnapshot,
  ToolWindowEvent,
  ToolWindowPageLoadEvent,
} from './types';

/** Filters of a runtime-record query; `kind` is added by the bridge operation. */
export interface RuntimeRecordFilters {
  limit?: number;
  offset?: number;
  createdAfter?: string;
  query?: string;
  status?: string;
  level?: string;
  category?: string;
  toolId?: string;
  assetCategory?: string;
  sort?: string;
}

export interface StorageUsageInfo {
  workspaceDir: string;
  totalBytes: number;
  assetsBytes: number;
  uploadsBytes: number;
  generatedBytes: number;
  videosBytes: number;
  exportsBytes: number;
  avatarsBytes: number;
  tempBytes: number;
  logsBytes: number;
  fileCount: number;
  errors: string[];
}

export interface StorageCleanupOptions {
  workspaceDir?: string | null;
  logRetentionDays: number;
  tempRetentionDays: number;
  exportRetentionDays: number;
  videoRetentionDays?: number;
}

export interface StorageCleanupResult {
  deletedLogs: number;
  deletedTasks: number;
  deletedAssets: number;
  deletedToolRuns: number;
  deletedTempFiles: number;
  deletedUploadFiles: number;
  deletedVideoFiles: number;
  deletedExportFiles: number;
  deletedLogFiles: number;
  deletedBytes: number;
  errors: string[];
}

export interface WebViewRuntimeInfo {
  installed: boolean;
  version: string | null;
  source: string | null;
  error: string | null;
}

export interface RuntimeDiagnostics {
  os: string;
  arch: string;
  appVersion: string;
  webView2Runtime: WebViewRuntimeInfo;
  windowScaleFactor: number | null;
  mainWindowInnerSize: string | null;
  appDataDir: string;
  workspaceDir: string;
  databasePath: string;
  directoriesWritable: Record<string, boolean>;
  sqliteReady: boolean;
  logFts: LogFtsDiagnostics;
  keyringReady: boolean;
  keyringInitialized: boolean;
  keyringWritable: boolean;
  keyringReadable: boolean;
  keyringDeletable: boolean;
  pathContainsUnicode: boolean;
  pathContainsSpaces: boolean;
  errors: string[];
}

export interface WorkspaceMigrationResult {
  sourceWorkspaceDir: string;
  targetWorkspaceDir: string;
  copiedFiles: number;
  skippedFiles: number;
  failedFiles: number;
  copiedBytes: number;
  errors: string[];
}

export interface SavedAsset {
  filePath: string;
  bytes: number;
  contentType: string;
}

/** A saved file together with the address the page displays it under. */
export interface SavedAppFile extends SavedAsset {
  uri: string;
}


/** The shell-state document. The shell sends the record lists empty; the host answers them from the database. */
export interface PersistedStateDocument {
  tasks: RuntimeRecordPayload[];
  assets: RuntimeRecordPayload[];
  logs: RuntimeRecordPayload[];
  providers: RuntimeRecordPayload[];
  keyPresence: Record<string, boolean>;
  roiHistory: RuntimeRecordPayload[];
  toolRuns: RuntimeRecordPayload[];
  preferences: unknown;
}
