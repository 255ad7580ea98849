import { useCallback, useEffect, useEffectEvent, useMemo, useRef, useState } from 'react';
import {
  countRuntimeRecords,
  deleteLocalFile,
  deleteRuntimeRecord,
  findLocalFilesByNames,
  localFileExists,
  queryRuntimeRecords,
  revealPath,
  selectLocalDir,
  selectLocalFile,
  upsertRuntimeRecord,
  type RuntimeRecordFilters,
  type RuntimeRecordPayload,
} from '../../core/bridge';
import { exportJsonWithDialog, fileTimestamp } from '../jsonExport';
import { createErrorLogEntry, createSlowOperationLogEntry, normalizeLogEntry, shortenPath, type LogEntry } from '../../core/logEntries';
import { Pagination } from '../Pagination';
import { isRealPath, mergeById, normalizeAssetRecord, sortAssets, type AssetRecord, type AssetSort } from '../../runtime/records';
import { pageCount } from '../taskDetails';
import { useLatest } from '../useHeld';
import {
  GALLERY_DAY_CHOICES,
  GALLERY_PAGE_SIZE,
  assetCost,
  assetFileLabel,
  assetKindLabel,
  assetProviderTaskId,
  assetRatio,
  assetResolution,
  assetToolName,
  createdAfterFor,
  filterGalleryAssets,
  galleryCounts,
  galleryToolChoices,
  isGalleryVisible,
  relocatableFileName,
  relocatedAsset,
  replaceAssets,
  type GalleryCategory,
} from '../../runtime/gallery/galleryModel';
import '../../runtime/gallery/gallery.css';
import { localTime } from '../../core/localTime';

export interface GalleryPageProps {
  /** The assets the main window holds (newest first). */
  assets: AssetRecord[];
  /** Replaces the held list; the page passes a function of the current list. */
  updateAssets: (change: (current: AssetRecord[]) => AssetRecord[]) => void;
  /** Loads more assets from the database into the held list. */
  onLoadMore: (filters: RuntimeRecordFilters) => Promise<void>;
  /** The preference "画廊默认展示天数": the initial day range (0: every day). */
  defaultDays: number;
  providerNames: Readonly<Record<string, string>>;
  platformNames?: Readonly<Record<string, string>>;
  log: (entries: LogEntry[]) => void;
}

const SCOPE = '画廊';
const SEARCH_DELAY_MS = 250;
const EXPORT_PAGE = 500;

const CATEGORIES: ReadonlyArray<[GalleryCategory, string]> = [
  ['all', '全部'],
  ['image', '图片'],
  ['video', '视频'],
  ['export', '导出'],
];

const SORTS: ReadonlyArray<[AssetSort, string]> = [
  ['newest', '最新优先'],
  ['oldest', '最早优先'],
  ['title', '标题排序'],
];

function entry(level: LogEntry['level'], category: string, event: string, message: string, extra: Partial<LogEntry> = {}): LogEntry {
  return normalizeLogEntry({ level, category, event, scope: SCOPE, message, ...extra });
}

function dayLabel(days: number): string {
  return days > 0 ? `最近 ${days} 天` : '全部时间';
}

/** Escape closes the topmost dialog. */
function useEscape(active: boolean, onEscape: () => void) {
  const escape = useEffectEvent(onEscape);
  useEffect(() => {
    if (!active) return undefined;
    const listener = (event: KeyboardEvent) => {
      if (event.key === 'Escape') escape();
    };
    window.addEventListener('keydown', listener);
    return () => window.removeEventListener('keydown', listener);
  }, [active]);
}

interface RemoveDialog {
  assets: AssetRecord[];
  batch: boolean;
  deleteFiles: boolean;
  busy: boolean;
}

interface Preview {
  list: AssetRecord[];
  index: number;
}

