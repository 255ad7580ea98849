// What the settings page and each of its sections receive from the main window.
import type { ProviderSectionContext } from '../../providers/sectionContext';
import type { AppStorageInfo, StorageCleanupOptions, StorageCleanupResult } from '../../core/bridge';
import type { LogEntry } from '../../core/logEntries';
import type { AppPreferences } from '../../runtime/preferences';
import type { AssetRecord, TaskRecord, ToolRunRecord } from '../../runtime/records';
import type { VersionInfo } from '../updateCheck';

/** The records the main window holds, read at the moment of the call. */
export interface HeldRecords {
  tasks: TaskRecord[];
  assets: AssetRecord[];
  logs: LogEntry[];
  toolRuns: ToolRunRecord[];
}

export type SettingsSection = 'model' | 'agents' | 'desktop' | 'storage';

/** Everything the provider sections use, with the full preferences, and what the other sections need. */
export interface SettingsContext extends ProviderSectionContext {
  preferences: AppPreferences;
  /** Merges a patch into the preferences; the shell stores, selects and broadcasts the result. */
  patchPreferences: (patch: Partial<AppPreferences>) => void;
  storageInfo: AppStorageInfo | undefined;
  setStorageInfo: (info: AppStorageInfo | undefined) => void;
  /** The version service's last answer (null before any). */
  versionInfo: VersionInfo | null;
  openUpdateAddress: (kind: 'notes' | 'download') => void;
  getHeldRecords: () => HeldRecords;
  /** Replaces held assets and tasks (after their file paths moved). */
  replaceHeldRecords: (records: { assets: AssetRecord[]; tasks: TaskRecord[] }) => void;
  /** The shell's cleanup run: cleans, reloads every held record, logs; answers the result. */
  runStorageCleanup: (options: StorageCleanupOptions) => Promise<StorageCleanupResult | undefined>;
}

export interface SettingsSectionProps {
  context: SettingsContext;
}
