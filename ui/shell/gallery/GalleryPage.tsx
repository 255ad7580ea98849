// The gallery page: the reusable assets the tools made, paged from the database, filtered, previewed,
// checked for missing files, relocated, removed and exported.
import { useCallback, useEffect, useEffectEvent, useMemo, useState } from 'react';
import {
  findLocalFilesByNames,
  localFileExists,
  revealPath,
  selectLocalDir,
  selectLocalFile,
  type RuntimeRecordFilters,
  type RuntimeRecordPayload,
} from '../../core/bridge';
import { exportJsonWithDialog, fileTimestamp } from '../jsonExport';
import { createErrorLogEntry, shortenPath, type LogEntry } from '../../core/logEntries';
import { Pagination } from '../Pagination';
import { isRealPath, sortAssets, type AssetRecord, type AssetSort } from '../../runtime/records';
import { readRecords, saveRecord } from '../../runtime/recordsByKind';
import {
  GALLERY_DAY_CHOICES,
  GALLERY_PAGE_SIZE,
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
import { usePagedRecords, type PagedRecordsLogText } from '../records/usePagedRecords';
import { useSearchInput } from '../records/useSearchInput';
import { GalleryCard } from './GalleryCard';
import { GalleryCategoryBar, GalleryFilterBar } from './GalleryFilterBar';
import { GALLERY_SCOPE as SCOPE, galleryEntry as entry } from './galleryLog';
import { PreviewDialog } from './PreviewDialog';
import { RemovalDialog, type RemoveDialog } from './RemovalDialog';
import { removeGalleryAssets } from './removeGalleryAssets';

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

const PAGE_LOG_TEXT: PagedRecordsLogText = {
  scope: SCOPE,
  pageSlowMessage: '画廊分页查询耗时偏高',
  pageSource: 'GalleryPage.queryRuntimeRecords',
  pageFailedEvent: 'gallery.page_query_failed',
  pageFailedMessage: '画廊分页查询失败，已回退到本地已加载记录',
  countSlowMessage: '画廊资产计数查询耗时偏高',
  countSource: 'GalleryPage.countRuntimeRecords',
};

const assetsFromRecords = (records: RuntimeRecordPayload[]) => readRecords('asset', records).filter(isGalleryVisible);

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

interface Preview {
  list: AssetRecord[];
  index: number;
}

export function GalleryPage({
  assets,
  updateAssets,
  onLoadMore,
  defaultDays,
  providerNames,
  platformNames = {},
  log,
}: GalleryPageProps) {
  const [searchInput, setSearchInput, search] = useSearchInput();
  const [category, setCategory] = useState<GalleryCategory>('all');
  const [toolId, setToolId] = useState('all');
  const [days, setDays] = useState<number>(() =>
    Number.isFinite(defaultDays) && defaultDays >= 0 ? Math.floor(defaultDays) : 30,
  );
  const [sort, setSort] = useState<AssetSort>('newest');
  const [selected, setSelected] = useState<ReadonlySet<string>>(new Set());
  const [missing, setMissing] = useState<ReadonlySet<string>>(new Set());
  const [preview, setPreview] = useState<Preview | null>(null);
  const [removal, setRemoval] = useState<RemoveDialog | null>(null);
  const [scanning, setScanning] = useState(false);
  const [relocating, setRelocating] = useState(false);
  const [exporting, setExporting] = useState(false);

  // The day bound is fixed when the range is chosen, so the queries do not change with the clock.
  const createdAfter = useMemo(() => createdAfterFor(days), [days]);
  const visible = useMemo(() => assets.filter(isGalleryVisible), [assets]);
  const toolChoices = useMemo(() => galleryToolChoices(visible), [visible]);
  const filtered = useMemo(
    () => filterGalleryAssets(visible, { category, toolId, search, createdAfter, sort }),
    [visible, category, toolId, search, createdAfter, sort],
  );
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

  const queryFilters = useMemo(
    () => ({ query: search, toolId, assetCategory: category, createdAfter }),
    [search, toolId, category, createdAfter],
  );
  const { page, pages, total, matchCount, shown, databasePage, setDatabasePage, goToPage, queryAllMatching } =
    usePagedRecords({
      kind: 'asset',
      filters: queryFilters,
      sort,
      pageSize: GALLERY_PAGE_SIZE,
      matching: filtered,
      held: assets,
      fromRecords: assetsFromRecords,
      sortRecords: sortAssets,
      onLoadMore,
      log,
      logText: PAGE_LOG_TEXT,
    });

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
    [updateAssets, setDatabasePage],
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
    [updateAssets, setDatabasePage],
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
      log([
        entry('warning', 'storage', 'gallery.asset_path_missing', '画廊产物没有可打开的本地文件路径', {
          recoverable: true,
          metadata,
        }),
      ]);
      return;
    }
    let exists: boolean;
    try {
      exists = await localFileExists(asset.filePath);
    } catch (error) {
      log([
        createErrorLogEntry({
          error,
          category: 'storage',
          scope: SCOPE,
          event: 'gallery.asset_file_check_failed',
          message: '检测画廊文件是否存在失败',
          source: 'GalleryPage.openAssetFile',
          metadata,
        }),
      ]);
      return;
    }
    if (!exists) {
      markMissing(asset.id, true);
      log([
        entry('warning', 'storage', 'gallery.asset_file_missing', '画廊文件不存在，需要重新定位', {
          recoverable: true,
          metadata,
        }),
      ]);
      return;
    }
    try {
      if (await revealPath(asset.filePath)) {
        log([entry('info', 'storage', 'gallery.asset_revealed', '已打开画廊文件位置', { metadata })]);
      } else {
        markMissing(asset.id, true);
        log([
          entry('warning', 'storage', 'gallery.asset_reveal_failed', '无法打开画廊文件位置', {
            recoverable: true,
            metadata,
          }),
        ]);
      }
    } catch (error) {
      markMissing(asset.id, true);
      log([
        createErrorLogEntry({
          error,
          category: 'storage',
          scope: SCOPE,
          event: 'gallery.asset_reveal_failed',
          message: '打开画廊文件位置失败',
          source: 'GalleryPage.openAssetFile',
          metadata,
        }),
      ]);
    }
  };

  const relocate = async (asset: AssetRecord) => {
    let chosen: string | null | undefined;
    try {
      chosen = await selectLocalFile();
    } catch (error) {
      log([
        createErrorLogEntry({
          error,
          category: 'storage',
          scope: SCOPE,
          event: 'gallery.asset_relocate_failed',
          message: '画廊资产重新定位文件失败',
          source: 'GalleryPage.relocateAsset',
          metadata: { assetId: asset.id },
        }),
      ]);
      return;
    }
    if (!chosen) return;
    const next = relocatedAsset(asset, chosen, { relocatedAt: new Date().toISOString() });
    let saved = false;
    let failure: unknown = new Error('upsertRuntimeRecord(asset) returned false');
    try {
      saved = await saveRecord('asset', next);
    } catch (error) {
      failure = error;
    }
    if (!saved) {
      log([
        createErrorLogEntry({
          error: failure,
          category: 'storage',
          scope: SCOPE,
          event: 'gallery.asset_relocate_record_failed',
          message: '画廊资产重新定位记录写入失败',
          source: 'GalleryPage.relocateAsset',
          metadata: { assetId: asset.id },
        }),
      ]);
      return;
    }
    applyChanged(new Map([[asset.id, next]]));
    log([
      entry('info', 'storage', 'gallery.asset_relocated', '画廊资产已重新定位本地文件', {
        metadata: { assetId: asset.id, title: asset.title, previousFilePath: asset.filePath, filePath: chosen },
      }),
    ]);
  };

  const relocateBatch = async () => {
    const candidates = visible.filter((asset) => missing.has(asset.id) || !isRealPath(asset.filePath));
    const named = candidates.flatMap((asset) => {
      const name = relocatableFileName(asset.filePath);
      return name ? [{ asset, name: name.toLowerCase() }] : [];
    });
    if (named.length === 0) {
      log([
        entry('warning', 'storage', 'gallery.assets_batch_relocate_skipped', '没有可按文件名批量重新定位的缺失资产', {
          recoverable: true,
          metadata: { missingCount: candidates.length, relocatableCount: 0 },
        }),
      ]);
      return;
    }
    setRelocating(true);
    try {
      let folder: string | null | undefined;
      try {
        folder = await selectLocalDir();
      } catch (error) {
        log([
          createErrorLogEntry({
            error,
            category: 'storage',
            scope: SCOPE,
            event: 'gallery.assets_batch_relocate_failed',
            message: '选择批量重新定位搜索目录失败',
            source: 'GalleryPage.relocateMissingAssets',
          }),
        ]);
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
        if (await saveRecord('asset', next)) changed.set(asset.id, next);
        else failedIds.push(asset.id);
      }
      applyChanged(changed);
      const entries: LogEntry[] = [];
      if (failedIds.length > 0) {
        entries.push(
          entry('error', 'storage', 'gallery.assets_batch_relocate_record_failed', '部分画廊批量重新定位记录写入失败', {
            recoverable: true,
            metadata: { rootDir: folder, failedIds, failedCount: failedIds.length },
          }),
        );
      }
      const relocated = changed.size;
      const clean = relocated > 0 && failedIds.length === 0;
      entries.push(
        entry(
          clean ? 'info' : 'warning',
          'storage',
          'gallery.assets_batch_relocated',
          relocated > 0 ? '画廊缺失文件已批量重新定位' : '未在所选目录中匹配到缺失文件',
          {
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
          },
        ),
      );
      log(entries);
    } catch (error) {
      log([
        createErrorLogEntry({
          error,
          category: 'storage',
          scope: SCOPE,
          event: 'gallery.assets_batch_relocate_failed',
          message: '画廊缺失文件批量重新定位失败',
          source: 'GalleryPage.relocateMissingAssets',
        }),
      ]);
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
          ? entry('warning', 'storage', 'gallery.file_integrity_scanned', '画廊文件完整性检测发现缺失文件', {
              recoverable: true,
              metadata,
            })
          : entry('info', 'storage', 'gallery.file_integrity_scanned', '画廊文件完整性检测通过', { metadata }),
      ]);
    } catch (error) {
      log([
        createErrorLogEntry({
          error,
          category: 'storage',
          scope: SCOPE,
          event: 'gallery.file_integrity_scan_failed',
          message: '画廊文件完整性检测失败',
          source: 'GalleryPage.scanMissingFiles',
        }),
      ]);
    } finally {
      setScanning(false);
    }
  };

  // ---------------------------------------------------------------------------------------------------
  // Removal

  const openRemoval = (list: AssetRecord[], batch: boolean) =>
    setRemoval({ assets: list, batch, deleteFiles: false, busy: false });

  const confirmRemoval = async () => {
    if (!removal || removal.busy) return;
    const { assets: targets, batch, deleteFiles } = removal;
    setRemoval({ ...removal, busy: true });
    const { removed, entries } = await removeGalleryAssets(targets, batch, deleteFiles);
    applyRemoved(removed);
    log(entries);
    setRemoval(null);
  };

  // ---------------------------------------------------------------------------------------------------
  // Export

  const exportMatching = async () => {
    setExporting(true);
    try {
      const exported = await queryAllMatching();
      const counts = {
        totalAssetCount: visible.length,
        filteredAssetCount: filtered.length,
        databaseMatchCount: matchCount,
        exportedAssetCount: exported.length,
      };
      const path = await exportJsonWithDialog(
        {
          exportedAt: new Date().toISOString(),
          exportScope: 'all_matching',
          filters: {
            query: searchInput.trim(),
            category,
            toolId,
            days: String(days),
            createdAfter: createdAfter ?? null,
            sort,
          },
          ...counts,
          assets: exported,
        },
        { defaultFilename: `merx-gallery-all-${fileTimestamp()}.json`, description: 'MERX gallery assets' },
      );
      if (path)
        log([
          entry('info', 'app', 'gallery.assets_exported', '已导出全部匹配画廊索引', {
            source: 'GalleryPage.exportMatchingAssets',
            metadata: { filePath: shortenPath(path), ...counts },
          }),
        ]);
      else
        log([
          entry('warning', 'app', 'gallery.assets_export_cancelled', '已取消导出画廊索引', {
            source: 'GalleryPage.exportMatchingAssets',
            recoverable: true,
          }),
        ]);
    } catch (error) {
      log([
        createErrorLogEntry({
          error,
          category: 'app',
          scope: SCOPE,
          event: 'gallery.assets_export_failed',
          message: '导出画廊索引失败',
          source: 'GalleryPage.exportMatchingAssets',
        }),
      ]);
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
    else
      setPreview({
        list: shown,
        index: Math.max(
          0,
          shown.findIndex((item) => item.id === asset.id),
        ),
      });
  };
  const step = (delta: number) =>
    setPreview((current) =>
      current ? { ...current, index: (current.index + delta + current.list.length) % current.list.length } : current,
    );

  useEscape(preview !== null && removal === null, () => setPreview(null));
  useEscape(removal !== null, () => {
    if (!removal?.busy) setRemoval(null);
  });

  const providerLabel = (asset: AssetRecord) =>
    asset.providerId ? (providerNames[asset.providerId] ?? asset.providerId) : '本地';
  const filterActive = search !== '' || category !== 'all' || toolId !== 'all';

  return (
    <div className="gallery-page">
      <GalleryCategoryBar
        category={category}
        setCategory={setCategory}
        counts={counts}
        scanning={scanning}
        relocating={relocating}
        nothingVisible={visible.length === 0}
        onScan={() => void scanMissing()}
        onRelocateBatch={() => void relocateBatch()}
      />

      <GalleryFilterBar
        searchInput={searchInput}
        setSearchInput={setSearchInput}
        toolId={toolId}
        setToolId={setToolId}
        toolChoices={toolChoices}
        days={days}
        setDays={setDays}
        dayChoices={dayChoices}
        sort={sort}
        setSort={setSort}
        pageEmpty={shown.length === 0}
        pageAllSelected={pageAllSelected}
        togglePage={togglePage}
        exporting={exporting}
        onExport={() => void exportMatching()}
        selectedCount={selected.size}
        onRemoveSelected={() => openRemoval(selectedAssets, true)}
      />

      <section className="panel">
        {visible.length === 0 && shown.length === 0 && !filterActive ? (
          <p className="empty-state">画廊为空。完成最终图片/视频任务或导出可复用产物后，会自动出现在这里。</p>
        ) : shown.length === 0 ? (
          <p className="empty-state">
            没有符合筛选条件的画廊产物。{days > 0 ? `最多显示最近 ${days} 天内的可复用资产。` : ''}
          </p>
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
        {total > GALLERY_PAGE_SIZE && (
          <Pagination
            page={page}
            pages={pages}
            total={total}
            pageSize={GALLERY_PAGE_SIZE}
            onChange={(next) => void goToPage(next)}
          />
        )}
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