export function GalleryPage({ assets, updateAssets, onLoadMore, defaultDays, providerNames, platformNames = {}, log }: GalleryPageProps) {
  const [searchInput, setSearchInput] = useState('');
  const [search, setSearch] = useState('');
  const [category, setCategory] = useState<GalleryCategory>('all');
  const [toolId, setToolId] = useState('all');
  const [days, setDays] = useState<number>(() => (Number.isFinite(defaultDays) && defaultDays >= 0 ? Math.floor(defaultDays) : 30));
  const [sort, setSort] = useState<AssetSort>('newest');
  const [page, setPage] = useState(1);
  const [databasePage, setDatabasePage] = useState<AssetRecord[] | null>(null);
  const [selected, setSelected] = useState<ReadonlySet<string>>(new Set());
  const [missing, setMissing] = useState<ReadonlySet<string>>(new Set());
  const [preview, setPreview] = useState<Preview | null>(null);
  const [removal, setRemoval] = useState<RemoveDialog | null>(null);
  const [scanning, setScanning] = useState(false);
  const [relocating, setRelocating] = useState(false);
  const [exporting, setExporting] = useState(false);
  const logRef = useLatest(log);

  useEffect(() => {
    const timer = setTimeout(() => setSearch(searchInput.trim().toLowerCase()), SEARCH_DELAY_MS);
    return () => clearTimeout(timer);
  }, [searchInput]);

  // The day bound is fixed when the range is chosen, so the queries do not change with the clock.
  const createdAfter = useMemo(() => createdAfterFor(days), [days]);
  // A change of filter or order starts again at the first page.
  const filterKey = `${search}\n${category}\n${toolId}\n${days}\n${sort}`;
  const [pagedFilterKey, setPagedFilterKey] = useState(filterKey);
  if (pagedFilterKey !== filterKey) {
    setPagedFilterKey(filterKey);
    setPage(1);
  }

  const visible = useMemo(() => assets.filter(isGalleryVisible), [assets]);
  const toolChoices = useMemo(() => galleryToolChoices(visible), [visible]);
  const filtered = useMemo(() => filterGalleryAssets(visible, { category, toolId, search, createdAfter, sort }), [visible, category, toolId, search, createdAfter, sort]);
  const counts = useMemo(() => galleryCounts(visible, missing), [visible, missing]);
  const dayChoices = useMemo(() => {
    const choices = [...GALLERY_DAY_CHOICES];
    const preferred = Math.floor(defaultDays);
    if (Number.isFinite(preferred) && preferred >= 0 && !choices.includes(preferred)) choices.push(preferred);
    if (!choices.includes(days)) choices.push(days);
    return choices;
  }, [defaultDays, days]);

  // Selection and marks follow the held list.
  const [markedAssets, setMarkedAssets] = useState(assets);
  if (markedAssets !== assets) {
    setMarkedAssets(assets);
    const held = new Set(assets.map((asset) => asset.id));
    const prune = (current: ReadonlySet<string>) => {
      const kept = [...current].filter((id) => held.has(id));
      return kept.length === current.size ? current : new Set(kept);
    };
    setSelected(prune);
    setMissing(prune);
  }

  const queryFilters = useMemo(() => ({ query: search, toolId, assetCategory: category, createdAfter }), [search, toolId, category, createdAfter]);
  // A count belongs to its filters: until the new one answers, none is shown.
  const [counted, setCounted] = useState<{ filters: typeof queryFilters; count: number | null } | null>(null);
  const matchCount = counted !== null && counted.filters === queryFilters ? counted.count : null;

  // The page query goes first: the host answers one command at a time, and the rows matter more than the count.
  useEffect(() => {
    let cancelled = false;
    const started = performance.now();
    queryRuntimeRecords('asset', { offset: (page - 1) * GALLERY_PAGE_SIZE, limit: GALLERY_PAGE_SIZE, ...queryFilters, sort })
      .then((records) => {
        if (cancelled) return;
        setDatabasePage((records as unknown as AssetRecord[]).map(normalizeAssetRecord).filter(isGalleryVisible));
        const slow = createSlowOperationLogEntry({
          durationMs: performance.now() - started,
          category: 'storage',
          scope: SCOPE,
          event: 'runtime.records_page_query_slow',
          message: '画廊分页查询耗时偏高',
          source: 'GalleryPage.queryRuntimeRecords',
          metadata: { page, ...queryFilters, sort },
        });
        if (slow) logRef.current([slow]);
      })
      .catch((error: unknown) => {
        if (cancelled) return;
        setDatabasePage(null);
        logRef.current([createErrorLogEntry({ error, category: 'storage', scope: SCOPE, event: 'gallery.page_query_failed', message: '画廊分页查询失败，已回退到本地已加载记录', source: 'GalleryPage.queryRuntimeRecords' })]);
      });
    return () => {
      cancelled = true;
    };
  }, [page, queryFilters, sort, assets, logRef]);

  useEffect(() => {
    let cancelled = false;
    const started = performance.now();
    countRuntimeRecords('asset', queryFilters)
      .then((count) => {
        if (cancelled) return;
        setCounted({ filters: queryFilters, count: Number.isFinite(count) ? count : null });
        const slow = createSlowOperationLogEntry({
          durationMs: performance.now() - started,
          category: 'storage',
          scope: SCOPE,
          event: 'runtime.records_count_slow',
          message: '画廊资产计数查询耗时偏高',
          source: 'GalleryPage.countRuntimeRecords',
          metadata: { ...queryFilters },
        });
        if (slow) logRef.current([slow]);
      })
      .catch((error: unknown) => {
        if (cancelled) return;
        setCounted({ filters: queryFilters, count: null });
        logRef.current([createErrorLogEntry({ error, category: 'storage', scope: SCOPE, event: 'runtime.records_count_failed', message: '本地记录计数查询失败', source: 'GalleryPage.countRuntimeRecords' })]);
      });
    return () => {
      cancelled = true;
    };
  }, [queryFilters, assets.length, logRef]);

  const total = Math.max(matchCount ?? filtered.length, filtered.length);
  const pages = pageCount(total, GALLERY_PAGE_SIZE);
  const shown = useMemo(() => {
    const start = (page - 1) * GALLERY_PAGE_SIZE;
    if (databasePage === null) return filtered.slice(start, start + GALLERY_PAGE_SIZE);
    if (page === 1) {
      const held = new Map(filtered.map((asset) => [asset.id, asset]));
      const merged = mergeById(databasePage, filtered).map((asset) => held.get(asset.id) ?? asset);
      return sortAssets(merged, sort).slice(0, GALLERY_PAGE_SIZE);
    }
    return databasePage;
  }, [databasePage, filtered, page, sort]);

  const goToPage = useCallback(
    async (target: number) => {
      const next = Math.min(Math.max(1, target), pages);
      const firstIndex = (next - 1) * GALLERY_PAGE_SIZE;
      if (firstIndex >= filtered.length && (matchCount === null || firstIndex < matchCount)) {
        await onLoadMore({ offset: firstIndex, limit: GALLERY_PAGE_SIZE, ...queryFilters, sort });
      }
      setPage(next);
    },
    [filtered.length, matchCount, onLoadMore, pages, queryFilters, sort],
  );

  // ---------------------------------------------------------------------------------------------------
  // Changes applied to every list the page shows

  const applyChanged = useCallback(
    (changed: ReadonlyMap<string, AssetRecord>) => {
      if (changed.size === 0) return;
      updateAssets((current) => replaceAssets(current, changed));
      setDatabasePage((current) => (current ? replaceAssets(current, changed) : current));
      setPreview((current) => (current ? { ...current, list: replaceAssets(current.list, changed) } : current));
      setMissing((current) => {
        const next = new Set(current);
        for (const id of changed.keys()) next.delete(id);
        return next;
      });
    },
    [updateAssets],
  );

  const applyRemoved = useCallback(
    (ids: ReadonlySet<string>) => {
      if (ids.size === 0) return;
      updateAssets((current) => current.filter((asset) => !ids.has(asset.id)));
      setDatabasePage((current) => (current ? current.filter((asset) => !ids.has(asset.id)) : current));
      setPreview((current) => {
        if (!current) return current;
        const list = current.list.filter((asset) => !ids.has(asset.id));
        if (list.length === 0) return null;
        return { list, index: Math.min(current.index, list.length - 1) };
      });
      const drop = (current: ReadonlySet<string>) => new Set([...current].filter((id) => !ids.has(id)));
      setSelected(drop);
      setMissing(drop);
    },
    [updateAssets],
  );

  const markMissing = (id: string, isMissing: boolean) =>
    setMissing((current) => {
      if (current.has(id) === isMissing) return current;
      const next = new Set(current);
      if (isMissing) next.add(id);
      else next.delete(id);
      return next;
    });

  // ---------------------------------------------------------------------------------------------------
  // File actions

  const openFile = async (asset: AssetRecord) => {
    const metadata = { assetId: asset.id, title: asset.title, filePath: asset.filePath };
    if (!isRealPath(asset.filePath)) {
      markMissing(asset.id, true);
      log([entry('warning', 'storage', 'gallery.asset_path_missing', '画廊产物没有可打开的本地文件路径', { recoverable: true, metadata })]);
      return;
    }
    let exists: boolean;
    try {
      exists = await localFileExists(asset.filePath);
    } catch (error) {
      log([createErrorLogEntry({ error, category: 'storage', scope: SCOPE, event: 'gallery.asset_file_check_failed', message: '检测画廊文件是否存在失败', source: 'GalleryPage.openAssetFile', metadata })]);
      return;
    }
    if (!exists) {
      markMissing(asset.id, true);
      log([entry('warning', 'storage', 'gallery.asset_file_missing', '画廊文件不存在，需要重新定位', { recoverable: true, metadata })]);
      return;
    }
    try {
      if (await revealPath(asset.filePath)) {
        log([entry('info', 'storage', 'gallery.asset_revealed', '已打开画廊文件位置', { metadata })]);
      } else {
        markMissing(asset.id, true);
        log([entry('warning', 'storage', 'gallery.asset_reveal_failed', '无法打开画廊文件位置', { recoverable: true, metadata })]);
      }
    } catch (error) {
      markMissing(asset.id, true);
      log([createErrorLogEntry({ error, category: 'storage', scope: SCOPE, event: 'gallery.asset_reveal_failed', message: '打开画廊文件位置失败', source: 'GalleryPage.openAssetFile', metadata })]);
    }
  };

  const relocate = async (asset: AssetRecord) => {
    let chosen: string | null | undefined;
    try {
      chosen = await selectLocalFile();
    } catch (error) {
      log([createErrorLogEntry({ error, category: 'storage', scope: SCOPE, event: 'gallery.asset_relocate_failed', message: '画廊资产重新定位文件失败', source: 'GalleryPage.relocateAsset', metadata: { assetId: asset.id } })]);
      return;
    }
    if (!chosen) return;
    const next = relocatedAsset(asset, chosen, { relocatedAt: new Date().toISOString() });
    let saved = false;
    let failure: unknown = new Error('upsertRuntimeRecord(asset) returned false');
    try {
      saved = await upsertRuntimeRecord('asset', next as unknown as RuntimeRecordPayload);
    } catch (error) {
      failure = error;
    }
    if (!saved) {
      log([createErrorLogEntry({ error: failure, category: 'storage', scope: SCOPE, event: 'gallery.asset_relocate_record_failed', message: '画廊资产重新定位记录写入失败', source: 'GalleryPage.relocateAsset', metadata: { assetId: asset.id } })]);
      return;
    }
    applyChanged(new Map([[asset.id, next]]));
    log([entry('info', 'storage', 'gallery.asset_relocated', '画廊资产已重新定位本地文件', { metadata: { assetId: asset.id, title: asset.title, previousFilePath: asset.filePath, filePath: chosen } })]);
  };

  const relocateBatch = async () => {
    const candidates = visible.filter((asset) => missing.has(asset.id) || !isRealPath(asset.filePath));
    const named = candidates.flatMap((asset) => {
      const name = relocatableFileName(asset.filePath);
      return name ? [{ asset, name: name.toLowerCase() }] : [];
    });
    if (named.length === 0) {
      log([entry('warning', 'storage', 'gallery.assets_batch_relocate_skipped', '没有可按文件名批量重新定位的缺失资产', { recoverable: true, metadata: { missingCount: candidates.length, relocatableCount: 0 } })]);
      return;
    }
    setRelocating(true);
    try {
      let folder: string | null | undefined;
      try {
        folder = await selectLocalDir();
      } catch (error) {
        log([createErrorLogEntry({ error, category: 'storage', scope: SCOPE, event: 'gallery.assets_batch_relocate_failed', message: '选择批量重新定位搜索目录失败', source: 'GalleryPage.relocateMissingAssets' })]);
        return;
      }
      if (!folder) return;
      const found = await findLocalFilesByNames(folder, [...new Set(named.map((item) => item.name))], 8);
      const relocatedAt = new Date().toISOString();
      const changed = new Map<string, AssetRecord>();
      const failedIds: string[] = [];
      for (const { asset, name } of named) {
        const path = found[name];
        if (typeof path !== 'string' || path === '') continue;
        const next = relocatedAsset(asset, path, { batchRelocatedAt: relocatedAt, batchRelocateRootDir: folder });
        if (await upsertRuntimeRecord('asset', next as unknown as RuntimeRecordPayload)) changed.set(asset.id, next);
        else failedIds.push(asset.id);
      }
      applyChanged(changed);
      const entries: LogEntry[] = [];
      if (failedIds.length > 0) {
        entries.push(entry('error', 'storage', 'gallery.assets_batch_relocate_record_failed', '部分画廊批量重新定位记录写入失败', { recoverable: true, metadata: { rootDir: folder, failedIds, failedCount: failedIds.length } }));
      }
      const relocated = changed.size;
      const clean = relocated > 0 && failedIds.length === 0;
      entries.push(
        entry(clean ? 'info' : 'warning', 'storage', 'gallery.assets_batch_relocated', relocated > 0 ? '画廊缺失文件已批量重新定位' : '未在所选目录中匹配到缺失文件', {
          recoverable: relocated < named.length || failedIds.length > 0,
          metadata: {
            rootDir: folder,
            missingCount: candidates.length,
            relocatableCount: named.length,
            relocatedCount: relocated,
            recordFailedCount: failedIds.length,
            unmatchedCount: named.length - relocated - failedIds.length,
            relocatedIds: [...changed.keys()],
          },
        }),
      );
      log(entries);
    } catch (error) {
      log([createErrorLogEntry({ error, category: 'storage', scope: SCOPE, event: 'gallery.assets_batch_relocate_failed', message: '画廊缺失文件批量重新定位失败', source: 'GalleryPage.relocateMissingAssets' })]);
    } finally {
      setRelocating(false);
    }
  };

  const scanMissing = async () => {
    setScanning(true);
    try {
      const found = new Set<string>();
      for (const asset of visible) {
        if (!isRealPath(asset.filePath) || !(await localFileExists(asset.filePath))) found.add(asset.id);
      }
      setMissing(found);
      const metadata = { checkedCount: visible.length, missingCount: found.size };
      log([
        found.size > 0
          ? entry('warning', 'storage', 'gallery.file_integrity_scanned', '画廊文件完整性检测发现缺失文件', { recoverable: true, metadata })
          : entry('info', 'storage', 'gallery.file_integrity_scanned', '画廊文件完整性检测通过', { metadata }),
      ]);
    } catch (error) {
      log([createErrorLogEntry({ error, category: 'storage', scope: SCOPE, event: 'gallery.file_integrity_scan_failed', message: '画廊文件完整性检测失败', source: 'GalleryPage.scanMissingFiles' })]);
    } finally {
      setScanning(false);
    }
  };

  // ---------------------------------------------------------------------------------------------------
  // Removal

  const openRemoval = (list: AssetRecord[], batch: boolean) => setRemoval({ assets: list, batch, deleteFiles: false, busy: false });

  const confirmRemoval = async () => {
    if (!removal || removal.busy) return;
    const { assets: targets, batch, deleteFiles } = removal;
    setRemoval({ ...removal, busy: true });
    const source = batch ? 'GalleryPage.confirmBatchRemoveAssets' : 'GalleryPage.confirmRemoveAsset';
    const failures: LogEntry[] = [];
    const removed = new Set<string>();
    let recordsDeleted = 0;
    let recordFailures = 0;
    let filesRequested = 0;
    let filesDeleted = 0;
    let fileFailures = 0;
    for (const asset of targets) {
      const metadata = { assetId: asset.id, title: asset.title, filePath: asset.filePath };
      let recordDeleted: boolean;
      try {
        recordDeleted = await deleteRuntimeRecord('asset', asset.id);
      } catch {
        recordDeleted = false;
      }
      if (recordDeleted) recordsDeleted += 1;
      else {
        recordFailures += 1;
        failures.push(entry('error', 'storage', 'gallery.asset_record_delete_failed', '画廊记录删除失败', { source, recoverable: true, metadata }));
      }
      const wantsFile = deleteFiles && isRealPath(asset.filePath);
      let fileDeleted = false;
      if (wantsFile) {
        filesRequested += 1;
        try {
          fileDeleted = await deleteLocalFile(asset.filePath as string);
        } catch (error) {
          failures.push(createErrorLogEntry({ error, category: 'storage', scope: SCOPE, event: 'gallery.asset_file_delete_failed', message: '画廊本地文件删除失败', source, metadata }));
        }
        if (fileDeleted) filesDeleted += 1;
        else fileFailures += 1;
      }
      removed.add(asset.id);
      if (!batch) {
        const fileFailed = wantsFile && !fileDeleted;
        failures.push(
          entry(fileFailed || !recordDeleted ? 'warning' : 'info', 'storage', fileFailed ? 'gallery.asset_file_delete_failed' : wantsFile ? 'gallery.asset_removed_with_file' : 'gallery.asset_removed', fileFailed ? '画廊记录已移除，但本地文件删除失败' : wantsFile ? '画廊记录和本地文件已删除' : '已从画廊移除记录', {
            source,
            recoverable: fileFailed || !recordDeleted,
            metadata: { ...metadata, recordDeleted, fileDeleteRequested: wantsFile, fileDeleted },
          }),
        );
      }
    }
    applyRemoved(removed);
    if (batch) {
      const failed = recordFailures > 0 || fileFailures > 0;
      failures.push(
        entry(failed ? 'warning' : 'info', 'storage', deleteFiles ? 'gallery.assets_batch_removed_with_files' : 'gallery.assets_batch_removed', failed ? '批量移除完成，但部分记录或本地文件删除失败' : '批量移除画廊资产完成', {
          source,
          recoverable: failed,
          metadata: { assetCount: targets.length, recordsDeleted, recordFailures, filesRequested, filesDeleted, fileFailures },
        }),
      );
    }
    log(failures);
    setRemoval(null);
  };

  // ---------------------------------------------------------------------------------------------------
  // Export

  const exportMatching = async () => {
    setExporting(true);
    try {
      const exported: AssetRecord[] = [];
      for (let offset = 0; ; ) {
        const batch = await queryRuntimeRecords('asset', { offset, limit: EXPORT_PAGE, ...queryFilters, sort });
        offset += batch.length;
        exported.push(...(batch as unknown as AssetRecord[]).map(normalizeAssetRecord).filter(isGalleryVisible));
        if (batch.length < EXPORT_PAGE || (matchCount !== null && offset >= matchCount)) break;
      }
      const counts = { totalAssetCount: visible.length, filteredAssetCount: filtered.length, databaseMatchCount: matchCount, exportedAssetCount: exported.length };
      const path = await exportJsonWithDialog(
        {
          exportedAt: new Date().toISOString(),
          exportScope: 'all_matching',
          filters: { query: searchInput.trim(), category, toolId, days: String(days), createdAfter: createdAfter ?? null, sort },
          ...counts,
          assets: exported,
        },
        { defaultFilename: `merx-gallery-all-${fileTimestamp()}.json`, description: 'MERX gallery assets' },
      );
      if (path) log([entry('info', 'app', 'gallery.assets_exported', '已导出全部匹配画廊索引', { source: 'GalleryPage.exportMatchingAssets', metadata: { filePath: shortenPath(path), ...counts } })]);
      else log([entry('warning', 'app', 'gallery.assets_export_cancelled', '已取消导出画廊索引', { source: 'GalleryPage.exportMatchingAssets', recoverable: true })]);
    } catch (error) {
      log([createErrorLogEntry({ error, category: 'app', scope: SCOPE, event: 'gallery.assets_export_failed', message: '导出画廊索引失败', source: 'GalleryPage.exportMatchingAssets' })]);
    } finally {
      setExporting(false);
    }
  };

  // ---------------------------------------------------------------------------------------------------
  // Selection and preview

  const toggleSelected = (id: string) =>
    setSelected((current) => {
      const next = new Set(current);
      if (next.has(id)) next.delete(id);
      else next.add(id);
      return next;
    });
  const pageAllSelected = shown.length > 0 && shown.every((asset) => selected.has(asset.id));
  const togglePage = () =>
    setSelected((current) => {
      const next = new Set(current);
      for (const asset of shown) {
        if (pageAllSelected) next.delete(asset.id);
        else next.add(asset.id);
      }
      return next;
    });
  const selectedAssets = useMemo(() => {
    const byId = new Map([...assets, ...(databasePage ?? [])].map((asset) => [asset.id, asset]));
    return [...selected].flatMap((id) => (byId.has(id) ? [byId.get(id) as AssetRecord] : []));
  }, [assets, databasePage, selected]);

  const openPreview = (asset: AssetRecord) => {
    const inFiltered = filtered.findIndex((item) => item.id === asset.id);
    if (inFiltered >= 0) setPreview({ list: filtered, index: inFiltered });
    else setPreview({ list: shown, index: Math.max(0, shown.findIndex((item) => item.id === asset.id)) });
  };
  const step = (delta: number) => setPreview((current) => (current ? { ...current, index: (current.index + delta + current.list.length) % current.list.length } : current));

  useEscape(preview !== null && removal === null, () => setPreview(null));
  useEscape(removal !== null, () => {
    if (!removal?.busy) setRemoval(null);
  });

  const providerLabel = (asset: AssetRecord) => (asset.providerId ? (providerNames[asset.providerId] ?? asset.providerId) : '本地');
  const filterActive = search !== '' || category !== 'all' || toolId !== 'all';

  return (
    <div className="gallery-page">
      <section className="toolbar gallery-categories" aria-label="画廊分类">
        <div className="segmented">
          {CATEGORIES.map(([value, label]) => (
            <button key={value} type="button" className={category === value ? 'active' : ''} aria-pressed={category === value} onClick={() => setCategory(value)}>
              {label} {counts[value]}
            </button>
          ))}
        </div>
        <span className={`toolbar-note${counts.pathWarnings > 0 ? ' gallery-warning' : ''}`} data-testid="gallery-path-warnings">
          临时/缺失路径 {counts.pathWarnings}
        </span>
        <button type="button" disabled={scanning || visible.length === 0} onClick={() => void scanMissing()}>
          {scanning ? '检测中' : '检测缺失'}
        </button>
        <button type="button" disabled={relocating || counts.pathWarnings === 0} onClick={() => void relocateBatch()}>
          {relocating ? '定位中' : '批量定位'}
        </button>
      </section>

      <section className="toolbar gallery-filters">
        <input
          className="search-input"
          type="search"
          data-page-search
          value={searchInput}
          placeholder="搜索商品名、工具、模型、Provider、Request ID、文件路径"
          aria-label="搜索画廊"
          onChange={(event) => setSearchInput(event.target.value)}
        />
        <label className="gallery-choice">
          生成工具
          <select value={toolId} onChange={(event) => setToolId(event.target.value)}>
            <option value="all">全部工具</option>
            {toolChoices.map((choice) => (
              <option key={choice.id} value={choice.id}>
                {choice.name}
              </option>
            ))}
          </select>
        </label>
        <label className="gallery-choice">
          时间
          <select value={String(days)} onChange={(event) => setDays(Number(event.target.value))}>
            {dayChoices.map((value) => (
              <option key={value} value={String(value)}>
                {dayLabel(value)}
              </option>
            ))}
          </select>
        </label>
        <label className="gallery-choice">
          排序
          <select value={sort} onChange={(event) => setSort(event.target.value as AssetSort)}>
            {SORTS.map(([value, label]) => (
              <option key={value} value={value}>
                {label}
              </option>
            ))}
          </select>
        </label>
        <button type="button" disabled={shown.length === 0} onClick={togglePage}>
          {pageAllSelected ? '取消本页' : '选择本页'}
        </button>
        <button type="button" disabled={exporting} onClick={() => void exportMatching()}>
          {exporting ? '导出中' : '导出匹配'}
        </button>
        <button type="button" className="danger" disabled={selected.size === 0} onClick={() => openRemoval(selectedAssets, true)}>
          批量移除 {selected.size}
        </button>
      </section>

      <section className="panel">
        {visible.length === 0 && shown.length === 0 && !filterActive ? (
          <p className="empty-state">画廊为空。完成最终图片/视频任务或导出可复用产物后，会自动出现在这里。</p>
        ) : shown.length === 0 ? (
          <p className="empty-state">没有符合筛选条件的画廊产物。{days > 0 ? `最多显示最近 ${days} 天内的可复用资产。` : ''}</p>
        ) : (
          <ul className="gallery-grid">
            {shown.map((asset) => (
              <GalleryCard
                key={asset.id}
                asset={asset}
                selected={selected.has(asset.id)}
                missing={missing.has(asset.id)}
                providerLabel={providerLabel(asset)}
                onToggle={() => toggleSelected(asset.id)}
                onPreview={() => openPreview(asset)}
                onOpen={() => void openFile(asset)}
                onRelocate={() => void relocate(asset)}
                onRemove={() => openRemoval([asset], false)}
              />
            ))}
          </ul>
        )}
        <p className="gallery-footer" data-testid="gallery-counter">
          已加载 {filtered.length} 个匹配素材{matchCount !== null ? `，本地匹配 ${matchCount} 个。` : '。'}
        </p>
        {total > GALLERY_PAGE_SIZE && <Pagination page={page} pages={pages} total={total} pageSize={GALLERY_PAGE_SIZE} onChange={(next) => void goToPage(next)} />}
      </section>

      {preview && preview.list[preview.index] && (
        <PreviewDialog
          asset={preview.list[preview.index]}
          index={preview.index}
          total={preview.list.length}
          missing={missing.has(preview.list[preview.index].id)}
          providerLabel={providerLabel(preview.list[preview.index])}
          platformNames={platformNames}
          onClose={() => setPreview(null)}
          onStep={step}
          onOpen={() => void openFile(preview.list[preview.index])}
          onRelocate={() => void relocate(preview.list[preview.index])}
        />
      )}

      {removal && (
        <RemovalDialog
          dialog={removal}
          onToggleFiles={(deleteFiles) => setRemoval((current) => (current ? { ...current, deleteFiles } : current))}
          onCancel={() => setRemoval(null)}
          onConfirm={() => void confirmRemoval()}
        />
      )}
    </div>
  );
}

