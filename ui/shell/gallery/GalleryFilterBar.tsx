// The gallery's two toolbars: the categories with the path checks, and the search, filters, order and the
// actions on the page, the selection and every matching asset.
import type { AssetSort } from '../../runtime/records';
import type { GalleryCategory, galleryCounts } from '../../runtime/gallery/galleryModel';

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

function dayLabel(days: number): string {
  return days > 0 ? `最近 ${days} 天` : '全部时间';
}

interface GalleryCategoryBarProps {
  category: GalleryCategory;
  setCategory: (category: GalleryCategory) => void;
  counts: ReturnType<typeof galleryCounts>;
  scanning: boolean;
  relocating: boolean;
  nothingVisible: boolean;
  onScan: () => void;
  onRelocateBatch: () => void;
}

export function GalleryCategoryBar(props: GalleryCategoryBarProps) {
  const { category, setCategory, counts, scanning, relocating, nothingVisible, onScan, onRelocateBatch } = props;
  return (
    <section className="toolbar gallery-categories" aria-label="画廊分类">
      <div className="segmented">
        {CATEGORIES.map(([value, label]) => (
          <button
            key={value}
            type="button"
            className={category === value ? 'active' : ''}
            aria-pressed={category === value}
            onClick={() => setCategory(value)}
          >
            {label} {counts[value]}
          </button>
        ))}
      </div>
      <span
        className={`toolbar-note${counts.pathWarnings > 0 ? ' gallery-warning' : ''}`}
        data-testid="gallery-path-warnings"
      >
        临时/缺失路径 {counts.pathWarnings}
      </span>
      <button type="button" disabled={scanning || nothingVisible} onClick={onScan}>
        {scanning ? '检测中' : '检测缺失'}
      </button>
      <button type="button" disabled={relocating || counts.pathWarnings === 0} onClick={onRelocateBatch}>
        {relocating ? '定位中' : '批量定位'}
      </button>
    </section>
  );
}

interface GalleryFilterBarProps {
  searchInput: string;
  setSearchInput: (text: string) => void;
  toolId: string;
  setToolId: (toolId: string) => void;
  toolChoices: ReadonlyArray<{ id: string; name: string }>;
  days: number;
  setDays: (days: number) => void;
  dayChoices: readonly number[];
  sort: AssetSort;
  setSort: (sort: AssetSort) => void;
  pageEmpty: boolean;
  pageAllSelected: boolean;
  togglePage: () => void;
  exporting: boolean;
  onExport: () => void;
  selectedCount: number;
  onRemoveSelected: () => void;
}

export function GalleryFilterBar(props: GalleryFilterBarProps) {
  const { searchInput, setSearchInput, toolId, setToolId, toolChoices, days, setDays, dayChoices, sort, setSort } =
    props;
  const { pageEmpty, pageAllSelected, togglePage, exporting, onExport, selectedCount, onRemoveSelected } = props;
  return (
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
      <button type="button" disabled={pageEmpty} onClick={togglePage}>
        {pageAllSelected ? '取消本页' : '选择本页'}
      </button>
      <button type="button" disabled={exporting} onClick={onExport}>
        {exporting ? '导出中' : '导出匹配'}
      </button>
      <button type="button" className="danger" disabled={selectedCount === 0} onClick={onRemoveSelected}>
        批量移除 {selectedCount}
      </button>
    </section>
  );
}
