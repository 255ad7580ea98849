// Shapes exchanged with the host. Field order follows the host's answers.

export interface AppStorageInfo {
  appDataDir: string;
  workspaceDir: string;
  usingCustomWorkspace: boolean;
  databasePath: string;
  assetsDir: string;
  uploadsDir: string;
  generatedDir: string;
  videosDir: string;
  exportsDir: string;
  avatarsDir: string;
  tempDir: string;
  logsDir: string;
}

/** A provider's answer relayed by the host, whatever its status. Header names are lower-cased. */
export interface ProviderHttpResponse {
  status: number;
  body: string;
  headers: Record<string, string>;
}

/** The five kinds of runtime record, each kept in its own table. */
export type RecordKind = 'task' | 'asset' | 'log' | 'toolRun' | 'roiHistory';

/** One stored record: a JSON object keyed by its string `id`; the other fields belong to its writer. */
export interface RuntimeRecordPayload {
  id: string;
  [field: string]: unknown;
}

/** Sort names understood by the host; any other name sorts as "newest". */
export type RuntimeSort = 'newest' | 'oldest' | 'progress' | 'title';

export interface RuntimeQueryOptions {
  kind: RecordKind;
  /** Page size: 100 when absent, 0 counts as 1, at most 500. */
  limit?: number | null;
  offset?: number | null;
  /** Lower bound on the record time (ISO-8601 text comparison). */
  createdAfter?: string | null;
  /** Free text; three or more characters use the trigram search table when it is complete. */
  query?: string | null;
  /** Tasks only. */
  status?: string | null;
  /** Logs only. */
  level?: string | null;
  /** Logs only. */
  category?: string | null;
  /** Assets only: matches `toolId` or `metadata.toolId`. */
  toolId?: string | null;
  /** Assets only: "export", "all" or an asset `type`. */
  assetCategory?: string | null;
  sort?: RuntimeSort | (string & {}) | null;
}

/** Retention of the runtime log; every field a non-negative integer. */
export interface LogPruneOptions {
  errorRetentionDays: number;
  warningRetentionDays: number;
  infoRetentionDays: number;
  debugRetentionDays: number;
  shortRetentionDays: number;
  keepErrors: number;
  keepWarnings: number;
  keepInfo: number;
  keepDebug: number;
}

export interface LogPruneResult {
  deletedLogs: number;
  remainingLogs: number;
}

export interface LogFtsDiagnostics {
  available: boolean;
  ready: boolean;
  tokenizer: string;
  indexedRows: number;
  logRows: number;
  fallbackReason: string | null;
}

/**
 * The shell-state document of load_state / save_state. The interface sends the record arrays empty; the host
 * answers them from the database. Field contents belong to the shell.
 */
export interface PersistedState {
  tasks: unknown[];
  assets: unknown[];
  logs: unknown[];
  providers: unknown[];
  keyPresence: Record<string, boolean>;
  roiHistory: unknown[] | null;
  toolRuns: unknown[] | null;
  preferences: unknown;
}

/** A tool window as the host reports it (opened/closed events, the open-window list). */
export interface ToolWindowEvent {
  toolId: string;
  label: string;
  /** "" when the window's title cannot be read. */
  title: string;
}

/** A tool window's page starting or finishing to load. */
export interface ToolWindowPageLoadEvent {
  toolId: string;
  label: string;
  url: string;
  event: 'started' | 'finished';
}

/** What a freshly opened tool window starts from: the stored shell fields and the workspace folders. */
export interface ToolWindowBootstrapSnapshot {
  providers: unknown[];
  keyPresence: Record<string, boolean>;
  preferences: unknown;
  storageInfo?: AppStorageInfo;
}

// Answers of the workspace, file and storage commands.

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

/** Lower-cased file name → the full path where it was found. */
export type FileNameMatches = Record<string, string>;
