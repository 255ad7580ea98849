// One page of records read from the database for a list page (the gallery, the tasks): the page number, the
// count of matching records, the page's own query, the pages fetched into the held list, and every matching
// record read in batches for an export.
import { useCallback, useEffect, useMemo, useState } from 'react';
import {
  countRuntimeRecords,
  queryRuntimeRecords,
  type RuntimeRecordFilters,
  type RuntimeRecordKind,
  type RuntimeRecordPayload,
} from '../../core/bridge';
import { createErrorLogEntry, createSlowOperationLogEntry, type LogEntry } from '../../core/logEntries';
import { mergeById } from '../../runtime/records';
import { pageCount } from '../taskDetails';
import { useLatest } from '../useHeld';

/** Records read per query when every matching record is exported. */
export const EXPORT_BATCH_SIZE = 500;

/** What the page writes to the log about its queries. */
export interface PagedRecordsLogText {
  scope: string;
  pageSlowMessage: string;
  pageSource: string;
  pageFailedEvent: string;
  pageFailedMessage: string;
  countSlowMessage: string;
  countSource: string;
}

export interface PagedRecordsOptions<T extends { id: string }, S extends string> {
  kind: RuntimeRecordKind;
  /** The database filters; memoised by the page, so a new object is a new query and starts at the first page. */
  filters: RuntimeRecordFilters;
  sort: S;
  pageSize: number;
  /** The held records that match the filters, in the chosen order: shown while the database has no page. */
  matching: T[];
  /** The held list: any change reads the page again; a change of its length counts again. */
  held: readonly unknown[];
  /** The records of one answer as the page shows them. */
  fromRecords: (records: RuntimeRecordPayload[]) => T[];
  sortRecords: (records: T[], sort: S) => T[];
  /** Fetches the records from an offset into the held list. */
  onLoadMore: (filters: RuntimeRecordFilters & { sort: S }) => Promise<void>;
  log: (entries: LogEntry[]) => void;
  logText: PagedRecordsLogText;
  /** The previous count stays until the new one answers (otherwise none is known meanwhile). */
  keepCountWhileCounting?: boolean;
}

export function usePagedRecords<T extends { id: string }, S extends string>(options: PagedRecordsOptions<T, S>) {
  const { kind, filters, sort, pageSize, matching, held, fromRecords, sortRecords, onLoadMore, logText } = options;
  const logRef = useLatest(options.log);
  const fromRecordsRef = useLatest(fromRecords);
  const [page, setPage] = useState(1);
  const [databasePage, setDatabasePage] = useState<T[] | null>(null);

  // A change of filter or order starts again at the first page.
  const [paged, setPaged] = useState({ filters, sort });
  if (paged.filters !== filters || paged.sort !== sort) {
    setPaged({ filters, sort });
    setPage(1);
  }

  // A count belongs to its filters: until the new one answers, the previous one or none is shown.
  const [counted, setCounted] = useState<{ filters: RuntimeRecordFilters; count: number | null } | null>(null);
  const matchCount =
    counted !== null && (counted.filters === filters || options.keepCountWhileCounting === true) ? counted.count : null;

  // The page is read again whenever the page, the filters or the held list change; it is loading until that read
  // settles. The page query goes first: the host answers one command at a time, and the rows matter more.
  const pageRequest = useMemo(() => ({ page, filters, sort, held }), [page, filters, sort, held]);
  const [settledRequest, setSettledRequest] = useState<typeof pageRequest | null>(null);
  const pageLoading = settledRequest !== pageRequest;
  useEffect(() => {
    let cancelled = false;
    const started = performance.now();
    const { page, filters, sort } = pageRequest;
    queryRuntimeRecords(kind, { offset: (page - 1) * pageSize, limit: pageSize, ...filters, sort })
      .then((records) => {
        if (cancelled) return;
        setDatabasePage(fromRecordsRef.current(records));
        const slow = createSlowOperationLogEntry({
          durationMs: performance.now() - started,
          category: 'storage',
          scope: logText.scope,
          event: 'runtime.records_page_query_slow',
          message: logText.pageSlowMessage,
          source: logText.pageSource,
          metadata: { page, ...filters, sort },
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
            scope: logText.scope,
            event: logText.pageFailedEvent,
            message: logText.pageFailedMessage,
            source: logText.pageSource,
          }),
        ]);
      })
      .finally(() => {
        if (!cancelled) setSettledRequest(pageRequest);
      });
    return () => {
      cancelled = true;
    };
  }, [pageRequest, kind, pageSize, logText, logRef, fromRecordsRef]);

  const heldCount = held.length;
  useEffect(() => {
    let cancelled = false;
    const started = performance.now();
    countRuntimeRecords(kind, filters)
      .then((count) => {
        if (cancelled) return;
        setCounted({ filters, count: Number.isFinite(count) ? count : null });
        const slow = createSlowOperationLogEntry({
          durationMs: performance.now() - started,
          category: 'storage',
          scope: logText.scope,
          event: 'runtime.records_count_slow',
          message: logText.countSlowMessage,
          source: logText.countSource,
          metadata: { ...filters },
        });
        if (slow) logRef.current([slow]);
      })
      .catch((error: unknown) => {
        if (cancelled) return;
        setCounted({ filters, count: null });
        logRef.current([
          createErrorLogEntry({
            error,
            category: 'storage',
            scope: logText.scope,
            event: 'runtime.records_count_failed',
            message: '本地记录计数查询失败',
            source: logText.countSource,
          }),
        ]);
      });
    return () => {
      cancelled = true;
    };
  }, [kind, filters, heldCount, logText, logRef]);

  const total = Math.max(matchCount ?? matching.length, matching.length);
  const pages = pageCount(total, pageSize);
  const shown = useMemo(() => {
    const start = (page - 1) * pageSize;
    if (databasePage === null) return matching.slice(start, start + pageSize);
    if (page === 1) {
      // Held copies are the freshest (the queue moves tasks in memory only).
      const byId = new Map(matching.map((record) => [record.id, record]));
      const merged = mergeById(databasePage, matching).map((record) => byId.get(record.id) ?? record);
      return sortRecords(merged, sort).slice(0, pageSize);
    }
    return databasePage;
  }, [databasePage, matching, page, pageSize, sort, sortRecords]);

  const goToPage = useCallback(
    async (target: number) => {
      const next = Math.min(Math.max(1, target), pages);
      const firstIndex = (next - 1) * pageSize;
      if (firstIndex >= matching.length && (matchCount === null || firstIndex < matchCount)) {
        await onLoadMore({ offset: firstIndex, limit: pageSize, ...filters, sort });
      }
      setPage(next);
    },
    [matching.length, matchCount, onLoadMore, pages, pageSize, filters, sort],
  );

  /** Every record that matches the filters, read in batches until a short batch or the known count. */
  const queryAllMatching = useCallback(async (): Promise<T[]> => {
    const all: T[] = [];
    for (let offset = 0; ;) {
      const batch = await queryRuntimeRecords(kind, { offset, limit: EXPORT_BATCH_SIZE, ...filters, sort });
      offset += batch.length;
      all.push(...fromRecordsRef.current(batch));
      if (batch.length < EXPORT_BATCH_SIZE || (matchCount !== null && offset >= matchCount)) break;
    }
    return all;
  }, [kind, filters, sort, matchCount, fromRecordsRef]);

  return {
    page,
    pages,
    total,
    matchCount,
    shown,
    pageLoading,
    databasePage,
    setDatabasePage,
    goToPage,
    queryAllMatching,
  };
}
