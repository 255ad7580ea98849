// The task history page: the summary, the toolbar, the paged list of task records and their export.
import { useCallback, useMemo, useState } from 'react';
import type { RuntimeRecordFilters, RuntimeRecordPayload } from '../core/bridge';
import { fileTimestamp, exportJsonWithDialog } from './jsonExport';
import { createErrorLogEntry, normalizeLogEntry, shortenPath, type LogEntry } from '../core/logEntries';
import { isRealPath, sortTasks, type TaskRecord, type TaskSort } from '../runtime/records';
import { readRecords } from '../runtime/recordsByKind';
import { showNotice } from './notices';
import { Pagination } from './Pagination';
import { usePagedRecords, type PagedRecordsLogText } from './records/usePagedRecords';
import { useSearchInput } from './records/useSearchInput';
import { taskNoticeFor } from './taskNotices';
import { TASKS_PAGE_SIZE, filterTasks, type TaskStatusFilter } from './taskDetails';
import { TASKS_SCOPE as SCOPE, taskInfo as info } from './taskLog';
import { SummaryCard, TaskCard } from './TaskCard';
import { TasksToolbar } from './TasksToolbar';
import { useTaskFiles } from './useTaskFiles';

export interface TaskLoadMoreFilters extends RuntimeRecordFilters {
  query?: string;
  status?: string;
  sort?: string;
}

export interface TasksPageProps {
  tasks: TaskRecord[];
  hasMore: boolean;
  loadingMore: boolean;
  onLoadMore: (filters: TaskLoadMoreFilters) => Promise<void>;
  updateTask: (id: string, patch: Partial<TaskRecord>) => void;
  log: (entries: LogEntry[]) => void;
}

const PAGE_LOG_TEXT: PagedRecordsLogText = {
  scope: SCOPE,
  pageSlowMessage: '任务记录分页查询耗时偏高',
  pageSource: 'TasksPage.queryRuntimeRecords',
  pageFailedEvent: 'task.page_query_failed',
  pageFailedMessage: '任务记录分页查询失败，已回退到本地已加载记录',
  countSlowMessage: '任务记录计数查询耗时偏高',
  countSource: 'TasksPage.countRuntimeRecords',
};

const tasksFromRecords = (records: RuntimeRecordPayload[]) => readRecords('task', records);

