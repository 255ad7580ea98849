import { describe, expect, it } from 'vitest';
import { getPlatformProfile, platformDefaults, platformProfiles, type RoiValues } from '../../core/platformProfiles';
import { computeRoi } from './roi';
import { buildWaterfall, type WaterfallStep } from './waterfall';

/** What is left after the last fee line: the start less every line that is deducted. */
function remainder(steps: readonly WaterfallStep[]): number {
  return steps.reduce(
    (left, step) =>
      step.kind === 'start' ? step.amount : step.kind === 'cost' || step.kind === 'credit' ? left - step.amount : left,
    0,
  );
}

describe('buildWaterfall', () => {
  // Every field filled, so that each fee model charges all of its lines, the rebate included.
  it.each(platformProfiles.map((platform) => [platform.id, platform] as const))(
    '%s: one bar per fee line, ending at the net profit',
    (_, platform) => {
      const values: RoiValues = platformDefaults(platform);
      for (const field of platform.roiFields) values[field.key] = field.suffix === '%' ? 3 : 1.5;
      Object.assign(values, { price: 120, cost: 35, shipping: 8, adSpend: 12, adRebateRate: 25, conversionRate: 2 });
      const result = computeRoi(platform, values);
      const steps = buildWaterfall(result);

      expect(steps.map((step) => step.label)).toEqual([
        '售价',
        ...result.feeBreakdown.map((line) => line.label),
        '净利润',
      ]);
      expect(steps.slice(1, -1).map((step) => step.amount)).toEqual(result.feeBreakdown.map((line) => line.amount));
      expect(remainder(steps)).toBeCloseTo(result.netProfit, 9);
      expect(steps.at(-1)).toMatchObject({ kind: 'net', amount: result.netProfit, span: [0, result.netProfit] });
      expect(steps.find((step) => step.id === 'adRebate')).toMatchObject({ kind: 'credit', amount: -3 });
      // The effective ad cost restates the spend less the rebate: drawn beside them, not deducted twice.
      const spend = steps.find((step) => step.id === 'adSpend')!;
      const effective = steps.find((step) => step.id === 'effectiveAdSpend')!;
      expect(effective).toMatchObject({ kind: 'summary', amount: 9 });
      expect(effective.span).toEqual([spend.span[1] - 9, spend.span[1]]);
    },
  );

  it('runs each bar from where the previous one left off and puts a loss below zero', () => {
    const platform = getPlatformProfile('amazon');
    const values = { ...platformDefaults(platform), price: 20, cost: 18, referralFeeRate: 15, otherFee: -1 };
    // 20 − 18 − 3 (referral) − 5 (ads) + 1 (a negative other fee, the last line) = −5
    const steps = buildWaterfall(computeRoi(platform, { ...values, adSpend: 5 }));
    const byId = new Map(steps.map((step) => [step.id, step]));
    expect(byId.get('revenue')).toMatchObject({ kind: 'start', span: [0, 20] });
    expect(byId.get('productCost')).toMatchObject({ kind: 'cost', span: [2, 20] });
    expect(byId.get('referralFee')).toMatchObject({ kind: 'cost', span: [-1, 2] });
    expect(byId.get('referralFee')?.note).toContain('15.00%');
    expect(byId.get('adSpend')).toMatchObject({ kind: 'cost', span: [-6, -1] });
    expect(byId.get('adRebate')).toMatchObject({ kind: 'cost', amount: 0, span: [-6, -6] });
    expect(byId.get('otherFee')).toMatchObject({ kind: 'credit', amount: -1, span: [-6, -5] });
    expect(byId.get('netProfit')).toMatchObject({ kind: 'net', amount: -5, span: [-5, 0] });
    expect(byId.get('productCost')).not.toHaveProperty('note');
  });
});
