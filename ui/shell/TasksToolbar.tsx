// The task page's toolbar: the search field, the sort, the status filter and the file check and export buttons.
import type { TaskSort } from '../runtime/records';
import { Icon } from './Icon';
import type { TaskStatusFilter } from './taskDetails';

const STATUS_FILTERS: ReadonlyArray<[TaskStatusFilter, string]> = [
  ['all', '全部'],
  ['running', '运行中'],
  ['queued', '排队'],
  ['succeeded', '成功'],
  ['failed', '失败'],
];

const SORTS: ReadonlyArray<[TaskSort, string]> = [
  ['newest', '最新优先'],
  ['oldest', '最早优先'],
  ['progress', '进度优先'],
];
const SEARCH_ICON: readonly string[] = [
  'M9 15.25a6.25 6.25 0 1 0 0-12.5 6.25 6.25 0 0 0 0 12.5Z',
  'm13.5 13.5 3.75 3.75',
];
export interface TasksToolbarProps {
  searchInput: string;
  onSearchInputChange: (value: string) => void;
  sort: TaskSort;
  onSortChange: (sort: TaskSort) => void;
  status: TaskStatusFilter;
  onStatusChange: (status: TaskStatusFilter) => void;
  missingCount: number;
  scanning: boolean;
  onScan: () => void;
  exporting: boolean;
  onExport: () => void;
}

export function TasksToolbar({
  searchInput,
  onSearchInputChange,
  sort,
  onSortChange,
  status,
  onStatusChange,
  missingCount,
  scanning,
  onScan,
  exporting,
  onExport,
}: TasksToolbarProps) {
  return (
    <section className="toolbar tasks-toolbar" aria-label="任务筛选">
      <div className="toolbar-row">
        <label className="search-field">
          <Icon paths={SEARCH_ICON} size={18} className="search-icon" />
          <input
            className="search-input"
            type="search"
            value={searchInput}
            placeholder="搜索工具、商品、模型、Provider、Request ID、错误摘要"
            aria-label="搜索任务"
            data-page-search=""
            onChange={(event) => onSearchInputChange(event.target.value)}
            onKeyDown={(event) => {
              // Escape empties the search, as in the desktop's own search fields.
              if (event.key === 'Escape' && searchInput !== '') {
                event.preventDefault();
                onSearchInputChange('');
              }
            }}
          />
        </label>
        <select value={sort} onChange={(event) => onSortChange(event.target.value as TaskSort)} aria-label="排序">
          {SORTS.map(([value, label]) => (
            <option key={value} value={value}>
              {label}
            </option>
          ))}
        </select>
      </div>
      <div className="toolbar-row">
        <div className="segmented" role="group" aria-label="任务状态">
          {STATUS_FILTERS.map(([value, label]) => (
            <button
              key={value}
              type="button"
              className={status === value ? 'active' : ''}
              aria-pressed={status === value}
              onClick={() => onStatusChange(value)}
            >
              {label}
            </button>
          ))}
        </div>
        <div className="toolbar-actions">
          <span className={`toolbar-note${missingCount > 0 ? ' warn' : ''}`}>缺失文件 {missingCount}</span>
          <button type="button" disabled={scanning} onClick={onScan}>
            {scanning ? '检测中' : '检测缺失'}
          </button>
          <button type="button" disabled={exporting} onClick={onExport}>
            {exporting ? '导出中' : '导出匹配'}
          </button>
        </div>
      </div>
    </section>
  );
}
