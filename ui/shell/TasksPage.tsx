import { useCallback, useMemo, useState } from 'react';
import {
  localFileExists,
  revealPath,
  selectLocalFile,
  type RuntimeRecordFilters,
  type RuntimeRecordPayload,
} from '../core/bridge';
import { fileTimestamp, exportJsonWithDialog } from './jsonExport';
import { createErrorLogEntry, normalizeLogEntry, shortenPath, type LogEntry } from '../core/logEntries';
import { isRealPath, sortTasks, type TaskRecord, type TaskSort } from '../runtime/records';
import { readRecords } from '../runtime/recordsByKind';
import { Icon } from './Icon';
import { showNotice } from './notices';
import { Pagination } from './Pagination';
import { usePagedRecords, type PagedRecordsLogText } from './records/usePagedRecords';
import { useSearchInput } from './records/useSearchInput';
import { taskNoticeFor } from './taskNotices';
import {
  TASKS_PAGE_SIZE,
  TASK_STATUS_LABELS,
  filterTasks,
  formatDuration,
  taskCost,
  taskFailure,
  taskProviderTaskId,
  taskRatio,
  taskResolution,
  type TaskStatusFilter,
} from './taskDetails';
import { localTime } from '../core/localTime';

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

const SCOPE = '任务记录';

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

function info(event: string, message: string, extra: Partial<LogEntry> = {}): LogEntry {
  return normalizeLogEntry({ level: 'info', category: 'app', event, scope: SCOPE, message, ...extra });
}

const SEARCH_ICON: readonly string[] = [
  'M9 15.25a6.25 6.25 0 1 0 0-12.5 6.25 6.25 0 0 0 0 12.5Z',
  'm13.5 13.5 3.75 3.75',
];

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
  const [missing, setMissing] = useState<ReadonlySet<string>>(new Set());
  const [scanning, setScanning] = useState(false);
  const [exporting, setExporting] = useState(false);

  const filtered = useMemo(() => sortTasks(filterTasks(tasks, status, search), sort), [tasks, status, search, sort]);

  // Missing marks of tasks no longer held are dropped.
  const [markedTasks, setMarkedTasks] = useState(tasks);
  if (markedTasks !== tasks) {
    setMarkedTasks(tasks);
    setMissing((current) => {
      const held = new Set(tasks.map((task) => task.id));
      const kept = [...current].filter((id) => held.has(id));
      return kept.length === current.size ? current : new Set(kept);
    });
  }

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

  const markMissing = (id: string, isMissing: boolean) =>
    setMissing((current) => {
      if (current.has(id) === isMissing) return current;
      const next = new Set(current);
      if (isMissing) next.add(id);
      else next.delete(id);
      return next;
    });

  const openFile = async (task: TaskRecord) => {
    const meta = { taskId: task.id, category: 'storage' as const };
    if (!isRealPath(task.filePath)) {
      markMissing(task.id, true);
      log([
        normalizeLogEntry({
          level: 'warning',
          event: 'task.file_path_missing',
          scope: SCOPE,
          message: '任务记录没有可打开的本地文件路径',
          recoverable: true,
          ...meta,
        }),
      ]);
      return;
    }
    let exists: boolean;
    try {
      exists = await localFileExists(task.filePath);
    } catch (error) {
      log([
        createErrorLogEntry({
          error,
          category: 'storage',
          scope: SCOPE,
          event: 'task.file_check_failed',
          message: '检测任务文件是否存在失败',
          source: 'TasksPage.openTaskFile',
        }),
      ]);
      return;
    }
    if (!exists) {
      markMissing(task.id, true);
      log([
        normalizeLogEntry({
          level: 'warning',
          event: 'task.file_missing',
          scope: SCOPE,
          message: '任务文件不存在，需要重新定位',
          recoverable: true,
          ...meta,
        }),
      ]);
      return;
    }
    try {
      if (await revealPath(task.filePath)) {
        log([info('task.file_revealed', '已打开任务文件位置', meta)]);
      } else {
        markMissing(task.id, true);
        log([
          normalizeLogEntry({
            level: 'warning',
            event: 'task.file_reveal_failed',
            scope: SCOPE,
            message: '无法打开任务文件位置',
            recoverable: true,
            ...meta,
          }),
        ]);
      }
    } catch (error) {
      log([
        createErrorLogEntry({
          error,
          category: 'storage',
          scope: SCOPE,
          event: 'task.file_reveal_failed',
          message: '打开任务文件位置失败',
          source: 'TasksPage.openTaskFile',
        }),
      ]);
    }
  };

  const relocate = async (task: TaskRecord) => {
    try {
      const chosen = await selectLocalFile();
      if (!chosen) return;
      const patch: Partial<TaskRecord> = {
        filePath: chosen,
        metadata: { ...task.metadata, previousFilePath: task.filePath, relocatedAt: new Date().toISOString() },
      };
      updateTask(task.id, patch);
      setDatabasePage(
        (current) => current?.map((item) => (item.id === task.id ? { ...item, ...patch } : item)) ?? current,
      );
      markMissing(task.id, false);
      log([info('task.file_relocated', '任务记录已重新定位本地文件', { taskId: task.id, category: 'storage' })]);
    } catch (error) {
      log([
        createErrorLogEntry({
          error,
          category: 'storage',
          scope: SCOPE,
          event: 'task.file_relocate_failed',
          message: '任务记录重新定位文件失败',
          source: 'TasksPage.relocateTaskFile',
        }),
      ]);
    }
  };

  const scanMissing = async () => {
    setScanning(true);
    try {
      const found = new Set<string>();
      let checked = 0;
      for (const task of tasks) {
        if (!isRealPath(task.filePath)) continue;
        checked += 1;
        if (!(await localFileExists(task.filePath))) found.add(task.id);
      }
      setMissing(found);
      log([
        found.size > 0
          ? normalizeLogEntry({
              level: 'warning',
              category: 'storage',
              event: 'task.file_integrity_scanned',
              scope: SCOPE,
              message: '任务文件完整性检测发现缺失文件',
              recoverable: true,
              metadata: { checked, missing: found.size },
            })
          : normalizeLogEntry({
              level: 'info',
              category: 'storage',
              event: 'task.file_integrity_scanned',
              scope: SCOPE,
              message: '任务文件完整性检测通过',
              metadata: { checked, missing: 0 },
            }),
      ]);
    } catch (error) {
      log([
        createErrorLogEntry({
          error,
          category: 'storage',
          scope: SCOPE,
          event: 'task.file_integrity_scan_failed',
          message: '任务文件完整性检测失败',
          source: 'TasksPage.scanMissingFiles',
        }),
      ]);
    } finally {
      setScanning(false);
    }
  };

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
              onChange={(event) => setSearchInput(event.target.value)}
              onKeyDown={(event) => {
                // Escape empties the search, as in the desktop's own search fields.
                if (event.key === 'Escape' && searchInput !== '') {
                  event.preventDefault();
                  setSearchInput('');
                }
              }}
            />
          </label>
          <select value={sort} onChange={(event) => setSort(event.target.value as TaskSort)} aria-label="排序">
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
                onClick={() => setStatus(value)}
              >
                {label}
              </button>
            ))}
          </div>
          <div className="toolbar-actions">
            <span className={`toolbar-note${missing.size > 0 ? ' warn' : ''}`}>缺失文件 {missing.size}</span>
            <button type="button" disabled={scanning} onClick={() => void scanMissing()}>
              {scanning ? '检测中' : '检测缺失'}
            </button>
            <button type="button" disabled={exporting} onClick={() => void exportMatching()}>
              {exporting ? '导出中' : '导出匹配'}
            </button>
          </div>
        </div>
      </section>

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

