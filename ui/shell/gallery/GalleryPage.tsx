// The gallery page: the reusable assets the tools made, paged from the database, filtered, previewed,
// checked for missing files, relocated, removed and exported.
import { useCallback, useMemo, useState } from 'react';
import type { RuntimeRecordFilters, RuntimeRecordPayload } from '../../core/bridge';
import type { LogEntry } from '../../core/logEntries';
import { Pagination } from '../Pagination';
import { sortAssets, type AssetRecord, type AssetSort } from '../../runtime/records';
import { readRecords } from '../../runtime/recordsByKind';
import {
  GALLERY_DAY_CHOICES,
  GALLERY_PAGE_SIZE,
  createdAfterFor,
  filterGalleryAssets,
  galleryCounts,
  galleryToolChoices,
  isGalleryVisible,
  replaceAssets,
  type GalleryCategory,
} from '../../runtime/gallery/galleryModel';
import '../../runtime/gallery/gallery.css';
import { usePagedRecords, type PagedRecordsLogText } from '../records/usePagedRecords';
import { useSearchInput } from '../records/useSearchInput';
import { GalleryCard } from './GalleryCard';
import { GalleryCategoryBar, GalleryFilterBar } from './GalleryFilterBar';
import { GALLERY_SCOPE as SCOPE } from './galleryLog';
import { PreviewDialog } from './PreviewDialog';
import { RemovalDialog, type RemoveDialog } from './RemovalDialog';
import { removeGalleryAssets } from './removeGalleryAssets';
import { useEscape } from './useEscape';
import { useGalleryExport } from './useGalleryExport';
import { useGalleryFiles } from './useGalleryFiles';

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

  const { scanning, relocating, openFile, relocate, relocateBatch, scanMissing } = useGalleryFiles({
    visible,
    missing,
    setMissing,
    applyChanged,
    log,
  });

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

  const { exporting, exportMatching } = useGalleryExport({
    queryAllMatching,
    visible,
    filtered,
    matchCount,
    searchInput,
    category,
    toolId,
    days,
    createdAfter,
    sort,
    log,
  });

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
