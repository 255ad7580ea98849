// Editing the form: single SKU values, the multi SKU rows, the mode and the reset.
import { useCallback, useLayoutEffect, useMemo, useRef } from 'react';
import { platformDefaults } from '../../core/platformProfiles';
import { DEFAULT_PRODUCT_NAME } from './roiDraft';
import type { RoiMode } from './roiHistory';
import type { RowActions } from './RoiMulti';
import { LOG_TOOL_NAME, plainLog, type RoiSession } from './roiSession';
import { createSkuRow, defaultSkuRows, removeSkuRow } from './skuRows';

export function useRoiForm(session: RoiSession, discardDraft: () => void) {
  const { platform, work, setWork, patch, show, log, toolLog } = session;
  const setValue = useCallback(
    (key: string, value: number) =>
      setWork((previous) => ({ ...previous, values: { ...previous.values, [key]: value } })),
    [setWork],
  );

  const rowRemoveRef = useRef<(rowId: string) => void>(() => undefined);
  const rowApplyRef = useRef<(rowId: string) => void>(() => undefined);
  const rowActions: RowActions = useMemo(
    () => ({
      setValue: (rowId, key, value) =>
        setWork((previous) => ({
          ...previous,
          rows: previous.rows.map((row) =>
            row.id === rowId ? { ...row, values: { ...row.values, [key]: value } } : row,
          ),
        })),
      setText: (rowId, key, value) =>
        setWork((previous) => ({
          ...previous,
          rows: previous.rows.map((row) => (row.id === rowId ? { ...row, [key]: value } : row)),
        })),
      remove: (rowId) => rowRemoveRef.current(rowId),
      applyToSingle: (rowId) => rowApplyRef.current(rowId),
    }),
    [setWork],
  );
  const removeRow = (rowId: string) => {
    const row = work.rows.find((item) => item.id === rowId);
    const next = removeSkuRow(work.rows, rowId);
    if (!next) {
      log([toolLog('roi.sku.remove_blocked', 'ROI 多 SKU 行删除被阻止，至少保留一行', { skuRowId: rowId }, 'warning')]);
      return;
    }
    patch({ rows: next });
    log([
      toolLog('roi.sku.removed', 'ROI 多 SKU 行已删除', {
        skuRowId: rowId,
        sku: row?.sku,
        title: row?.title,
        nextCount: next.length,
      }),
    ]);
  };
  const applyRowToSingle = (rowId: string) => {
    const row = work.rows.find((item) => item.id === rowId);
    if (!row) return;
    patch({ values: { ...row.values }, mode: 'single' });
    log([
      toolLog('roi.sku.applied_to_single', 'ROI 多 SKU 参数已应用到单 SKU', {
        skuRowId: rowId,
        sku: row.sku,
        title: row.title,
      }),
    ]);
  };
  // The row cards keep handlers that never change identity; these read the current rows.
  useLayoutEffect(() => {
    rowRemoveRef.current = removeRow;
    rowApplyRef.current = applyRowToSingle;
  });

  const addRow = () => {
    const row = createSkuRow(platform, work.rows.length);
    patch({ rows: [...work.rows, row] });
    log([toolLog('roi.sku.added', 'ROI 多 SKU 行已新增', { skuRowId: row.id, nextCount: work.rows.length + 1 })]);
  };

  const setProductName = (productName: string) => patch({ productName });

  const switchMode = (mode: RoiMode) => {
    if (mode === work.mode) return;
    patch({ mode });
    log([toolLog('roi.mode_selected', 'ROI 计算器模式已切换', { nextMode: mode })]);
  };

  const reset = () => {
    const mode = work.mode;
    setWork((previous) =>
      mode === 'single'
        ? {
            ...previous,
            productName: DEFAULT_PRODUCT_NAME,
            values: platformDefaults(platform),
            analysis: '',
            requestedAt: undefined,
            activeId: undefined,
          }
        : {
            ...previous,
            productName: DEFAULT_PRODUCT_NAME,
            rows: defaultSkuRows(platform),
            multiAnalysis: '',
            multiRequestedAt: undefined,
            activeMultiId: undefined,
          },
    );
    discardDraft();
    show('参数已重置');
    log([plainLog('info', 'storage', LOG_TOOL_NAME, 'roi.draft.reset', 'ROI 参数和本地草稿已重置', { skuMode: mode })]);
  };

  return { setValue, rowActions, addRow, setProductName, switchMode, reset };
}
