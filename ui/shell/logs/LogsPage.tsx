import { useCallback, useEffect, useEffectEvent, useMemo, useState } from 'react';
import { clearRuntimeRecords, countRuntimeRecords, createId, pruneRuntimeLogs, queryRuntimeRecords, type RuntimeRecordFilters } from '../../core/bridge';
import { exportJsonWithDialog, fileTimestamp } from '../jsonExport';
import { createErrorLogEntry, createSlowOperationLogEntry, normalizeLogEntry, normalizeStoredLogEntry, shortenPath, type LogEntry } from '../../core/logEntries';
import { localTime } from '../../core/localTime';
import { Pagination } from '../Pagination';
import { normalizeLogRetentionDays } from '../../runtime/preferences';
import { pageCount } from '../taskDetails';
import { useLatest } from '../useHeld';
import { sanitizeLogEntryForExport } from './exportSanitizer';
import {
  LOGS_PAGE_SIZE,
  LOG_LEVELS,
  categoriesOf,
  categoryLabel,
  detailBlock,
  detailItems,
  filterLogs,
  levelLabel,
  mergeFirstPage,
  pruneOptions,
  safeJson,
} from './logsModel';
import './logs.css';

export interface LogsPageProps {
  /** The logs the main window holds. */
  logs: LogEntry[];
  retentionDays: number;
  enableDebugLogs: boolean;
  patchPreferences: (patch: { logRetentionDays?: number; enableDebugLogs?: boolean }) => void;
  hasMore: boolean;
  loadingMore: boolean;
  onLoadMore: (filters: RuntimeRecordFilters) => Promise<void>;
  /** Empties the held list (nothing is deleted). */
  onHideLoaded: () => void;
  /** Replaces the held list after a prune or clear. */
  onReplaceLogs: (logs: LogEntry[], hasMore: boolean) => void;
  log: (entries: LogEntry[]) => void;
}

const SCOPE = '系统日志';
const SEARCH_DELAY_MS = 250;
const EXPORT_PAGE = 500;
const RELOAD_LIMIT = 250;

type Confirmation = { kind: 'prune' | 'clear'; text: string };

function pageEntry(level: LogEntry['level'], event: string, message: string, extra: Partial<LogEntry> = {}): LogEntry {
  return normalizeLogEntry({ level, category: 'storage', event, scope: SCOPE, message, ...extra });
}

