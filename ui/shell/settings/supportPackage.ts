// The support diagnostics package: what the main window knows, with local paths shortened and secrets masked.
import type { ProviderConfig } from '../../providers/catalog';
import type { AppStorageInfo, RuntimeDiagnostics, ToolWindowEvent } from '../bridge';
import type { LogEntry } from '../logEntries';
import type { AppPreferences } from '../preferences';
import type { AssetRecord, TaskRecord, ToolRunRecord } from '../records';
import type { VersionInfo } from '../updateCheck';

export interface SupportPackageInput {
  diagnostics: RuntimeDiagnostics | undefined;
  storageInfo: AppStorageInfo | undefined;
  versionInfo: VersionInfo | null;
  preferences: AppPreferences;
  providers: readonly ProviderConfig[];
  keyPresence: Readonly<Record<string, boolean>>;
  tasks: readonly TaskRecord[];
  assets: readonly AssetRecord[];
  toolRuns: readonly ToolRunRecord[];
  logs: readonly LogEntry[];
  /** The main window's own record of its tool windows. */
  shellToolWindows: readonly { id: string; toolId: string; minimized?: boolean; maximized?: boolean }[];
  /** The host's list of open tool windows. */
  nativeToolWindows: readonly ToolWindowEvent[];
}

/** Builds the package document (schema version 1). */
export function buildSupportPackage(input: SupportPackageInput, now: Date = new Date()): Record<string, unknown> {
  // The full document is assembled with the log export sanitiser; until then only the header is known.
  return {
    schemaVersion: 1,
    exportedAt: now.toISOString(),
    purpose: 'MERX desktop support diagnostics',
    recentLogCount: input.logs.length,
  };
}
