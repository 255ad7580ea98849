// More records of a list (tasks, assets, logs) fetched from the database into the held list, with the flags
// telling whether more are stored and whether a fetch is under way.
import { useCallback, useState } from 'react';
import { queryRuntimeRecords, type RuntimeRecordFilters } from '../core/bridge';
import {
  createErrorLogEntry,
  createSlowOperationLogEntry,
  mergeLogEntries,
  normalizeStoredLogEntry,
  type LogEntry,
} from '../core/logEntries';
import { mergeById, sortAssets, sortTasks } from '../runtime/records';
import { readRecords } from '../runtime/recordsByKind';
import type { HasMoreFlags } from './startup';
import type { RuntimeSetup } from './useRuntimeSetup';

export type RecordListKind = 'tasks' | 'assets' | 'logs';

const LOAD_MORE_DEFAULT_LIMITS: Readonly<Record<RecordListKind, number>> = { tasks: 120, assets: 120, logs: 250 };
const RECORD_KIND: Readonly<Record<RecordListKind, 'task' | 'asset' | 'log'>> = {
  tasks: 'task',
  assets: 'asset',
  logs: 'log',
};

function filtersActive(filters: RuntimeRecordFilters): boolean {
  const chosen = (value: string | undefined) => value !== undefined && value !== '' && value !== 'all';
  return (
    (filters.query ?? '').trim() !== '' ||
    chosen(filters.status) ||
    chosen(filters.level) ||
    chosen(filters.category) ||
    chosen(filters.toolId) ||
    chosen(filters.assetCategory) ||
    Boolean(filters.createdAfter)
  );
}

export function useRecordLoading(runtime: RuntimeSetup, log: (entries: LogEntry[]) => void) {
  const { heldTasks, heldAssets, heldLogs } = runtime;
  const [hasMore, setHasMore] = useState<HasMoreFlags>({ tasks: false, assets: false, logs: false });
  const [loadingMore, setLoadingMore] = useState<Record<RecordListKind, boolean>>({
    tasks: false,
    assets: false,
    logs: false,
  });

  const loadMoreRuntimeRecords = useCallback(
    async (kind: RecordListKind, filters: RuntimeRecordFilters = {}) => {
      const heldList = kind === 'tasks' ? heldTasks : kind === 'assets' ? heldAssets : heldLogs;
      const offset = filters.offset ?? heldList.get().length;
      const limit = filters.limit ?? LOAD_MORE_DEFAULT_LIMITS[kind];
      const query: RuntimeRecordFilters = { ...filters, offset, limit };
      setLoadingMore((current) => ({ ...current, [kind]: true }));
      const startedAt = performance.now();
      let loaded = 0;
      try {
        const page = await queryRuntimeRecords(RECORD_KIND[kind], query);
        loaded = page.length;
        if (kind === 'tasks') {
          heldTasks.set(sortTasks(mergeById(heldTasks.get(), readRecords('task', page)), filters.sort ?? 'newest'));
        } else if (kind === 'assets') {
          const incoming = readRecords('asset', page);
          heldAssets.set(sortAssets(mergeById(heldAssets.get(), incoming), filters.sort ?? 'newest'));
        } else {
          const held = heldLogs.get();
          heldLogs.set(mergeLogEntries(held, page.map(normalizeStoredLogEntry), held.length + page.length + 50));
        }
        if (!filtersActive(filters)) setHasMore((current) => ({ ...current, [kind]: page.length >= limit }));
      } catch (error) {
        log([
          createErrorLogEntry({
            error,
            category: 'storage',
            scope: '本地记录',
            event: 'runtime.records_load_more_failed',
            message: '加载更多本地记录失败',
            source: 'MainApp.loadMoreRuntimeRecords',
            metadata: { kind },
          }),
        ]);
      } finally {
        const slow = createSlowOperationLogEntry({
          durationMs: performance.now() - startedAt,
          category: 'storage',
          scope: '本地记录',
          event: 'runtime.records_query_slow',
          message: '本地记录查询耗时偏高',
          source: 'MainApp.loadMoreRuntimeRecords',
          metadata: { kind, limit, offset, loaded, filters },
        });
        if (slow) log([slow]);
        setLoadingMore((current) => ({ ...current, [kind]: false }));
      }
    },
    [heldAssets, heldLogs, heldTasks, log],
  );

  const hideLoadedLogs = useCallback(() => {
    const hadAny = heldLogs.get().length > 0;
    heldLogs.set([]);
    if (hadAny) setHasMore((current) => ({ ...current, logs: true }));
  }, [heldLogs]);
  const replaceLogs = useCallback(
    (next: LogEntry[], more: boolean) => {
      heldLogs.set(next);
      setHasMore((current) => ({ ...current, logs: more }));
    },
    [heldLogs],
  );

  return { hasMore, setHasMore, loadingMore, loadMoreRuntimeRecords, hideLoadedLogs, replaceLogs };
}
