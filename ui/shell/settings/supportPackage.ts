// The support diagnostics package: what the main window knows, with local paths shortened and secrets masked.
import type { ProviderConfig } from '../../providers/catalog';
import {
  isDefaultWorkspaceDir,
  type AppStorageInfo,
  type RuntimeDiagnostics,
  type ToolWindowEvent,
} from '../../core/bridge';
import { shortenPath, type LogEntry } from '../../core/logEntries';
import { maskExportText, sanitizeExportMetadata, sanitizeLogEntryForExport } from '../logs/exportSanitizer';
import type { AppPreferences } from '../../runtime/preferences';
import type { AssetRecord, TaskRecord, ToolRunRecord } from '../../runtime/records';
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
  /** The version this build carries; the version summary's `bundledVersion`. */
  bundledVersion?: string;
}

export const SUPPORT_RECENT_RECORDS = 80;
export const SUPPORT_RECENT_LOGS = 250;

const text = (value: unknown): string | undefined => (typeof value === 'string' ? value : undefined);
const masked = (value: unknown): string | undefined => (typeof value === 'string' ? maskExportText(value) : undefined);
const shortened = (value: unknown): string | undefined =>
  typeof value === 'string' && value.trim() !== '' ? shortenPath(value) : undefined;
const timeOf = (value: unknown): string => (typeof value === 'string' ? value : '');

/** The host part of an address; a text that is not an address is masked and cut to 80 characters. */
export function addressHost(address: string | null | undefined): string | null {
  if (typeof address !== 'string' || address.trim() === '') return null;
  try {
    const host = new URL(address.trim()).host;
    if (host !== '') return host;
  } catch {
    // not an address: fall through to the masked text
  }
  return maskExportText(address).slice(0, 80);
}

function newestFirst<T>(items: readonly T[], time: (item: T) => string, count: number): T[] {
  return [...items].sort((a, b) => (time(a) < time(b) ? 1 : time(a) > time(b) ? -1 : 0)).slice(0, count);
}

function runtimeSection(diagnostics: RuntimeDiagnostics | undefined): Record<string, unknown> | null {
  if (!diagnostics) return null;
  return {
    ...diagnostics,
    appDataDir: shortened(diagnostics.appDataDir) ?? '',
    workspaceDir: shortened(diagnostics.workspaceDir) ?? '',
    databasePath: shortened(diagnostics.databasePath) ?? '',
    errors: Array.isArray(diagnostics.errors) ? diagnostics.errors.map((error) => maskExportText(String(error))) : [],
  };
}

function storageSection(info: AppStorageInfo | undefined): Record<string, unknown> | null {
  if (!info) return null;
  const folders: Record<string, unknown> = {};
  for (const [key, value] of Object.entries(info)) {
    if (key === 'usingCustomWorkspace') continue;
    folders[key] = typeof value === 'string' ? shortenPath(value) : value;
  }
  return { ...folders, usingCustomWorkspace: info.usingCustomWorkspace === true };
}

function versionSummary(info: VersionInfo | null, bundledVersion: string | undefined): Record<string, unknown> {
  return {
    bundledVersion: bundledVersion ?? null,
    hasServerVersion: info !== null,
    currentVersion: info?.currentVersion ?? null,
    latestVersion: info?.latestVersion ?? null,
    minSupportedVersion: info?.minSupportedVersion ?? null,
    updateAvailable: info?.updateAvailable ?? false,
    forceUpdate: info?.forceUpdate ?? false,
    channel: info?.channel ?? null,
    platform: info?.platform ?? null,
    publishedAt: info?.publishedAt ?? null,
    downloadUrlHost: addressHost(info?.downloadUrl),
    releaseNotesUrlHost: addressHost(info?.releaseNotesUrl),
  };
}

function taskEntry(task: TaskRecord): Record<string, unknown> {
  return {
    id: task.id,
    toolId: task.toolId,
    toolName: task.toolName,
    status: task.status,
    progress: task.progress,
    platformId: task.platformId,
    providerId: task.providerId,
    modelName: task.modelName,
    productName: masked(task.productName),
    inputSummary: masked(task.inputSummary),
    errorSummary: masked(task.errorSummary),
    filePath: shortened(task.filePath),
    outputAssetCount: Array.isArray(task.outputAssetIds) ? task.outputAssetIds.length : 0,
    createdAt: task.createdAt,
    updatedAt: task.updatedAt,
    metadata: sanitizeExportMetadata(task.metadata ?? {}),
  };
}

