// What the shell hands every tool view. The main window builds it from its own state; a tool window builds
// the same shape from its bootstrap snapshot. Tools reach the host only through these members.
import type { AppStorageInfo } from '../../core/bridge';
import type { LogEntry } from '../../core/logEntries';
import type { AppPreferences } from '../../runtime/preferences';
import type { AssetRecord, RoiHistoryRecord, TaskRecord } from '../../runtime/records';
import type { RuntimeStore } from '../../runtime/runtimeStore';
import type { ProviderConfig } from '../../providers/catalog';
import type { PlatformProfile } from '../../core/platformProfiles';
import type { ToolId } from '../../core/toolRegistry';
import type { ToolHost } from './toolHost';

export interface RecordPageOptions {
  limit?: number;
  offset?: number;
  /** Only records created at or after this ISO time. */
  createdAfter?: string;
}

/** Which window instance a tool view runs in. */
export interface ToolSandbox {
  instanceId: string;
  toolId: ToolId;
  toolName: string;
}

export interface ToolRuntimeContext {
  platform: PlatformProfile;
  setPlatformId: (platformId: string) => void;
  provider: ProviderConfig | undefined;
  providers: readonly ProviderConfig[];
  providerKeyPresence: Readonly<Record<string, boolean>>;
  selectedProviderId: string;
  providerKeyReady: boolean;
  resolveProviderKeyReady: (providerId: string) => boolean;
  storageInfo: AppStorageInfo | undefined;
  preferences: AppPreferences;
  assets: readonly AssetRecord[];
  loadGalleryAssets: (options?: RecordPageOptions) => Promise<AssetRecord[]>;
  loadTaskRecords: (options?: RecordPageOptions) => Promise<TaskRecord[]>;
  setToolAgentBinding: (toolId: string, agentId: string) => void;
  log: (entries: readonly LogEntry[]) => void;
  enqueueTask: RuntimeStore['enqueueTask'];
  updateTask: RuntimeStore['updateTask'];
  recordAsset: RuntimeStore['recordAsset'];
  recordExportedAsset: RuntimeStore['recordExportedAsset'];
  saveToolRun: RuntimeStore['saveToolRun'];
  updateToolRun: RuntimeStore['updateToolRun'];
  roiHistory: readonly RoiHistoryRecord[];
  saveRoiHistory: RuntimeStore['saveRoiHistory'];
  updateRoiHistory: RuntimeStore['updateRoiHistory'];
  deleteRoiHistory: RuntimeStore['deleteRoiHistory'];
  /** The host operations a tool may use; tools reach the host only through this. */
  host: ToolHost;
  /** Set by the window that runs the view. */
  sandbox?: ToolSandbox;
}

/** Props of every tool view. */
export interface ToolViewProps {
  context: ToolRuntimeContext;
}

/** Pages through records held in memory: those created at or after `createdAfter`, then offset and limit. */
export function pageHeldRecords<T extends { createdAt?: string }>(
  records: readonly T[],
  options: RecordPageOptions = {},
  defaultLimit = 100,
): T[] {
  const after = options.createdAfter;
  const filtered = after
    ? records.filter((record) => typeof record.createdAt === 'string' && record.createdAt >= after)
    : records;
  const offset = Math.max(0, Math.floor(options.offset ?? 0));
  const limit = Math.max(0, Math.floor(options.limit ?? defaultLimit));
  return filtered.slice(offset, offset + limit);
}
