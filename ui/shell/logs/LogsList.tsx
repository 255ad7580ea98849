// The event stream: how many logs show, one row per entry of the page, loading more, and the pages.
import { localTime } from '../../core/localTime';
import { Pagination } from '../Pagination';
import { levelLabel, LOGS_PAGE_SIZE } from './logsModel';
import type { LogsView } from './useLogsView';

interface LogsListProps {
  view: LogsView;
  loadingMore: boolean;
}

export function LogsList({ view, loadingMore }: LogsListProps) {
  const { shown, pageLoading, matchCount, held, selected, showLoadMore, total, page, pages } = view;
  return (
    <section className="panel">
      <header className="panel-header">
        <div>
          <h2>事件流</h2>
          <p data-testid="logs-counter">
            当前显示 {shown.length} 条日志
            {pageLoading
              ? '，分页读取中。'
              : matchCount !== null
                ? `，本地匹配 ${matchCount} 条。`
                : `，已加载总数 ${held.length} 条。`}
          </p>
        </div>
      </header>
      {shown.length === 0 ? (
        !pageLoading && <p className="empty-state">没有符合筛选条件的日志。</p>
      ) : (
        <ul className="logs-list">
          {shown.map((entry) => (
            <li key={entry.id}>
              <button
                type="button"
                className={`logs-row level-${entry.level}${entry.id === selected ? ' selected' : ''}`}
                data-log-id={entry.id}
                aria-current={entry.id === selected ? 'true' : undefined}
                onClick={() => view.open(entry)}
              >
                <span className={`status-badge logs-level level-${entry.level}`}>{levelLabel(entry.level)}</span>
                <span className="logs-scope">{entry.scope}</span>
                <span className="logs-message">{entry.message}</span>
                <code className="logs-event">{entry.event}</code>
                <time className="logs-time">{localTime(entry.createdAt)}</time>
              </button>
            </li>
          ))}
        </ul>
      )}
      {showLoadMore && (
        <button type="button" className="load-more" disabled={loadingMore} onClick={() => void view.loadMore()}>
          {loadingMore ? '加载中' : '加载更多日志'}
        </button>
      )}
      {total > LOGS_PAGE_SIZE && (
        <Pagination
          page={page}
          pages={pages}
          total={total}
          pageSize={LOGS_PAGE_SIZE}
          onChange={(next) => void view.goToPage(next)}
        />
      )}
    </section>
  );
}
