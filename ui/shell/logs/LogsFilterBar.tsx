// The logs page's toolbar: the retention in days, the search, the level and module filters and the debug switch.
import type { LogsActions } from './useLogsActions';
import type { LogsView } from './useLogsView';
import { categoryLabel, levelLabel, LOG_LEVELS } from './logsModel';

interface LogsFilterBarProps {
  view: LogsView;
  actions: LogsActions;
  enableDebugLogs: boolean;
  onDebugLogsChange: (enabled: boolean) => void;
}

export function LogsFilterBar({ view, actions, enableDebugLogs, onDebugLogsChange }: LogsFilterBarProps) {
  const { searchInput, setSearchInput, level, setLevel, category, setCategory, categories } = view;
  return (
    <section className="toolbar logs-toolbar">
      <label className="logs-choice">
        保留天数
        <input
          type="number"
          min={1}
          max={7}
          value={actions.retentionField}
          onChange={(event) => actions.changeRetention(event.target.value)}
          onBlur={actions.resetRetentionField}
          aria-label="保留天数"
        />
      </label>
      <input
        className="search-input"
        type="search"
        data-page-search
        value={searchInput}
        placeholder="搜索范围、事件码、任务 ID、供应商、错误详情..."
        aria-label="搜索系统日志"
        onChange={(event) => setSearchInput(event.target.value)}
      />
      <select value={level} onChange={(event) => setLevel(event.target.value)} aria-label="级别">
        <option value="all">全部级别</option>
        {LOG_LEVELS.map((value) => (
          <option key={value} value={value}>
            {levelLabel(value)}
          </option>
        ))}
      </select>
      <select value={category} onChange={(event) => setCategory(event.target.value)} aria-label="模块">
        <option value="all">全部模块</option>
        {categories.map((value) => (
          <option key={value} value={value}>
            {categoryLabel(value)}
          </option>
        ))}
      </select>
      <label className="logs-choice">
        <input
          type="checkbox"
          checked={enableDebugLogs}
          onChange={(event) => onDebugLogsChange(event.target.checked)}
        />
        调试
      </label>
    </section>
  );
}
