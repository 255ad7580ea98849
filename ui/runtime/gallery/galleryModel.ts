// What the gallery derives from an asset record: whether it is shown, its tool, kind and file labels, its
// search text, the local filter and the counts of the category bar.
import { filePathToAssetUri } from '../../core/bridge';
import { isRealPath, sortAssets, type AssetRecord, type AssetSort } from '../records';
import { findTool, toolRegistry } from '../../core/toolRegistry';

export type GalleryCategory = 'all' | 'image' | 'video' | 'export';
export const GALLERY_PAGE_SIZE = 30;
export const GALLERY_DAY_CHOICES: readonly number[] = [7, 15, 30];

const nonBlank = (value: unknown): string | undefined =>
  typeof value === 'string' && value.trim() !== '' ? value : undefined;
const metadataOf = (asset: AssetRecord): Record<string, unknown> =>
  asset.metadata !== null && typeof asset.metadata === 'object' && !Array.isArray(asset.metadata) ? asset.metadata : {};

/** Hidden, non-reusable, temporary and draft assets never show; finals, exports and reusable ones do; other generated ones only with a file. */
export function isGalleryVisible(asset: AssetRecord): boolean {
  if (asset.galleryVisible === false || asset.reusable === false) return false;
  if (asset.assetRole === 'temp' || asset.assetRole === 'draft') return false;
  if (
    asset.source === 'export' ||
    asset.assetRole === 'export' ||
    asset.assetRole === 'final' ||
    asset.reusable === true
  )
    return true;
  return asset.source === 'generated' && typeof asset.filePath === 'string' && asset.filePath !== '';
}

/** Pictures a tool may take as a reference: visible, reusable images with a file on disk. */
export function isReusableReference(asset: AssetRecord): boolean {
  return (
    asset.type === 'image' &&
    isRealPath(asset.filePath) &&
    asset.galleryVisible !== false &&
    asset.reusable !== false &&
    asset.assetRole !== 'temp' &&
    asset.assetRole !== 'draft'
  );
}

export function isExportAsset(asset: AssetRecord): boolean {
  return asset.source === 'export' || asset.assetRole === 'export';
}

export function assetToolId(asset: AssetRecord): string {
  return (
    nonBlank(asset.toolId) ??
    (typeof metadataOf(asset).toolId === 'string' ? (metadataOf(asset).toolId as string) : undefined) ??
    (isExportAsset(asset) ? 'local-export' : 'unknown-tool')
  );
}

export function assetToolName(asset: AssetRecord): string {
  const fromMetadata = metadataOf(asset).toolName;
  return (
    nonBlank(asset.toolName) ??
    nonBlank(fromMetadata) ??
    findTool(assetToolId(asset))?.name ??
    (isExportAsset(asset) ? '本地导出' : '未知工具')
  );
}

export function assetKindLabel(asset: AssetRecord): string {
  return isExportAsset(asset) ? '导出' : asset.type === 'video' ? '视频' : '图片';
}

export function assetProviderTaskId(asset: AssetRecord): string | undefined {
  const metadata = metadataOf(asset);
  const metadataIds = Array.isArray(metadata.providerTaskIds) ? metadata.providerTaskIds : [];
  return (
    nonBlank(asset.providerTaskId) ??
    (Array.isArray(asset.providerTaskIds) ? nonBlank(asset.providerTaskIds[0]) : undefined) ??
    nonBlank(metadata.providerTaskId) ??
    metadataIds.map(nonBlank).find((id) => id !== undefined)
  );
}

export function assetRatio(asset: AssetRecord): string | undefined {
  const metadata = metadataOf(asset);
  return (
    nonBlank(asset.aspectRatio) ??
    nonBlank(metadata.aspectRatio) ??
    nonBlank(metadata.size) ??
    nonBlank(metadata.outputRatio)
  );
}

export function assetResolution(asset: AssetRecord): string | undefined {
  return nonBlank(asset.resolution) ?? nonBlank(metadataOf(asset).resolution);
}

export function assetCost(asset: AssetRecord): number | undefined {
  const metadata = metadataOf(asset);
  return [asset.costEstimate, metadata.costEstimate, metadata.cost].find(
    (value): value is number => typeof value === 'number' && Number.isFinite(value),
  );
}

export function assetFileLabel(asset: AssetRecord, missing: boolean): string {
  const path: unknown = asset.filePath;
  if (missing) return '文件缺失';
  if (isRealPath(path)) return '本地文件';
  if (typeof path === 'string' && path.startsWith('browser-session:')) return '临时路径';
  return '缺失路径';
}

