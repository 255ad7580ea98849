// Builds the ToolRuntimeContext from a window's state: the main window and every tool window use this.
import { selectedProvider, type ProviderConfig } from '../../providers/catalog';
import { getPlatformProfile } from '../../core/platformProfiles';
import { pageHeldRecords, type ToolRuntimeContext, type ToolSandbox } from '../../tools/shared/toolRuntimeContext';
import type { AppStorageInfo } from '../../core/bridge';
import type { LogEntry } from '../../core/logEntries';
import type { AppPreferences } from '../../runtime/preferences';
import type { AssetRecord, RoiHistoryRecord, TaskRecord } from '../../runtime/records';
import type { RuntimeStore } from '../../runtime/runtimeStore';
import type { ToolHost } from '../../tools/shared/toolHost';
import { createToolHost } from './toolHost';

export interface ToolContextInput {
  platformId: string;
  setPlatformId: (platformId: string) => void;
  providers: readonly ProviderConfig[];
  keyPresence: Readonly<Record<string, boolean>>;
  selectedProviderId: string;
  storageInfo: AppStorageInfo | undefined;
  preferences: AppPreferences;
  assets: readonly AssetRecord[];
  tasks: readonly TaskRecord[];
  roiHistory: readonly RoiHistoryRecord[];
  store: RuntimeStore;
  log: (entries: readonly LogEntry[]) => void;
  setToolAgentBinding: (toolId: string, agentId: string) => void;
  loadGalleryAssets?: ToolRuntimeContext['loadGalleryAssets'];
  loadTaskRecords?: ToolRuntimeContext['loadTaskRecords'];
  sandbox?: ToolSandbox;
  /** Defaults to the running application's host. */
  host?: ToolHost;
}

let applicationHost: ToolHost | undefined;

export function buildToolRuntimeContext(input: ToolContextInput): ToolRuntimeContext {
  const { store } = input;
  const context: ToolRuntimeContext = {
    platform: getPlatformProfile(input.platformId),
    setPlatformId: input.setPlatformId,
    provider: selectedProvider(input.providers, input.selectedProviderId),
    providers: input.providers,
    providerKeyPresence: input.keyPresence,
    selectedProviderId: input.selectedProviderId,
    providerKeyReady: input.keyPresence[input.selectedProviderId] === true,
    resolveProviderKeyReady: (providerId) => input.keyPresence[providerId] === true,
    storageInfo: input.storageInfo,
    preferences: input.preferences,
    assets: input.assets,
    loadGalleryAssets:
      input.loadGalleryAssets ?? ((options) => Promise.resolve(pageHeldRecords(input.assets, options, 200))),
    loadTaskRecords:
      input.loadTaskRecords ?? ((options) => Promise.resolve(pageHeldRecords(input.tasks, options, 100))),
    setToolAgentBinding: input.setToolAgentBinding,
    log: input.log,
    enqueueTask: (task) =>
      store.enqueueTask({
        ...task,
        platformId: task.platformId ?? input.platformId,
        providerId: task.providerId ?? input.selectedProviderId,
      }),
    updateTask: store.updateTask,
    recordAsset: store.recordAsset,
    recordExportedAsset: store.recordExportedAsset,
    saveToolRun: store.saveToolRun,
    updateToolRun: store.updateToolRun,
    roiHistory: input.roiHistory,
    saveRoiHistory: store.saveRoiHistory,
    updateRoiHistory: store.updateRoiHistory,
    deleteRoiHistory: store.deleteRoiHistory,
    host: input.host ?? (applicationHost ??= createToolHost()),
  };
  if (input.sandbox) context.sandbox = input.sandbox;
  return context;
}