function Thumbnail({ asset }: { asset: AssetRecord }) {
  // A new address gets a new try.
  const [brokenUri, setBrokenUri] = useState<string | null>(null);
  const broken = brokenUri === asset.uri;
  if (asset.type === 'video') return <span className="gallery-thumb-symbol" aria-hidden="true">▶</span>;
  // Exported documents (the ROI report) have no picture to draw.
  if (asset.type === 'document') return <span className="gallery-thumb-symbol">{asset.format || '文档'}</span>;
  if (!asset.uri || broken) return <span className="gallery-thumb-symbol missing">无法显示</span>;
  // Lazy: with thousands of assets only the cards on screen fetch their picture.
  return <img src={asset.uri} alt={asset.title} loading="lazy" decoding="async" onError={() => setBrokenUri(asset.uri)} />;
}

interface GalleryCardProps {
  asset: AssetRecord;
  selected: boolean;
  missing: boolean;
  providerLabel: string;
  onToggle: () => void;
  onPreview: () => void;
  onOpen: () => void;
  onRelocate: () => void;
  onRemove: () => void;
}

function GalleryCard({ asset, selected, missing, providerLabel, onToggle, onPreview, onOpen, onRelocate, onRemove }: GalleryCardProps) {
  const realPath = isRealPath(asset.filePath);
  const canOpen = realPath && !missing;
  const spec = [assetRatio(asset), assetResolution(asset)].filter(Boolean).join(' / ');
  const providerTask = assetProviderTaskId(asset);
  const fileLabel = assetFileLabel(asset, missing);
  return (
    <li className={`gallery-card${selected ? ' selected' : ''}${missing ? ' missing' : ''}`} data-asset-id={asset.id}>
      <label className="gallery-select" title={selected ? '取消选择' : '选择资产'}>
        <input type="checkbox" checked={selected} onChange={onToggle} aria-label={selected ? '取消选择' : '选择资产'} />
      </label>
      <button type="button" className="gallery-thumb" title="预览" onClick={onPreview}>
        <Thumbnail asset={asset} />
      </button>
      <div className="gallery-card-body">
        <h3 title={asset.title}>{asset.title}</h3>
        <p className="gallery-card-sub">{asset.productName || assetToolName(asset) || '未记录商品名'}</p>
        <div className="tag-row">
          <span className="tag">{assetKindLabel(asset)}</span>
          <span className="tag">{assetToolName(asset)}</span>
          <span className="tag">{providerLabel}</span>
          {spec && <span className="tag">{spec}</span>}
        </div>
        {providerTask && <p className="gallery-card-sub">API 任务：{providerTask}</p>}
        <span className={`file-label${missing || !realPath ? ' missing' : ''}`} title={asset.filePath || asset.uri}>
          {fileLabel}
        </span>
      </div>
      <div className="gallery-card-actions">
        {missing && (
          <button type="button" title="重新选择本地文件路径" onClick={onRelocate}>
            定位
          </button>
        )}
        <button type="button" disabled={!canOpen} title={canOpen ? '在文件管理器中定位' : '文件缺失或没有可打开的本地文件路径'} onClick={onOpen}>
          打开
        </button>
        <button type="button" onClick={onRemove}>
          移除
        </button>
      </div>
    </li>
  );
}

