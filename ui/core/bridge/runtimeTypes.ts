// Shapes of host answers and options used by the bridge operations, as the interface reads them.
import type { RuntimeRecordPayload, SavedAsset } from './types';

// The contract's own shapes the operations read; records, logs and the diagnostics under the interface's names.
export type {
  LogPruneOptions,
  LogPruneResult,
  LogFtsDiagnostics as LogFtsDiagnosticsInfo,
  PersistedState,
  RecordKind as RuntimeRecordKind,
  RuntimeRecordPayload,
  ToolWindowBootstrapSnapshot,
  ToolWindowEvent,
  ToolWindowPageLoadEvent,
  RuntimeDiagnostics,
  SavedAsset,
  StorageCleanupOptions,
  StorageCleanupResult,
  StorageUsageInfo,
  WebViewRuntimeInfo,
  WorkspaceMigrationResult,
} from './types';

/**
 * What a record write takes: any object with a string `id`, whatever its declared type; the other fields belong
 * to its writer. Read back, it is a RuntimeRecordPayload.
 */
export type RuntimeRecordInput = { readonly id: string };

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