export function LogsPage({ logs, retentionDays, enableDebugLogs, patchPreferences, hasMore, loadingMore, onLoadMore, onHideLoaded, onReplaceLogs, log }: LogsPageProps) {
  const [searchInput, setSearchInput] = useState('');
  const [search, setSearch] = useState('');
  const [level, setLevel] = useState('all');
  const [category, setCategory] = useState('all');
  const [page, setPage] = useState(1);
  const [refresh, setRefresh] = useState(0);
  const [databasePage, setDatabasePage] = useState<LogEntry[] | null>(null);
  const [selectedId, setSelectedId] = useState<string | null>(null);
  const [detail, setDetail] = useState<LogEntry | null>(null);
  const [exporting, setExporting] = useState<'view' | 'all' | null>(null);
  const [pruning, setPruning] = useState(false);
  const [clearing, setClearing] = useState(false);
  const [confirmation, setConfirmation] = useState<Confirmation | null>(null);
  const [retentionField, setRetentionField] = useState(String(retentionDays));
  const logRef = useLatest(log);

  // A retention changed elsewhere shows in the field.
  const [fieldRetention, setFieldRetention] = useState(retentionDays);
  if (fieldRetention !== retentionDays) {
    setFieldRetention(retentionDays);
    setRetentionField(String(retentionDays));
  }

  useEffect(() => {
    const timer = setTimeout(() => setSearch(searchInput.trim()), SEARCH_DELAY_MS);
    return () => clearTimeout(timer);
  }, [searchInput]);
  // A change of filter starts again at the first page.
  const filterKey = `${search}\n${level}\n${category}`;
  const [pagedFilterKey, setPagedFilterKey] = useState(filterKey);
  if (pagedFilterKey !== filterKey) {
    setPagedFilterKey(filterKey);
    setPage(1);
  }
  // A count belongs to its filters: until the new one answers, none is shown.
  const [counted, setCounted] = useState<{ filterKey: string; count: number | null } | null>(null);
  const matchCount = counted !== null && counted.filterKey === filterKey ? counted.count : null;

  // The shell's log sink normalises every entry it holds.
  const held = useMemo(() => [...logs].sort((a, b) => (a.createdAt < b.createdAt ? 1 : a.createdAt > b.createdAt ? -1 : 0)), [logs]);
  const filtered = useMemo(() => filterLogs(held, { level, category, search }), [held, level, category, search]);
  const categories = useMemo(() => categoriesOf(held), [held]);
  const levelCounts = useMemo(() => {
    const counts: Record<string, number> = { error: 0, warning: 0, info: 0, debug: 0 };
    for (const entry of held) counts[entry.level] = (counts[entry.level] ?? 0) + 1;
    return counts;
  }, [held]);

  // Held logs change with every new entry (a slow query adds one itself); the queries follow only the filters,
  // the page and the refresh counter, and page 1 merges the live held list in.
  // The page query goes first: the host answers one command at a time, and the rows matter more than the count.
  // The page is loading until the read for the current page, filters and refresh has settled.
  const pageRequest = useMemo(() => ({ page, search, level, category, refresh }), [page, search, level, category, refresh]);
  const [settledRequest, setSettledRequest] = useState<typeof pageRequest | null>(null);
  const pageLoading = settledRequest !== pageRequest;
  useEffect(() => {
    let cancelled = false;
    const started = performance.now();
    const { page, search, level, category } = pageRequest;
    queryRuntimeRecords('log', { offset: (page - 1) * LOGS_PAGE_SIZE, limit: LOGS_PAGE_SIZE, query: search, level, category, sort: 'newest' })
      .then((records) => {
        if (cancelled) return;
        setDatabasePage(records.map(normalizeStoredLogEntry));
        const slow = createSlowOperationLogEntry({ durationMs: performance.now() - started, category: 'storage', scope: SCOPE, event: 'runtime.records_page_query_slow', message: '系统日志分页查询耗时偏高', source: 'LogsPage.queryRuntimeRecords', metadata: { page, query: search, level, category } });
        if (slow) logRef.current([slow]);
      })
      .catch((error: unknown) => {
        if (cancelled) return;
        setDatabasePage(null);
        logRef.current([createErrorLogEntry({ error, category: 'storage', scope: SCOPE, event: 'logs.page_query_failed', message: '系统日志分页查询失败，已回退到已加载记录', source: 'LogsPage.queryRuntimeRecords' })]);
      })
      .finally(() => {
        if (!cancelled) setSettledRequest(pageRequest);
      });
    return () => {
      cancelled = true;
    };
  }, [pageRequest, logRef]);

  useEffect(() => {
    let cancelled = false;
    const started = performance.now();
    countRuntimeRecords('log', { query: search, level, category })
      .then((count) => {
        if (cancelled) return;
        setCounted({ filterKey: `${search}\n${level}\n${category}`, count: Number.isFinite(count) ? count : null });
        const slow = createSlowOperationLogEntry({ durationMs: performance.now() - started, category: 'storage', scope: SCOPE, event: 'runtime.records_count_slow', message: '系统日志计数查询耗时偏高', source: 'LogsPage.countRuntimeRecords', metadata: { query: search, level, category } });
        if (slow) logRef.current([slow]);
      })
      .catch((error: unknown) => {
        if (cancelled) return;
        setCounted({ filterKey: `${search}\n${level}\n${category}`, count: null });
        logRef.current([createErrorLogEntry({ error, category: 'storage', scope: SCOPE, event: 'runtime.records_count_failed', message: '本地记录计数查询失败', source: 'LogsPage.countRuntimeRecords' })]);
      });
    return () => {
      cancelled = true;
    };
  }, [search, level, category, refresh, logRef]);

  const total = Math.max(matchCount ?? filtered.length, filtered.length);
  const pages = pageCount(total, LOGS_PAGE_SIZE);
  const shown = useMemo(() => {
    if (databasePage === null) return filtered.slice((page - 1) * LOGS_PAGE_SIZE, page * LOGS_PAGE_SIZE);
    return page === 1 ? mergeFirstPage(filtered, databasePage) : databasePage;
  }, [databasePage, filtered, page]);
  const selected = selectedId ?? shown[0]?.id ?? null;

  const goToPage = useCallback(
    async (target: number) => {
      const next = Math.min(Math.max(1, target), pages);
      const firstIndex = (next - 1) * LOGS_PAGE_SIZE;
      if (firstIndex >= filtered.length && (matchCount === null || firstIndex < matchCount)) {
        await onLoadMore({ offset: firstIndex, limit: LOGS_PAGE_SIZE, query: search, level, category, sort: 'newest' });
      }
      setPage(next);
    },
    [category, filtered.length, level, matchCount, onLoadMore, pages, search],
  );

  const filterActive = search !== '' || level !== 'all' || category !== 'all';
  const showLoadMore = hasMore || (matchCount !== null && matchCount > filtered.length) || (filterActive && matchCount === null);
  const loadMore = () => onLoadMore({ offset: filtered.length, limit: LOGS_PAGE_SIZE, query: searchInput.trim(), level, category, sort: 'newest' });

  // ---------------------------------------------------------------------------------------------------

  const changeRetention = (text: string) => {
    setRetentionField(text);
    if (text.trim() === '') return;
    const next = normalizeLogRetentionDays(text);
    patchPreferences({ logRetentionDays: next });
    setRetentionField(String(next));
  };

  const addTestError = () => {
    log([
      normalizeLogEntry({
        level: 'error',
        category: 'provider',
        scope: '诊断测试',
        event: 'diagnostics.test_error',
        message: '这是一条用于验证日志筛选、详情和导出的测试错误',
        detail: 'Provider 返回 401 Unauthorized；请检查 API Key、Base URL、模型名称和账户余额。',
        statusCode: 401,
        providerId: 'apimart',
        platformId: 'amazon',
        requestId: createId('req'),
        source: 'LogsPage.addTestError',
        recoverable: true,
        metadata: { endpoint: '/v1/images/generations', model: 'gpt-image-1', hint: '测试日志，不是真实 API 报错' },
      }),
    ]);
  };

  const copyDetail = async (entry: LogEntry) => {
    try {
      if (typeof navigator === 'undefined' || !navigator.clipboard || typeof navigator.clipboard.writeText !== 'function') {
        throw new Error('当前环境不支持剪贴板写入。');
      }
      await navigator.clipboard.writeText(safeJson(entry, 2));
      log([normalizeLogEntry({ level: 'info', category: 'app', scope: SCOPE, event: 'logs.copy_selected', message: '已复制选中的系统日志详情', source: 'LogsPage.copySelectedLog', metadata: { copiedId: entry.id, copiedEvent: entry.event, copiedLevel: entry.level } })]);
    } catch (error) {
      log([createErrorLogEntry({ error, category: 'app', scope: SCOPE, event: 'logs.copy_selected_failed', message: '复制系统日志详情失败', source: 'LogsPage.copySelectedLog' })]);
    }
  };

  const exportLogs = async (scope: 'view' | 'all') => {
    setExporting(scope);
    const query = searchInput.trim();
    try {
      let exported: LogEntry[];
      if (scope === 'view') {
        exported = shown;
      } else {
        exported = [];
        for (;;) {
          const batch = await queryRuntimeRecords('log', { offset: exported.length, limit: EXPORT_PAGE, query, level, category, sort: 'newest' });
          exported.push(...batch.map(normalizeStoredLogEntry));
          if (batch.length < EXPORT_PAGE || (matchCount !== null && exported.length >= matchCount)) break;
        }
      }
      const counts = { totalLogCount: held.length, filteredLogCount: shown.length, databaseMatchCount: matchCount, exportedLogCount: exported.length };
      const path = await exportJsonWithDialog(
        {
          exportedAt: new Date().toISOString(),
          exportScope: scope === 'all' ? 'all_matching' : 'loaded_view',
          filters: { query, level, category },
          ...counts,
          logs: exported.map(sanitizeLogEntryForExport),
        },
        { defaultFilename: `merx-logs-${scope}-${fileTimestamp()}.json`, description: 'MERX logs' },
      );
      if (path) {
        log([normalizeLogEntry({ level: 'info', category: 'app', scope: SCOPE, event: 'logs.exported', message: scope === 'all' ? '已导出全部匹配系统日志' : '已导出当前视图系统日志', source: 'LogsPage.exportLogs', metadata: { filePath: shortenPath(path), scope, ...counts } })]);
      } else {
        log([normalizeLogEntry({ level: 'warning', category: 'app', scope: SCOPE, event: 'logs.export_cancelled', message: '已取消导出系统日志', source: 'LogsPage.exportLogs', recoverable: true, metadata: { scope } })]);
      }
    } catch (error) {
      log([createErrorLogEntry({ error, category: 'app', scope: SCOPE, event: 'logs.export_failed', message: '导出系统日志失败', source: 'LogsPage.exportLogs', metadata: { scope } })]);
    } finally {
      setExporting(null);
    }
  };

  const reloadNewest = async (): Promise<{ logs: LogEntry[]; total: number }> => {
    const [records, count] = await Promise.all([queryRuntimeRecords('log', { offset: 0, limit: RELOAD_LIMIT, sort: 'newest' }), countRuntimeRecords('log', {})]);
    return { logs: records.map(normalizeStoredLogEntry), total: Number.isFinite(count) ? count : records.length };
  };

  const resetView = () => {
    setPage(1);
    setSelectedId(null);
    setDetail(null);
    setCounted(null);
    setDatabasePage(null);
    setRefresh((value) => value + 1);
  };

  const prune = async () => {
    setPruning(true);
    const options = pruneOptions(retentionDays);
    try {
      const result = await pruneRuntimeLogs(options);
      if (!result) throw new Error('当前运行环境未返回日志清理结果。');
      const reloaded = await reloadNewest();
      onReplaceLogs(reloaded.logs, reloaded.total > reloaded.logs.length);
      log([pageEntry('warning', 'logs.local_records_pruned', `已清理 ${result.deletedLogs} 条旧日志，当前剩余 ${result.remainingLogs} 条`, { source: 'LogsPage.pruneLogs', recoverable: true, metadata: { deletedLogs: result.deletedLogs, remainingLogs: result.remainingLogs, ...options } })]);
    } catch (error) {
      log([createErrorLogEntry({ error, category: 'storage', scope: SCOPE, event: 'logs.local_records_prune_failed', message: '清理旧日志失败', source: 'LogsPage.pruneLogs' })]);
    } finally {
      setPruning(false);
      resetView();
    }
  };

  const clearAll = async () => {
    setClearing(true);
    try {
      if ((await clearRuntimeRecords('log')) !== true) throw new Error('当前运行环境没有确认本地系统日志已清空。');
      const reloaded = await reloadNewest();
      onReplaceLogs(reloaded.logs, false);
      log([pageEntry('warning', 'logs.local_records_cleared', '已清空本地系统日志记录', { source: 'LogsPage.clearLogs', recoverable: true, metadata: { clearedAt: new Date().toISOString() } })]);
    } catch (error) {
      log([createErrorLogEntry({ error, category: 'storage', scope: SCOPE, event: 'logs.local_records_clear_failed', message: '清空本地系统日志记录失败', source: 'LogsPage.clearLogs' })]);
    } finally {
      setClearing(false);
      resetView();
    }
  };

  const confirmAction = () => {
    const current = confirmation;
    setConfirmation(null);
    if (current?.kind === 'prune') void prune();
    if (current?.kind === 'clear') void clearAll();
  };

  const exportAllDisabled = exporting !== null || (matchCount !== null ? matchCount === 0 : filtered.length === 0);

  return (
    <div className="logs-page">
      <section className="summary-grid">
        {LOG_LEVELS.map((value) => (
          <div key={value} className={`summary-card logs-level-${value}`} data-level={value}>
            <span className="summary-label">{levelLabel(value)}</span>
            <strong className="summary-value">{levelCounts[value] ?? 0}</strong>
          </div>
        ))}
      </section>

      <section className="toolbar logs-toolbar">
        <label className="logs-choice">
          保留天数
          <input type="number" min={1} max={7} value={retentionField} onChange={(event) => changeRetention(event.target.value)} onBlur={() => setRetentionField(String(retentionDays))} aria-label="保留天数" />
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
          <input type="checkbox" checked={enableDebugLogs} onChange={(event) => patchPreferences({ enableDebugLogs: event.target.checked })} />
          调试
        </label>
      </section>

      <section className="toolbar logs-actions">
        <button type="button" onClick={addTestError}>
          测试错误
        </button>
        <button type="button" disabled={exporting !== null || shown.length === 0} onClick={() => void exportLogs('view')}>
          {exporting === 'view' ? '导出中' : '导出当前视图'}
        </button>
        <button type="button" disabled={exportAllDisabled} onClick={() => void exportLogs('all')}>
          {exporting === 'all' ? '导出中' : '导出全部匹配'}
        </button>
        <button type="button" onClick={onHideLoaded}>
          隐藏当前加载
        </button>
        <button
          type="button"
          disabled={pruning || clearing}
          onClick={() => setConfirmation({ kind: 'prune', text: `将按规则清理旧日志和高频普通日志：系统日志保留 ${retentionDays} 天，调试和高频成功日志最多保留 3 天。是否继续？` })}
        >
          {pruning ? '清理中' : '清理旧日志'}
        </button>
        <button type="button" className="danger" disabled={pruning || clearing} onClick={() => setConfirmation({ kind: 'clear', text: '这会清空本机 SQLite 中的系统日志记录，仅保留清空后的审计日志。是否继续？' })}>
          {clearing ? '清空中' : '清空本地日志'}
        </button>
      </section>

      <section className="panel">
        <header className="panel-header">
          <div>
            <h2>事件流</h2>
            <p data-testid="logs-counter">
              当前显示 {shown.length} 条日志
              {pageLoading ? '，分页读取中。' : matchCount !== null ? `，本地匹配 ${matchCount} 条。` : `，已加载总数 ${held.length} 条。`}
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
                  onClick={() => {
                    setSelectedId(entry.id);
                    setDetail(entry);
                  }}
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
          <button type="button" className="load-more" disabled={loadingMore} onClick={() => void loadMore()}>
            {loadingMore ? '加载中' : '加载更多日志'}
          </button>
        )}
        {total > LOGS_PAGE_SIZE && <Pagination page={page} pages={pages} total={total} pageSize={LOGS_PAGE_SIZE} onChange={(next) => void goToPage(next)} />}
      </section>

      {detail && <LogDetailDialog entry={detail} onCopy={() => void copyDetail(detail)} onClose={() => setDetail(null)} />}
      {confirmation && <ConfirmDialog text={confirmation.text} onConfirm={confirmAction} onCancel={() => setConfirmation(null)} />}
    </div>
  );
}