interface PreviewDialogProps {
  asset: AssetRecord;
  index: number;
  total: number;
  missing: boolean;
  providerLabel: string;
  platformNames: Readonly<Record<string, string>>;
  onClose: () => void;
  onStep: (delta: number) => void;
  onOpen: () => void;
  onRelocate: () => void;
}

function PreviewDialog({ asset, index, total, missing, providerLabel, platformNames, onClose, onStep, onOpen, onRelocate }: PreviewDialogProps) {
  const realPath = isRealPath(asset.filePath);
  const or = (value: unknown) => (typeof value === 'string' && value.trim() !== '' ? value : typeof value === 'number' ? String(value) : '未记录');
  const spec = [assetRatio(asset), assetResolution(asset)].filter(Boolean).join(' / ');
  const cost = assetCost(asset);
  const items: Array<[string, string]> = [
    ['生成工具', assetToolName(asset)],
    ['类型', asset.type === 'video' ? '视频' : asset.type === 'document' ? '文档' : '图片'],
    ['来源', asset.source === 'export' ? '导出产物' : '生成产物'],
    ['商品', or(asset.productName)],
    ['记录平台', or(asset.platformId ? (platformNames[asset.platformId] ?? asset.platformId) : undefined)],
    ['模型', or(asset.modelName)],
    ['API 任务', or(assetProviderTaskId(asset))],
    ['生成规格', or(spec)],
    ['成本估算', or(cost)],
    ['本地路径', realPath ? (asset.filePath as string) : '无本地文件路径'],
  ];
  const closeButton = useRef<HTMLButtonElement>(null);
  useEffect(() => closeButton.current?.focus(), []);
  return (
    <div
      className="modal-backdrop"
      role="presentation"
      onKeyDown={(event) => {
        if (total > 1 && event.key === 'ArrowLeft') onStep(-1);
        if (total > 1 && event.key === 'ArrowRight') onStep(1);
      }}
    >
      <div className="modal gallery-preview" role="dialog" aria-modal="true" aria-label={asset.title}>
        <header className="modal-header">
          <div>
            <h2>{asset.title}</h2>
            <p>{[assetToolName(asset), providerLabel, localTime(asset.createdAt), `${index + 1}/${total}`].join(' · ')}</p>
          </div>
          <button type="button" ref={closeButton} onClick={onClose} aria-label="关闭预览">
            关闭
          </button>
        </header>
        <div className="gallery-preview-media">
          {asset.type === 'video' ? (
            <video src={asset.uri} controls />
          ) : asset.type === 'document' ? (
            <span className="gallery-thumb-symbol">{asset.format || '文档'}</span>
          ) : (
            <button type="button" className="gallery-preview-image" title="关闭预览" onClick={onClose}>
              {asset.uri ? <img src={asset.uri} alt={asset.title} /> : <span className="gallery-thumb-symbol missing">无法显示</span>}
            </button>
          )}
          {total > 1 && (
            <div className="gallery-preview-nav">
              <button type="button" onClick={() => onStep(-1)}>
                上一张
              </button>
              <button type="button" onClick={() => onStep(1)}>
                下一张
              </button>
            </div>
          )}
        </div>
        <dl className="gallery-preview-info">
          {items.map(([label, value]) => (
            <div key={label}>
              <dt>{label}</dt>
              <dd>{value}</dd>
            </div>
          ))}
        </dl>
        <footer className="modal-actions">
          {(missing || !realPath) && (
            <button type="button" onClick={onRelocate}>
              重新定位
            </button>
          )}
          <button type="button" disabled={!realPath || missing} onClick={onOpen}>
            打开文件位置
          </button>
        </footer>
      </div>
    </div>
  );
}

