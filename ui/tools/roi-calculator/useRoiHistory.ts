// The ROI history on the workbench: the listed records and their filters, the opened record, applying a record
// to the form, deleting one or many, and pointing at a record just saved.
import { useLayoutEffect, useMemo, useRef, useState } from 'react';
import type { HistoryActions } from './RoiHistoryPanel';
import { ALL_HISTORY_FILTERS, applyHistoryRecord, readHistoryRecord, type HistoryFilters } from './roiHistory';
import { plainLog, type RoiSession } from './roiSession';

export function useRoiHistory(session: RoiSession) {
  const { context, platform, setWork, patch, show, setError, log, toolLog } = session;
  const [highlightedId, setHighlightedId] = useState<string | undefined>();
  const [openedId, setOpenedId] = useState<string | undefined>();
  const [filters, setFilters] = useState<HistoryFilters>(ALL_HISTORY_FILTERS);
  const [confirmIds, setConfirmIds] = useState<string[] | null>(null);
  const views = useMemo(() => context.roiHistory.map(readHistoryRecord), [context.roiHistory]);
  const viewById = (id: string) => views.find((view) => view.id === id);

  const apply = (id: string) => {
    const view = viewById(id);
    if (!view) return;
    const applied = applyHistoryRecord(view, platform);
    if (applied.mode === 'multi') {
      patch({
        productName: applied.productName,
        rows: applied.rows,
        mode: 'multi',
        multiAnalysis: applied.analysis,
        multiRequestedAt: applied.requestedAt,
        activeMultiId: applied.historyId,
      });
    } else {
      patch({
        productName: applied.productName,
        values: applied.values,
        mode: 'single',
        analysis: applied.analysis,
        requestedAt: applied.requestedAt,
        activeId: applied.historyId,
      });
    }
    setError(applied.mode, '');
    show('历史参数已应用');
    log([
      plainLog(
        'info',
        'app',
        'ROI 历史记录',
        'roi.history.applied',
        'ROI 历史记录已应用到当前测算',
        { historyId: id, productName: view.productName, mode: view.mode },
        { providerId: view.providerId, platformId: view.platformId },
      ),
    ]);
  };

  const remove = (id: string) => {
    const view = viewById(id);
    context.deleteRoiHistory(id);
    setWork((previous) => ({
      ...previous,
      activeId: previous.activeId === id ? undefined : previous.activeId,
      activeMultiId: previous.activeMultiId === id ? undefined : previous.activeMultiId,
    }));
    if (openedId === id) setOpenedId(undefined);
    show('历史记录已删除');
    log([
      toolLog('roi.history.deleted', 'ROI 历史记录已删除', {
        historyId: id,
        historyProductName: view?.productName ?? '',
        mode: view?.mode ?? 'single',
      }),
    ]);
  };

  const confirmBulkRemove = () => {
    const ids = confirmIds ?? [];
    setConfirmIds(null);
    for (const id of ids) context.deleteRoiHistory(id);
    setWork((previous) => ({
      ...previous,
      activeId: previous.activeId && ids.includes(previous.activeId) ? undefined : previous.activeId,
      activeMultiId:
        previous.activeMultiId && ids.includes(previous.activeMultiId) ? undefined : previous.activeMultiId,
    }));
    if (openedId && ids.includes(openedId)) setOpenedId(undefined);
    show(`已删除 ${ids.length} 条历史记录`);
    log([toolLog('roi.history.bulk_deleted', 'ROI 历史记录已批量删除', { count: ids.length, historyIds: ids })]);
  };

  /** A record just saved is marked in the list, with the filters cleared so that it is listed. */
  const showSaved = (id: string) => {
    setHighlightedId(id);
    setFilters(ALL_HISTORY_FILTERS);
  };

  return {
    views,
    viewById,
    filters,
    setFilters,
    highlightedId,
    openedView: openedId ? viewById(openedId) : undefined,
    closeOpened: () => setOpenedId(undefined),
    confirmIds,
    confirmBulkRemove,
    cancelBulkRemove: () => setConfirmIds(null),
    showSaved,
    actions: {
      view: (id: string) => setOpenedId(id),
      apply,
      remove,
      bulkRemove: (ids: string[]) => setConfirmIds(ids),
    },
  };
}

/**
 * The history list is long and does not change while the user types; it gets handlers that never change
 * identity, each calling the handler of the latest render, so that it is not re-rendered on every keystroke.
 */
export function useStableHistoryActions(actions: HistoryActions): HistoryActions {
  const actionsRef = useRef(actions);
  useLayoutEffect(() => {
    actionsRef.current = actions;
  });
  return useMemo<HistoryActions>(
    () => ({
      view: (id) => actionsRef.current.view(id),
      apply: (id) => actionsRef.current.apply(id),
      exportCard: (id) => actionsRef.current.exportCard(id),
      exportReport: (id) => actionsRef.current.exportReport(id),
      remove: (id) => actionsRef.current.remove(id),
      bulkRemove: (ids) => actionsRef.current.bulkRemove(ids),
    }),
    [],
  );
}