function useEscape(onEscape: () => void) {
  const escape = useEffectEvent(onEscape);
  useEffect(() => {
    const listener = (event: KeyboardEvent) => {
      if (event.key === 'Escape') escape();
    };
    window.addEventListener('keydown', listener);
    return () => window.removeEventListener('keydown', listener);
  }, []);
}

function LogDetailDialog({ entry, onCopy, onClose }: { entry: LogEntry; onCopy: () => void; onClose: () => void }) {
  const [expanded, setExpanded] = useState(false);
  useEscape(onClose);
  const hasDebug = entry.metadata !== undefined || (typeof entry.stack === 'string' && entry.stack !== '');
  // Rendered only when expanded: a long context costs nothing until asked for.
  const blocks = expanded
    ? ([
        ['元数据', entry.metadata],
        ['错误堆栈', entry.stack],
      ] as Array<[string, unknown]>).filter(([, value]) => value !== undefined && value !== '')
    : [];
  return (
    <div className="modal-backdrop" role="presentation">
      <div className="modal logs-detail" role="dialog" aria-modal="true" aria-label="定位详情">
        <header className="modal-header">
          <div>
            <h2>定位详情</h2>
            <p>用于复现问题、查请求、查任务和给开发排错。</p>
          </div>
        </header>
        <div className={`logs-detail-banner level-${entry.level}`}>
          <strong>{entry.message}</strong>
          {entry.detail && <p>{entry.detail}</p>}
        </div>
        <dl className="logs-detail-grid">
          {detailItems(entry).map(([label, value]) => (
            <div key={label}>
              <dt>{label}</dt>
              <dd>{value}</dd>
            </div>
          ))}
        </dl>
        {hasDebug && (
          <section className="logs-debug">
            <button type="button" aria-expanded={expanded} onClick={() => setExpanded((value) => !value)}>
              {expanded ? '收起调试详情' : '展开调试详情'}
            </button>
            <p className="logs-debug-note">调试详情可能包含较长的请求上下文，默认折叠以保证弹窗打开速度。</p>
            {blocks.map(([label, value]) => (
              <div key={label} className="logs-debug-block">
                <h3>{label}</h3>
                <pre data-block={label}>{detailBlock(value).text}</pre>
              </div>
            ))}
          </section>
        )}
        <footer className="modal-actions">
          <button type="button" onClick={onCopy}>
            复制详情
          </button>
          <button type="button" className="primary" autoFocus onClick={onClose}>
            关闭
          </button>
        </footer>
      </div>
    </div>
  );
}

function ConfirmDialog({ text, onConfirm, onCancel }: { text: string; onConfirm: () => void; onCancel: () => void }) {
  useEscape(onCancel);
  return (
    <div className="modal-backdrop" role="presentation">
      <div className="modal" role="alertdialog" aria-modal="true" aria-label="请确认">
        <p className="logs-confirm-text">{text}</p>
        <footer className="modal-actions">
          <button type="button" autoFocus onClick={onCancel}>
            取消
          </button>
          <button type="button" className="primary" onClick={onConfirm}>
            确认
          </button>
        </footer>
      </div>
    </div>
  );
}