interface RemovalDialogProps {
  dialog: RemoveDialog;
  onToggleFiles: (deleteFiles: boolean) => void;
  onCancel: () => void;
  onConfirm: () => void;
}

function RemovalDialog({ dialog, onToggleFiles, onCancel, onConfirm }: RemovalDialogProps) {
  const { assets, batch, deleteFiles, busy } = dialog;
  const withFiles = assets.filter((asset) => isRealPath(asset.filePath)).length;
  const single = assets[0];
  const canDelete = withFiles > 0;
  const boxTitle = canDelete ? '同时删除工作区内的本地文件' : batch ? '所选资产没有可删除的本地文件' : '没有可删除的本地文件路径';
  return (
    <div className="modal-backdrop" role="presentation">
      <div className="modal" role="dialog" aria-modal="true" aria-label={batch ? '批量移除画廊产物' : '移除画廊产物'}>
        <header className="modal-header">
          <div>
            <h2>{batch ? '批量移除画廊产物' : '移除画廊产物'}</h2>
            {batch ? (
              <p>
                已选择 {assets.length} 个产物，可删除本地文件 {withFiles} 个。
              </p>
            ) : (
              <p>{single?.title}</p>
            )}
          </div>
        </header>
        {!batch && single && (
          <p className="gallery-remove-path">
            本地路径：{isRealPath(single.filePath) ? single.filePath : '无本地文件路径'}
          </p>
        )}
        <label className="gallery-remove-files" title={boxTitle}>
          <input type="checkbox" checked={deleteFiles && canDelete} disabled={!canDelete || busy} onChange={(event) => onToggleFiles(event.target.checked)} />
          同时删除本地文件
        </label>
        <p className="gallery-remove-note">
          {batch
            ? '批量操作默认只删除画廊索引；勾选后会逐个删除应用数据目录或当前工作区内的对应文件，失败项会写入系统日志。'
            : '默认只从画廊索引移除，不删除磁盘文件；勾选后会删除应用数据目录或当前工作区内的对应文件。'}
        </p>
        <footer className="modal-actions">
          <button type="button" disabled={busy} onClick={onCancel}>
            取消
          </button>
          <button type="button" className="primary" disabled={busy} autoFocus onClick={onConfirm}>
            {busy ? '处理中' : deleteFiles && canDelete ? '移除并删除文件' : '仅移除记录'}
          </button>
        </footer>
      </div>
    </div>
  );
}
