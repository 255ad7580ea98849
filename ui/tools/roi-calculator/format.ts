// Display formats shared by the calculator, its exports and the diagnoses.

export const INFINITY_TEXT = '∞';
/** An amount that could not be computed (it overflowed); a loss is never shown as "∞". */
export const OUT_OF_RANGE_TEXT = '—';

// +∞ keeps its meaning (no limit); −∞ and NaN only come from an overflowed sum.
const unbounded = (value: number): string => (value === Infinity ? INFINITY_TEXT : OUT_OF_RANGE_TEXT);
/** ROI text of a unit without any promotion cost. */
export const NOT_ADVERTISED_TEXT = '未投放';

// Made on first use, not when the calculator's code is loaded ahead of its first visit.
let moneyFormat: Intl.NumberFormat | undefined;

/** Amount in the zh-CN number format with at most two decimals. */
export function money(value: number): string {
  if (!Number.isFinite(value)) return unbounded(value);
  // Anything the format rounds to zero is shown as "0", never as "-0". The check is made on the
  // formatted text because the format rounds halves away from zero: -0.005 is "-0.01", not zero.
  moneyFormat ??= new Intl.NumberFormat('zh-CN', { maximumFractionDigits: 2 });
  const text = moneyFormat.format(value);
  return text === '-0' ? '0' : text;
}

/** A fraction as a percentage with one decimal: 0.1234 → "12.3%". */
export function percent(value: number): string {
  if (value === -Infinity) return OUT_OF_RANGE_TEXT;
  if (!Number.isFinite(value)) return INFINITY_TEXT;
  return `${(value * 100).toFixed(1)}%`;
}

export function ratio(value: number, decimals = 1): string {
  if (!Number.isFinite(value)) return INFINITY_TEXT;
  return value.toFixed(decimals);
}

/** Exactly two decimals; used inside fee notes. */
export function twoDecimals(value: number): string {
  return ratio(value, 2);
}

/** Two decimals without a trailing ".00": 12.5 → "12.50", 12 → "12". */
export function shortAmount(value: number): string {
  if (!Number.isFinite(value)) return unbounded(value);
  const text = twoDecimals(value);
  return text.endsWith('.00') ? text.slice(0, -3) : text;
}

/** The ROI of a result as shown: one decimal, or "未投放" when nothing was spent on promotion. */
export function roiText(result: { roi: number; promotionCost: number }): string {
  if (result.promotionCost > 0 && Number.isFinite(result.roi)) return result.roi.toFixed(1);
  return NOT_ADVERTISED_TEXT;
}