function assetEntry(asset: AssetRecord): Record<string, unknown> {
  return {
    id: asset.id,
    taskId: asset.taskId,
    type: asset.type,
    title: masked(asset.title),
    toolId: asset.toolId,
    toolName: asset.toolName,
    platformId: asset.platformId,
    providerId: asset.providerId,
    modelName: asset.modelName,
    productName: asset.productName,
    width: asset.width,
    height: asset.height,
    format: asset.format,
    aspectRatio: asset.aspectRatio,
    resolution: asset.resolution,
    source: asset.source,
    assetRole: asset.assetRole,
    filePath: shortened(asset.filePath),
    remoteUrl: masked(asset.remoteUrl),
    createdAt: asset.createdAt,
    promptLength: typeof asset.prompt === 'string' ? asset.prompt.length : 0,
    metadata: sanitizeExportMetadata(asset.metadata ?? {}),
  };
}

function toolRunEntry(run: ToolRunRecord): Record<string, unknown> {
  return {
    id: run.id,
    taskId: run.taskId,
    toolId: run.toolId,
    toolName: run.toolName,
    mode: run.mode,
    status: run.status,
    platformId: run.platformId,
    providerId: run.providerId,
    productName: text(run.productName),
    inputSummary: text(run.inputSummary),
    errorSummary: text(run.errorSummary),
    assetCount: Array.isArray(run.assetIds) ? run.assetIds.length : 0,
    createdAt: run.createdAt,
    updatedAt: run.updatedAt,
  };
}

/** Builds the package document (schema version 1). */
export function buildSupportPackage(input: SupportPackageInput, now: Date = new Date()): Record<string, unknown> {
  const { preferences } = input;
  const recentLogs = newestFirst(input.logs, (entry) => timeOf(entry.createdAt), SUPPORT_RECENT_LOGS).map(
    sanitizeLogEntryForExport,
  );
  return {
    schemaVersion: 1,
    exportedAt: now.toISOString(),
    purpose: 'MERX desktop support diagnostics',
    runtime: runtimeSection(input.diagnostics),
    storage: storageSection(input.storageInfo),
    versionSummary: versionSummary(input.versionInfo, input.bundledVersion),
    appState: {
      taskCount: input.tasks.length,
      assetCount: input.assets.length,
      logCount: input.logs.length,
      toolRunCount: input.toolRuns.length,
      shellToolWindowCount: input.shellToolWindows.length,
      nativeToolWindowCount: input.nativeToolWindows.length,
      selectedWorkspace: isDefaultWorkspaceDir(preferences.workspaceDir)
        ? preferences.workspaceDir
        : shortenPath(preferences.workspaceDir),
      maxLocalConcurrency: preferences.maxLocalConcurrency,
      autoStartQueue: preferences.autoStartQueue,
      theme: preferences.theme,
      language: preferences.language,
      agentProfileCount: Array.isArray(preferences.agentProfiles) ? preferences.agentProfiles.length : 0,
      toolAgentBindingCount: Array.isArray(preferences.toolAgentBindings) ? preferences.toolAgentBindings.length : 0,
    },
    providers: input.providers.map((provider) => ({
      id: provider.id,
      name: provider.name,
      providerType: provider.providerType,
      baseURL: maskExportText(provider.baseURL ?? ''),
      capabilities: provider.capabilities,
      modelCount: Array.isArray(provider.models) ? provider.models.length : 0,
      llmModel: provider.llmModel,
      visionModel: provider.visionModel,
      imageModel: provider.imageModel,
      videoModel: provider.videoModel,
      keyReady: input.keyPresence[provider.id] === true,
    })),
    toolWindows: {
      shell: input.shellToolWindows.map((window) => ({
        id: window.id,
        toolId: window.toolId,
        minimized: window.minimized === true,
        maximized: window.maximized === true,
      })),
      native: input.nativeToolWindows.map((window) => ({ ...window })),
    },
    recentTasks: newestFirst(
      input.tasks,
      (task) => timeOf(task.updatedAt) || timeOf(task.createdAt),
      SUPPORT_RECENT_RECORDS,
    ).map(taskEntry),
    recentAssets: newestFirst(input.assets, (asset) => timeOf(asset.createdAt), SUPPORT_RECENT_RECORDS).map(assetEntry),
    recentToolRuns: newestFirst(
      input.toolRuns,
      (run) => timeOf(run.updatedAt) || timeOf(run.createdAt),
      SUPPORT_RECENT_RECORDS,
    ).map(toolRunEntry),
    recentLogs,
  };
}
