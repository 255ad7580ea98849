// The fee waterfall of one result: from the revenue down through every line of the fee breakdown to the
// net profit. Each step carries the span its bar covers on the amount axis.
import type { RoiResult } from './roi';

/**
 * start: the revenue; cost: a line that lowers what is left; credit: a line that raises it (the ad rebate,
 * a negative other fee); summary: a line that restates earlier ones (the effective ad cost is the ad spend
 * less the rebate, both already drawn), shown for reading but not deducted again; net: the net profit.
 */
export type WaterfallKind = 'start' | 'cost' | 'credit' | 'summary' | 'net';

export interface WaterfallStep {
  /** The breakdown line's id; "revenue" and "netProfit" for the first and the last step. */
  id: string;
  label: string;
  kind: WaterfallKind;
  /** The line's amount as the breakdown gives it (negative for a deduction such as the rebate). */
  amount: number;
  /** The bar's span on the amount axis, lower end first. */
  span: [number, number];
  note?: string;
}

export const REVENUE_STEP_LABEL = '售价';
export const NET_PROFIT_STEP_LABEL = '净利润';

// The advertising lines every fee model ends with: the spend, its rebate, then their difference.
const AD_SPEND_ID = 'adSpend';
const EFFECTIVE_AD_SPEND_ID = 'effectiveAdSpend';

const spanOf = (a: number, b: number): [number, number] => (a <= b ? [a, b] : [b, a]);

export function buildWaterfall(result: Pick<RoiResult, 'revenue' | 'netProfit' | 'feeBreakdown'>): WaterfallStep[] {
  const steps: WaterfallStep[] = [
    { id: 'revenue', label: REVENUE_STEP_LABEL, kind: 'start', amount: result.revenue, span: [0, result.revenue] },
  ];
  let left = result.revenue;
  let beforeAds = left;
  for (const line of result.feeBreakdown) {
    if (line.id === AD_SPEND_ID) beforeAds = left;
    let kind: WaterfallKind;
    let span: [number, number];
    if (line.id === EFFECTIVE_AD_SPEND_ID) {
      kind = 'summary';
      span = spanOf(beforeAds - line.amount, beforeAds);
    } else {
      const after = left - line.amount;
      kind = line.amount < 0 ? 'credit' : 'cost';
      span = spanOf(after, left);
      left = after;
    }
    const step: WaterfallStep = { id: line.id, label: line.label, kind, amount: line.amount, span };
    if (line.note) step.note = line.note;
    steps.push(step);
  }
  steps.push({
    id: 'netProfit',
    label: NET_PROFIT_STEP_LABEL,
    kind: 'net',
    amount: result.netProfit,
    span: spanOf(0, result.netProfit),
  });
  return steps;
}
