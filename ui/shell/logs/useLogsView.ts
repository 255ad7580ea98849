// The view of the logs page: the filters (the search settles after a pause), the page, the rows of the page read
// from the local records and merged with the held logs, the count of matches, and the selected entry.
import { useCallback, useEffect, useMemo, useState } from 'react';
import { countRuntimeRecords, queryRuntimeRecords, type RuntimeRecordFilters } from '../../core/bridge';
import {
  createErrorLogEntry,
  createSlowOperationLogEntry,
  normalizeStoredLogEntry,
  type LogEntry,
} from '../../core/logEntries';
import { pageCount } from '../taskDetails';
import { useLatest } from '../useHeld';
import { LOGS_PAGE_SIZE, LOGS_SCOPE, categoriesOf, filterLogs, listedAtLevel, mergeFirstPage } from './logsModel';

const SEARCH_DELAY_MS = 250;

export interface LogsViewInput {
  /** The logs the main window holds. */
  logs: LogEntry[];
  hasMore: boolean;
  onLoadMore: (filters: RuntimeRecordFilters) => Promise<void>;
  log: (entries: LogEntry[]) => void;
  /** The "调试" switch: whether "debug" entries are listed. */
  showDebug?: boolean;
}

export interface LogsView {
  /** The search as typed; `search` is the trimmed text once typing paused. */
  searchInput: string;
  setSearchInput: (text: string) => void;
  search: string;
  level: string;
  setLevel: (level: string) => void;
  category: string;
  setCategory: (category: string) => void;
  /** The held logs, newest first. */
  held: LogEntry[];
  /** The held logs the filters let through. */
  filtered: LogEntry[];
  categories: string[];
  levelCounts: Record<string, number>;
  /** The local records matching the filters, or null until counted. */
  matchCount: number | null;
  page: number;
  pages: number;
  total: number;
  pageLoading: boolean;
  /** The rows of the page. */
  shown: LogEntry[];
  goToPage: (target: number) => Promise<void>;
  showLoadMore: boolean;
  loadMore: () => Promise<void>;
  /** The id of the highlighted row: the chosen one, else the first shown. */
  selected: string | null;
  /** The entry whose details are open. */
  detail: LogEntry | null;
  open: (entry: LogEntry) => void;
  closeDetail: () => void;
  /** Back to the first page with nothing selected, and every query read again. */
  resetView: () => void;
}

