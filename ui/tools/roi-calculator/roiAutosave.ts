// Keeping every calculation: what a calculation is compared by, and whether a pause in editing adds a history
// record, updates the one this sitting already keeps for the product, or leaves the history alone.
//
// The rule:
// - Only a calculation that passes the form's checks and has a price (any row's, in multi mode) is kept.
// - Nothing is written when the newest record of the same product (same mode, marketplace and product name)
//   already holds the same inputs.
// - While the tool stays open, each product has one kept record that follows the edits: a later pause on the
//   same product updates it. Another product name, marketplace or mode starts (or returns to) its own record;
//   opening the tool again starts afresh, so the records of earlier sittings are never overwritten.
import type { RoiValues } from '../../core/platformProfiles';
import { cardProductName, namedProduct, type RoiHistoryView, type RoiMode } from './roiHistory';
import type { SkuRow } from './skuRows';

/** Marks a record written by the pause-in-editing save rather than by an analysis. */
export const AUTO_ORIGIN = 'auto';
export const AUTOSAVE_DELAY_MS = 2000;

const sortedNumbers = (values: Readonly<Record<string, unknown>>): Array<[string, number]> =>
  Object.entries(values)
    .filter((entry): entry is [string, number] => typeof entry[1] === 'number' && Number.isFinite(entry[1]))
    .sort(([a], [b]) => (a < b ? -1 : a > b ? 1 : 0));

const isRecord = (value: unknown): value is Record<string, unknown> =>
  typeof value === 'object' && value !== null && !Array.isArray(value);
const text = (value: unknown): string => (typeof value === 'string' ? value.trim() : '');

/** The inputs of a calculation in a form that compares equal exactly when the inputs are equal. */
export function inputSignature(
  mode: RoiMode,
  inputs: RoiValues | readonly Pick<SkuRow, 'sku' | 'title' | 'values'>[],
): string {
  if (mode === 'single') return JSON.stringify(sortedNumbers(inputs as RoiValues));
  const rows = inputs as readonly unknown[];
  return JSON.stringify(
    rows.map((entry) => {
      const row = isRecord(entry) ? entry : {};
      return [text(row.sku), text(row.title), sortedNumbers(isRecord(row.values) ? row.values : {})];
    }),
  );
}

/** The inputs a stored record holds, in the same form. */
export function recordSignature(view: RoiHistoryView): string {
  return view.mode === 'multi'
    ? inputSignature('multi', view.skuRows as SkuRow[])
    : inputSignature('single', view.inputValues);
}

/** The product name a record of this work is stored under. */
export const storedProductName = (productName: string, mode: RoiMode): string =>
  mode === 'multi' ? cardProductName(productName, 'multi') : namedProduct(productName);

export interface Calculation {
  mode: RoiMode;
  platformId: string;
  /** As it is stored: named, with the multi mark. */
  productName: string;
  signature: string;
}

/** One product of one marketplace and mode: the unit a sitting keeps one record of. */
export const productKey = (calculation: Pick<Calculation, 'mode' | 'platformId' | 'productName'>): string =>
  JSON.stringify([calculation.mode, calculation.platformId, calculation.productName]);

export type AutosaveStep = { kind: 'unchanged' } | { kind: 'create' } | { kind: 'update'; view: RoiHistoryView };

/**
 * What a pause in editing does. `history` is newest first (as the store holds it); `keptId` is the record this
 * sitting keeps for the product, if any.
 */
export function autosaveStep(
  calculation: Calculation,
  history: readonly RoiHistoryView[],
  keptId: string | undefined,
): AutosaveStep {
  const key = productKey(calculation);
  const newest = history.find((view) => productKey(view) === key);
  if (newest && recordSignature(newest) === calculation.signature) return { kind: 'unchanged' };
  const kept = keptId ? history.find((view) => view.id === keptId) : undefined;
  if (kept && kept.autoSaved && productKey(kept) === key) return { kind: 'update', view: kept };
  return { kind: 'create' };
}

/** Whether the calculation is one worth keeping: checks passed and a price to calculate from. */
export function keepable(
  mode: RoiMode,
  single: { values: RoiValues; issueCount: number },
  rows: readonly { values: RoiValues; issues: readonly unknown[] }[],
): boolean {
  if (mode === 'single') return single.issueCount === 0 && (single.values.price ?? 0) > 0;
  return (
    rows.length > 0 && rows.every((row) => row.issues.length === 0) && rows.some((row) => (row.values.price ?? 0) > 0)
  );
}