function jsonText(value: unknown): string {
  if (value === undefined) return '';
  try {
    return JSON.stringify(value) ?? '';
  } catch {
    return '';
  }
}

/** The lower-cased text the page's search looks in, one field a line. */
export function assetSearchText(asset: AssetRecord): string {
  return [
    asset.title,
    asset.productName,
    assetToolName(asset),
    assetToolId(asset),
    asset.modelName,
    asset.providerId,
    asset.filePath,
    asset.prompt,
    asset.format,
    assetRatio(asset),
    assetResolution(asset),
    assetProviderTaskId(asset),
    Array.isArray(asset.providerTaskIds) ? asset.providerTaskIds.join(' ') : '',
    asset.remoteUrl,
    Array.isArray(asset.tags) ? asset.tags.join(' ') : '',
    asset.notes,
    jsonText(asset.generationParams),
    jsonText(asset.metadata),
  ]
    .map((value) => (value === undefined || value === null ? '' : String(value)))
    .join('\n')
    .toLowerCase();
}

/** The lower bound of the day range as ISO text; no bound for 0 (every day). */
export function createdAfterFor(days: number, now: number = Date.now()): string | undefined {
  return days > 0 ? new Date(now - days * 24 * 60 * 60 * 1000).toISOString() : undefined;
}

export interface GalleryFilters {
  category: GalleryCategory;
  toolId: string;
  search: string;
  createdAfter: string | undefined;
  sort: AssetSort;
}

export function matchesCategory(asset: AssetRecord, category: GalleryCategory): boolean {
  if (category === 'all') return true;
  if (category === 'export') return isExportAsset(asset);
  return asset.type === category && asset.source !== 'export';
}

/** The held, visible assets that pass the filters, sorted. */
export function filterGalleryAssets(visible: readonly AssetRecord[], filters: GalleryFilters): AssetRecord[] {
  const needle = filters.search.trim().toLowerCase();
  const after = filters.createdAfter;
  const kept = visible.filter(
    (asset) =>
      (after === undefined || (typeof asset.createdAt === 'string' && asset.createdAt >= after)) &&
      matchesCategory(asset, filters.category) &&
      (filters.toolId === 'all' || assetToolId(asset) === filters.toolId) &&
      (needle === '' || assetSearchText(asset).includes(needle)),
  );
  return sortAssets(kept, filters.sort);
}

export interface GalleryCounts {
  all: number;
  image: number;
  video: number;
  export: number;
  pathWarnings: number;
}

export function galleryCounts(visible: readonly AssetRecord[], missing: ReadonlySet<string>): GalleryCounts {
  let image = 0;
  let video = 0;
  let exported = 0;
  let withoutPath = 0;
  for (const asset of visible) {
    if (isExportAsset(asset)) exported += 1;
    else if (asset.type === 'video') video += 1;
    else if (asset.type === 'image') image += 1;
    if (!isRealPath(asset.filePath)) withoutPath += 1;
  }
  return {
    all: visible.length,
    image,
    video,
    export: exported,
    pathWarnings: missing.size > 0 ? missing.size : withoutPath,
  };
}

/** Registry tools first, then any other tool id met among the visible assets, with its derived name. */
export function galleryToolChoices(visible: readonly AssetRecord[]): { id: string; name: string }[] {
  const choices: { id: string; name: string }[] = toolRegistry.map((tool) => ({ id: tool.id, name: tool.name }));
  const known = new Set<string>(choices.map((choice) => choice.id));
  for (const asset of visible) {
    const id = assetToolId(asset);
    if (known.has(id)) continue;
    known.add(id);
    choices.push({ id, name: assetToolName(asset) });
  }
  return choices;
}

/** The last path segment when it names a file with an extension; nothing otherwise. */
export function relocatableFileName(path: unknown): string | undefined {
  if (typeof path !== 'string') return undefined;
  const name = path.split(/[\\/]/).pop()?.trim() ?? '';
  return name.includes('.') ? name : undefined;
}

/** The asset pointed at a new file: address derived, previous path kept in the metadata. */
export function relocatedAsset(asset: AssetRecord, filePath: string, extra: Record<string, unknown>): AssetRecord {
  let uri = asset.uri;
  try {
    uri = filePathToAssetUri(filePath);
  } catch {
    // keep the old address; the file path is what matters
  }
  return { ...asset, filePath, uri, metadata: { ...metadataOf(asset), previousFilePath: asset.filePath, ...extra } };
}

/** Replaces the copies of changed assets in a list, keeping its order. */
export function replaceAssets(list: readonly AssetRecord[], changed: ReadonlyMap<string, AssetRecord>): AssetRecord[] {
  return list.map((asset) => changed.get(asset.id) ?? asset);
}
