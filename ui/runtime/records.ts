// Record shapes the shell holds in memory, and the list operations shared by the store, the sync and the pages.
import { filePathToAssetUri } from '../core/bridge';

export type TaskStatus = 'queued' | 'running' | 'succeeded' | 'failed' | 'paused' | 'cancelled';

export interface TaskRecord {
  id: string;
  toolId: string;
  toolName: string;
  platformId: string;
  providerId: string;
  prompt?: string;
  status: TaskStatus;
  progress: number;
  createdAt: string;
  updatedAt: string;
  inputSummary: string;
  outputAssetIds: string[];
  productName?: string;
  modelName?: string;
  format?: string;
  aspectRatio?: string;
  resolution?: string;
  generationParams?: Record<string, unknown>;
  costEstimate?: number;
  durationMs?: number;
  errorSummary?: string;
  filePath?: string;
  providerRequestId?: string;
  providerTaskId?: string;
  requestId?: string;
  providerTaskIds?: string[];
  metadata?: Record<string, unknown>;
}

export interface AssetRecord {
  id: string;
  taskId?: string;
  type: string;
  title: string;
  uri: string;
  filePath?: string;
  remoteUrl?: string;
  toolId?: string;
  toolName?: string;
  platformId?: string;
  providerId?: string;
  modelName?: string;
  productName?: string;
  prompt?: string;
  format?: string;
  aspectRatio?: string;
  resolution?: string;
  width?: number;
  height?: number;
  providerTaskId?: string;
  providerTaskIds?: string[];
  providerRequestId?: string;
  costEstimate?: number;
  generationParams?: Record<string, unknown>;
  source?: string;
  assetRole?: string;
  reusable?: boolean;
  galleryVisible?: boolean;
  tags?: string[];
  notes?: string;
  metadata?: Record<string, unknown>;
  createdAt: string;
  updatedAt?: string;
}

export interface ToolRunRecord {
  id: string;
  taskId?: string;
  toolId: string;
  toolName?: string;
  mode?: string;
  status?: string;
  platformId?: string;
  providerId?: string;
  productName?: string;
  inputSummary?: string;
  errorSummary?: string;
  assetIds?: string[];
  createdAt?: string;
  updatedAt?: string;
  [key: string]: unknown;
}

/** ROI history records belong to the ROI tool; the shell only needs their id, mode and SKU rows. */
export interface RoiHistoryRecord {
  id: string;
  mode?: 'single' | 'multi';
  skuRows?: unknown[];
  createdAt?: string;
  updatedAt?: string;
  [key: string]: unknown;
}

export const TOOL_RUN_LIMIT = 500;
export const ROI_HISTORY_LIMIT = 300;
export const LOG_LIMIT = 500;

/**
 * Upsert into a list: an identical copy (same JSON form) keeps the list object, only cut to the limit;
 * otherwise the record goes first and its old copy is dropped.
 */
export function upsertRecord<T extends { id: string }>(list: readonly T[], record: T, limit?: number): T[] {
  const existing = list.find((item) => item.id === record.id);
  if (existing !== undefined && JSON.stringify(existing) === JSON.stringify(record)) {
    const kept = list as T[];
    return limit !== undefined && kept.length > limit ? kept.slice(0, limit) : kept;
  }
  const next = [record, ...list.filter((item) => item.id !== record.id)];
  return limit !== undefined ? next.slice(0, limit) : next;
}

/** A file on disk, not a temporary in-page object. */
export function isRealPath(path: unknown): path is string {
  return typeof path === 'string' && path.trim() !== '' && !path.startsWith('browser-session:');
}

/** Every asset the interface receives gets a displayable address from its file path. */
export function normalizeAssetRecord<T extends Partial<AssetRecord>>(asset: T): T {
  try {
    if (isRealPath(asset.filePath)) return { ...asset, uri: filePathToAssetUri(asset.filePath) };
  } catch {
    // a path the address builder cannot take keeps the asset as it was
  }
  return asset;
}

/** ROI history records read back: a mode derived from their SKU rows and a list of rows in every case. */
export function normalizeRoiHistoryRecord(record: RoiHistoryRecord): RoiHistoryRecord {
  const skuRows = Array.isArray(record.skuRows) ? record.skuRows : [];
  return { ...record, mode: skuRows.length > 0 ? 'multi' : 'single', skuRows };
}

const timeOf = (record: { createdAt?: unknown }): string =>
  typeof record.createdAt === 'string' ? record.createdAt : '';

export type TaskSort = 'newest' | 'oldest' | 'progress';
export type AssetSort = 'newest' | 'oldest' | 'title';

/** `sort` is a TaskSort; any other text (a stored or requested order) sorts newest first. */
export function sortTasks(tasks: readonly TaskRecord[], sort: string = 'newest'): TaskRecord[] {
  const sorted = [...tasks];
  if (sort === 'progress') sorted.sort((a, b) => (Number(b.progress) || 0) - (Number(a.progress) || 0));
  else if (sort === 'oldest') sorted.sort((a, b) => timeOf(a).localeCompare(timeOf(b)));
  else sorted.sort((a, b) => timeOf(b).localeCompare(timeOf(a)));
  return sorted;
}

// Made on the first title sort: a Chinese collator loads a large part of the web view's locale data.
let chineseCollator: Intl.Collator | undefined;

/** `sort` is an AssetSort; any other text sorts newest first. */
export function sortAssets<T extends Partial<AssetRecord>>(assets: readonly T[], sort: string = 'newest'): T[] {
  const sorted = [...assets];
  if (sort === 'title') {
    chineseCollator ??= new Intl.Collator('zh-CN');
    const collator = chineseCollator;
    sorted.sort((a, b) => collator.compare(a.title ?? '', b.title ?? ''));
  } else if (sort === 'oldest') sorted.sort((a, b) => timeOf(a).localeCompare(timeOf(b)));
  else sorted.sort((a, b) => timeOf(b).localeCompare(timeOf(a)));
  return sorted;
}

/** Merges records by id; newer copies replace held ones. Order is left to the caller's sort. */
export function mergeById<T extends { id: string }>(held: readonly T[], incoming: readonly T[]): T[] {
  const byId = new Map<string, T>();
  for (const record of held) byId.set(record.id, record);
  for (const record of incoming) byId.set(record.id, record);
  return [...byId.values()];
}