function SummaryCard({
  tone,
  label,
  value,
  detail,
}: {
  tone: 'running' | 'succeeded' | 'failed' | 'all';
  label: string;
  value: number;
  detail: string;
}) {
  return (
    <div className="summary-card" data-tone={tone} data-alert={value > 0 ? 'true' : 'false'}>
      <span className="summary-label">{label}</span>
      <strong className="summary-value">{value}</strong>
      <span className="summary-detail">{detail}</span>
    </div>
  );
}

function TaskCard({ task, missing, onOpenFile }: { task: TaskRecord; missing: boolean; onOpenFile: () => void }) {
  const failure = taskFailure(task);
  const providerTask = taskProviderTaskId(task);
  const spec = [taskRatio(task), taskResolution(task)].filter(Boolean).join(' / ');
  const cost = taskCost(task);
  const outputs = Array.isArray(task.outputAssetIds) ? task.outputAssetIds.length : 0;
  const realPath = isRealPath(task.filePath);
  const fileLabel = missing
    ? '文件缺失'
    : realPath
      ? '本地文件'
      : task.filePath?.startsWith('browser-session:')
        ? '临时路径'
        : null;
  const duration =
    typeof task.durationMs === 'number' && Number.isFinite(task.durationMs)
      ? formatDuration(task.durationMs)
      : task.status === 'running'
        ? '运行中'
        : '未记录';
  const progress = Math.round(Math.min(100, Math.max(0, Number(task.progress) || 0)));
  const tags: string[] = [
    `工具：${task.toolName}`,
    `接口：${task.providerId || '本地'}`,
    `平台：${task.platformId}`,
    `模型：${task.modelName || task.providerId || '未记录模型'}`,
  ];
  if (providerTask) tags.push(`API 任务：${providerTask}`);
  if (spec) tags.push(`规格：${spec}`);
  if (cost !== undefined) tags.push(`成本：${cost}`);
  tags.push(`生成：${localTime(task.createdAt)}`);
  tags.push(`结果：${outputs > 0 ? `${outputs} 个产物` : task.filePath ? '本地文件' : '暂无产物'}`);
  tags.push(`耗时：${duration}`);

  return (
    <li className="task-card" data-task-id={task.id} data-status={task.status}>
      <div className="task-main">
        <div className="task-title-row">
          <h3>{task.productName || task.inputSummary || task.toolName}</h3>
          {fileLabel && <span className={`file-label${missing ? ' missing' : ''}`}>{fileLabel}</span>}
        </div>
        <p className="task-summary">{task.inputSummary}</p>
        <div className="tag-row">
          {tags.map((tag) => (
            <span key={tag} className="tag">
              {tag}
            </span>
          ))}
        </div>
        {failure && (
          <div className="task-failure">
            <span className="tag danger">
              失败原因：{failure.summary} · {failure.retryable ? '可重试' : '需处理'}
            </span>
            <span className="tag">建议：{failure.suggestion}</span>
          </div>
        )}
      </div>
      <aside className="task-side">
        <span className={`status-badge status-${task.status}`}>{TASK_STATUS_LABELS[task.status] ?? task.status}</span>
        <span className="task-time">{localTime(task.createdAt)}</span>
        <span className="task-progress-text">{progress}%</span>
        <div className={`progress-bar progress-${task.status}`} aria-hidden="true">
          <div style={{ width: `${progress}%` }} />
        </div>
        {task.filePath && (
          <button type="button" className="task-file-button" onClick={onOpenFile}>
            {realPath && !missing ? (
              '打开文件位置'
            ) : (
              // Two unbreakable halves: the button may wrap at the comma, never inside a word.
              <>
                <span>文件缺失或临时路径，</span>
                <span>重新定位</span>
              </>
            )}
          </button>
        )}
      </aside>
    </li>
  );
}