export function useLogsView({ logs, hasMore, onLoadMore, log, showDebug = true }: LogsViewInput): LogsView {
  const [searchInput, setSearchInput] = useState('');
  const [search, setSearch] = useState('');
  const [level, setLevel] = useState('all');
  const [category, setCategory] = useState('all');
  const [page, setPage] = useState(1);
  const [refresh, setRefresh] = useState(0);
  const [databasePage, setDatabasePage] = useState<LogEntry[] | null>(null);
  const [selectedId, setSelectedId] = useState<string | null>(null);
  const [detail, setDetail] = useState<LogEntry | null>(null);
  const logRef = useLatest(log);

  useEffect(() => {
    const timer = setTimeout(() => setSearch(searchInput.trim()), SEARCH_DELAY_MS);
    return () => clearTimeout(timer);
  }, [searchInput]);
  // A change of filter starts again at the first page.
  const filterKey = `${search}\n${level}\n${category}\n${showDebug}`;
  const [pagedFilterKey, setPagedFilterKey] = useState(filterKey);
  if (pagedFilterKey !== filterKey) {
    setPagedFilterKey(filterKey);
    setPage(1);
  }
  // A count belongs to its filters: until the new one answers, none is shown.
  const [counted, setCounted] = useState<{ filterKey: string; count: number | null } | null>(null);
  const matchCount = counted !== null && counted.filterKey === filterKey ? counted.count : null;

  // The shell's log sink normalises every entry it holds.
  const held = useMemo(
    () => [...logs].sort((a, b) => (a.createdAt < b.createdAt ? 1 : a.createdAt > b.createdAt ? -1 : 0)),
    [logs],
  );
  const filtered = useMemo(
    () => filterLogs(held, { level, category, search }).filter((entry) => listedAtLevel(entry, level, showDebug)),
    [held, level, category, search, showDebug],
  );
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
  const pageRequest = useMemo(
    () => ({ page, search, level, category, refresh }),
    [page, search, level, category, refresh],
  );
  const [settledRequest, setSettledRequest] = useState<typeof pageRequest | null>(null);
  const pageLoading = settledRequest !== pageRequest;
  useEffect(() => {
    let cancelled = false;
    const started = performance.now();
    const { page, search, level, category } = pageRequest;
    queryRuntimeRecords('log', {
      offset: (page - 1) * LOGS_PAGE_SIZE,
      limit: LOGS_PAGE_SIZE,
      query: search,
      level,
      category,
      sort: 'newest',
    })
      .then((records) => {
        if (cancelled) return;
        setDatabasePage(records.map(normalizeStoredLogEntry));
        const slow = createSlowOperationLogEntry({
          durationMs: performance.now() - started,
          category: 'storage',
          scope: LOGS_SCOPE,
          event: 'runtime.records_page_query_slow',
          message: '系统日志分页查询耗时偏高',
          source: 'LogsPage.queryRuntimeRecords',
          metadata: { page, query: search, level, category },
        });
        if (slow) logRef.current([slow]);
      })
      .catch((error: unknown) => {
        if (cancelled) return;
        setDatabasePage(null);
        logRef.current([
          createErrorLogEntry({
            error,
            category: 'storage',
            scope: LOGS_SCOPE,
            event: 'logs.page_query_failed',
            message: '系统日志分页查询失败，已回退到已加载记录',
            source: 'LogsPage.queryRuntimeRecords',
          }),
        ]);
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
    // With the debug switch off the count leaves out the debug entries the page does not list.
    const hiddenDebug =
      showDebug || level !== 'all'
        ? Promise.resolve(0)
        : countRuntimeRecords('log', { query: search, level: 'debug', category });
    Promise.all([countRuntimeRecords('log', { query: search, level, category }), hiddenDebug])
      .then(([all, debug]) => {
        if (cancelled) return;
        const count = all - (Number.isFinite(debug) ? debug : 0);
        setCounted({
          filterKey: `${search}\n${level}\n${category}\n${showDebug}`,
          count: Number.isFinite(count) ? count : null,
        });
        const slow = createSlowOperationLogEntry({
          durationMs: performance.now() - started,
          category: 'storage',
          scope: LOGS_SCOPE,
          event: 'runtime.records_count_slow',
          message: '系统日志计数查询耗时偏高',
          source: 'LogsPage.countRuntimeRecords',
          metadata: { query: search, level, category },
        });
        if (slow) logRef.current([slow]);
      })
      .catch((error: unknown) => {
        if (cancelled) return;
        setCounted({ filterKey: `${search}\n${level}\n${category}\n${showDebug}`, count: null });
        logRef.current([
          createErrorLogEntry({
            error,
            category: 'storage',
            scope: LOGS_SCOPE,
            event: 'runtime.records_count_failed',
            message: '本地记录计数查询失败',
            source: 'LogsPage.countRuntimeRecords',
          }),
        ]);
      });
    return () => {
      cancelled = true;
    };
  }, [search, level, category, refresh, logRef, showDebug]);

  const total = Math.max(matchCount ?? filtered.length, filtered.length);
  const pages = pageCount(total, LOGS_PAGE_SIZE);
  const shown = useMemo(() => {
    if (databasePage === null) return filtered.slice((page - 1) * LOGS_PAGE_SIZE, page * LOGS_PAGE_SIZE);
    const listed = databasePage.filter((entry) => listedAtLevel(entry, level, showDebug));
    return page === 1 ? mergeFirstPage(filtered, listed) : listed;
  }, [databasePage, filtered, page, level, showDebug]);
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
  const showLoadMore =
    hasMore || (matchCount !== null && matchCount > filtered.length) || (filterActive && matchCount === null);
  const loadMore = () =>
    onLoadMore({
      offset: filtered.length,
      limit: LOGS_PAGE_SIZE,
      query: searchInput.trim(),
      level,
      category,
      sort: 'newest',
    });

  const resetView = () => {
    setPage(1);
    setSelectedId(null);
    setDetail(null);
    setCounted(null);
    setDatabasePage(null);
    setRefresh((value) => value + 1);
  };

  return {
    searchInput,
    setSearchInput,
    search,
    level,
    setLevel,
    category,
    setCategory,
    held,
    filtered,
    categories,
    levelCounts,
    matchCount,
    page,
    pages,
    total,
    pageLoading,
    shown,
    goToPage,
    showLoadMore,
    loadMore,
    selected,
    detail,
    open: (entry) => {
      setSelectedId(entry.id);
      setDetail(entry);
    },
    closeDetail: () => setDetail(null),
    resetView,
  };
}