export function TasksPage({ tasks, hasMore, loadingMore, onLoadMore, updateTask, log: writeLog }: TasksPageProps) {
  // Everything the page logs goes to the shell's log; outcomes of the user's own actions also show as a notice.
  const log = useCallback(
    (entries: LogEntry[]) => {
      writeLog(entries);
      for (const entry of entries) {
        const notice = taskNoticeFor(entry);
        if (notice) showNotice(notice.text, notice.tone);
      }
    },
    [writeLog],
  );
  const [searchInput, setSearchInput, search] = useSearchInput();
  const [status, setStatus] = useState<TaskStatusFilter>('all');
  const [sort, setSort] = useState<TaskSort>('newest');
  const [exporting, setExporting] = useState(false);

  const filtered = useMemo(() => sortTasks(filterTasks(tasks, status, search), sort), [tasks, status, search, sort]);

  const queryFilters = useMemo(() => ({ query: search, status }), [search, status]);
  const { page, pages, total, matchCount, shown, pageLoading, setDatabasePage, goToPage, queryAllMatching } =
    usePagedRecords({
      kind: 'task',
      filters: queryFilters,
      sort,
      pageSize: TASKS_PAGE_SIZE,
      matching: filtered,
      held: tasks,
      fromRecords: tasksFromRecords,
      sortRecords: sortTasks,
      onLoadMore,
      log,
      logText: PAGE_LOG_TEXT,
      keepCountWhileCounting: true,
    });

  const filterActive = search !== '' || status !== 'all';
  const showLoadMore =
    hasMore || (matchCount !== null && matchCount > filtered.length) || (filterActive && matchCount === null);

  const running = tasks.filter((task) => task.status === 'running').length;
  const queued = tasks.filter((task) => task.status === 'queued').length;
  const succeeded = tasks.filter((task) => task.status === 'succeeded').length;
  const failed = tasks.filter((task) => task.status === 'failed').length;
  const outputs = tasks.reduce(
    (sum, task) => sum + (Array.isArray(task.outputAssetIds) ? task.outputAssetIds.length : 0),
    0,
  );

  const { missing, scanning, openFile, relocate, scanMissing } = useTaskFiles({
    tasks,
    updateTask,
    setDatabasePage,
    log,
  });

  const exportMatching = async () => {
    setExporting(true);
    try {
      const exported = await queryAllMatching();
      const counts = {
        totalTaskCount: tasks.length,
        filteredTaskCount: filtered.length,
        databaseMatchCount: matchCount,
        exportedTaskCount: exported.length,
      };
      const path = await exportJsonWithDialog(
        {
          exportedAt: new Date().toISOString(),
          exportScope: 'all_matching',
          filters: { query: searchInput.trim(), status, sort },
          ...counts,
          tasks: exported,
        },
        { defaultFilename: `merx-tasks-all-${fileTimestamp()}.json`, description: 'MERX task records' },
      );
      if (path) {
        log([
          info('tasks.exported', '已导出全部匹配任务记录', {
            source: 'TasksPage.exportMatchingTasks',
            metadata: { filePath: shortenPath(path), ...counts },
          }),
        ]);
      } else {
        log([
          normalizeLogEntry({
            level: 'warning',
            category: 'app',
            event: 'tasks.export_cancelled',
            scope: SCOPE,
            message: '已取消导出任务记录',
            source: 'TasksPage.exportMatchingTasks',
            recoverable: true,
          }),
        ]);
      }
    } catch (error) {
      log([
        createErrorLogEntry({
          error,
          category: 'app',
          scope: SCOPE,
          event: 'tasks.export_failed',
          message: '导出任务记录失败',
          source: 'TasksPage.exportMatchingTasks',
        }),
      ]);
    } finally {
      setExporting(false);
    }
  };

  const loadMore = () => onLoadMore({ offset: filtered.length, query: search, status, sort });

  return (
    <div className="tasks-page">
      <section className="summary-grid">
        <SummaryCard tone="running" label="运行中" value={running} detail={`排队 ${queued}`} />
        <SummaryCard tone="succeeded" label="已完成" value={succeeded} detail={`产物 ${outputs}`} />
        <SummaryCard tone="failed" label="失败任务" value={failed} detail={failed > 0 ? '需要查看日志' : '暂无异常'} />
        <SummaryCard tone="all" label="全部任务" value={tasks.length} detail="本机历史记录" />
      </section>

      <TasksToolbar
        searchInput={searchInput}
        onSearchInputChange={setSearchInput}
        sort={sort}
        onSortChange={setSort}
        status={status}
        onStatusChange={setStatus}
        missingCount={missing.size}
        scanning={scanning}
        onScan={() => void scanMissing()}
        exporting={exporting}
        onExport={() => void exportMatching()}
      />

      <section className="panel">
        <header className="panel-header">
          <div>
            <h2>任务历史</h2>
            <p>展示任务结果和运行状态；详细错误请到系统日志按 Task ID 或工具名定位。</p>
          </div>
          <span className="panel-counter" data-testid="tasks-counter">
            {pageLoading
              ? '分页读取中'
              : `${filtered.length} 已加载${matchCount !== null ? ` / ${matchCount} 匹配` : ` / ${tasks.length}`}`}
          </span>
        </header>

        {tasks.length === 0 && shown.length === 0 ? (
          <p className="empty-state">还没有任务，去工具箱提交一次批量生成。</p>
        ) : shown.length === 0 ? (
          <p className="empty-state">没有符合筛选条件的任务。</p>
        ) : (
          <ul className="task-list">
            {shown.map((task) => (
              <TaskCard
                key={task.id}
                task={task}
                missing={missing.has(task.id)}
                onOpenFile={() =>
                  void (isRealPath(task.filePath) && !missing.has(task.id) ? openFile(task) : relocate(task))
                }
              />
            ))}
          </ul>
        )}

        {showLoadMore && (
          <button type="button" className="load-more" disabled={loadingMore} onClick={() => void loadMore()}>
            {loadingMore ? '加载中' : '加载更多任务'}
          </button>
        )}

        {total > TASKS_PAGE_SIZE && (
          <Pagination
            page={page}
            pages={pages}
            total={total}
            pageSize={TASKS_PAGE_SIZE}
            onChange={(next) => void goToPage(next)}
          />
        )}
      </section>
    </div>
  );
}
