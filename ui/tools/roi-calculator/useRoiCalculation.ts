// The workbench's figures: the single SKU result with its checks and diagnosis, and the multi SKU rows with
// their aggregate and diagnosis, all under the current marketplace's fee template.
import { useLayoutEffect, useMemo, useState } from 'react';
import type { PlatformProfile } from '../../core/platformProfiles';
import { feeTemplateFor } from './feeTemplates';
import { buildRoiInsights, computeRoi, diagnoseSingleSku, validateRoiValues } from './roi';
import type { Work } from './roiSession';
import {
  aggregateSkuRows,
  diagnoseMultiSku,
  fallbackSkuCode,
  fallbackSkuTitle,
  type SkuResultRow,
  type SkuRow,
} from './skuRows';

export function useRoiCalculation(platform: PlatformProfile, work: Work) {
  // Single-SKU figures.
  const result = useMemo(() => computeRoi(platform, work.values), [platform, work.values]);
  const issues = useMemo(() => validateRoiValues(work.values), [work.values]);
  const insights = useMemo(() => buildRoiInsights(result, issues), [result, issues]);
  const diagnosis = useMemo(
    () => diagnoseSingleSku(work.productName, platform, work.values, result, insights),
    [work.productName, platform, work.values, result, insights],
  );
  // Multi-SKU figures.
  // Rows are replaced only when edited, so an unchanged row keeps its computed result (and its cards are not
  // re-rendered); a sheet of a few hundred rows then costs one row's work per keystroke.
  const [rowResults] = useState(
    () => new WeakMap<SkuRow, { index: number; platformId: string; computed: SkuResultRow }>(),
  );
  const computed = useMemo(
    () =>
      work.rows.map((row, index) => {
        const held = rowResults.get(row);
        if (held && held.index === index && held.platformId === platform.id) return held.computed;
        const next = computeSkuRowAt(platform, row, index);
        rowResults.set(row, { index, platformId: platform.id, computed: next });
        return next;
      }),
    [platform, work.rows, rowResults],
  );
  const aggregate = useMemo(() => aggregateSkuRows(computed), [computed]);
  const multiDiagnosis = useMemo(
    () => diagnoseMultiSku(work.productName, platform, computed),
    [work.productName, platform, computed],
  );
  const template = useMemo(() => feeTemplateFor(platform), [platform]);

  // The edit-to-figures time, read by the page benchmark.
  useLayoutEffect(() => {
    if (typeof performance === 'undefined' || performance.getEntriesByName('roi:edit', 'mark').length === 0) return;
    performance.mark('roi:figures');
    performance.measure('roi:edit-to-figures', 'roi:edit', 'roi:figures');
    performance.clearMarks('roi:edit');
  }, [result, computed]);

  return { result, issues, insights, diagnosis, computed, aggregate, multiDiagnosis, template };
}

export type RoiCalculation = ReturnType<typeof useRoiCalculation>;

/** One row computed as `computeSkuRows` computes it at that position. */
function computeSkuRowAt(platform: PlatformProfile, row: SkuRow, index: number): SkuResultRow {
  return {
    id: row.id,
    sku: row.sku.trim() !== '' ? row.sku : fallbackSkuCode(index + 1),
    title: row.title.trim() !== '' ? row.title : fallbackSkuTitle(index + 1),
    values: row.values,
    result: computeRoi(platform, row.values),
    issues: validateRoiValues(row.values),
  };
}
