import { describe, expect, it } from 'vitest';
import { platformDefaults, platformProfiles } from '../../core/platformProfiles';
import { money, percent, shortAmount } from './format';
import { readNumberEntry, UNREADABLE_NUMBER_MESSAGE } from './numberEntry';
import {
  AMOUNT_RANGE_MESSAGE,
  buildRoiInsights,
  computeRoi,
  describeRoiResult,
  MAX_AMOUNT,
  PERCENT_RANGE_MESSAGE,
  validateRoiValues,
  type RoiResult,
} from './roi';
import { readSkuSheet } from './sheets/skuSheet';

const NINES = '9'.repeat(400);

describe('the limits of a number field', () => {
  it.each([
    // typed text, unit, accepted value or the refusal beside the field
    ['100000000', '$', 100_000_000],
    ['100,000,000', '元', 100_000_000],
    ['-100000000', '¥', -100_000_000],
    ['1e8', '$', 100_000_000],
    ['100000000.01', '$', AMOUNT_RANGE_MESSAGE],
    ['-100000001', '元', AMOUNT_RANGE_MESSAGE],
    [NINES, '$', AMOUNT_RANGE_MESSAGE],
    ['1e999', '元', AMOUNT_RANGE_MESSAGE],
    ['1e308', '₽', AMOUNT_RANGE_MESSAGE],
    ['-1e999', '元', AMOUNT_RANGE_MESSAGE],
    ['100', '%', 100],
    // beyond 100 % but within the bound: taken and marked by the form's range check
    ['150', '%', 150],
    ['1e999', '%', PERCENT_RANGE_MESSAGE],
    [`${NINES}%`, '%', PERCENT_RANGE_MESSAGE],
    ['abc', '元', UNREADABLE_NUMBER_MESSAGE],
  ])('%s in a %s field gives %s', (raw, unit, expected) => {
    const entry = readNumberEntry(raw, unit);
    if (typeof expected === 'number') {
      expect(entry.refusal).toBeUndefined();
      expect(entry.value).toBe(expected);
    } else {
      expect(entry).toEqual({ text: raw, value: 0, refusal: expected });
    }
  });

  it('marks values beyond the limits that arrive without typing (drafts, the agent) beside their field', () => {
    const issues = validateRoiValues({
      price: 10,
      cost: 1e308,
      shipping: Infinity,
      adSpend: 0,
      refundRate: 0,
      otherFee: -2e8,
      activitySubsidy: Number.NaN,
      affiliateFeeRate: 101,
      storageFeeAllocation: MAX_AMOUNT,
    });
    expect(issues.map((item) => [item.field, item.message])).toEqual([
      ['shipping', '字段必须是有效数字'],
      ['cost', AMOUNT_RANGE_MESSAGE],
      ['otherFee', AMOUNT_RANGE_MESSAGE],
      ['activitySubsidy', '字段必须是有效数字'],
      ['affiliateFeeRate', PERCENT_RANGE_MESSAGE],
    ]);
  });

  it('refuses a sheet cell beyond the limits with the same message', () => {
    const jd = platformProfiles.find((platform) => platform.id === '京东')!;
    const reading = readSkuSheet(jd, [
      ['SKU', '商品售价', '商品成本'],
      ['A', '1e999', '10'],
      ['B', '99', NINES],
      ['C', '100000000', '10'],
    ]);
    expect(reading.problems.map((problem) => [problem.sheetRow, problem.message])).toEqual([
      [2, AMOUNT_RANGE_MESSAGE],
      [3, AMOUNT_RANGE_MESSAGE],
    ]);
    expect(reading.rows[2].values.price).toBe(MAX_AMOUNT);
    expect(reading.rows[2].warnings).toEqual([]);
  });
});

const FIGURES: Array<keyof RoiResult> = [
  'revenue',
  'totalCostBeforeAds',
  'platformFee',
  'sellingPlanFee',
  'fulfillmentCost',
  'promotionCost',
  'otherCost',
  'refundReserve',
  'grossProfit',
  'netProfit',
  'breakEvenAdSpend',
  'maxCpc',
  'profitMargin',
  'contributionMargin',
];

describe('the largest accepted values', () => {
  // Each marketplace at the edges: every amount at the top, every rate at 100 %, and the sign flips.
  const edges: Array<[string, (suffix: string) => number]> = [
    ['every field at its maximum', (suffix) => (suffix === '%' ? 100 : MAX_AMOUNT)],
    ['amounts at the maximum, rates at 0', (suffix) => (suffix === '%' ? 0 : MAX_AMOUNT)],
    ['amounts at the negative maximum', (suffix) => (suffix === '%' ? 100 : -MAX_AMOUNT)],
  ];
  it.each(
    platformProfiles.flatMap((platform) => edges.map(([name, fill]) => [platform.id, name, platform, fill] as const)),
  )('%s with %s gives finite figures', (_id, _name, platform, fill) => {
    const values = platformDefaults(platform);
    for (const field of platform.roiFields) values[field.key] = fill(field.suffix);
    const result = computeRoi(platform, values);
    for (const key of FIGURES) expect(Number.isFinite(result[key]), `${platform.id} ${key}`).toBe(true);
    for (const item of result.feeBreakdown) expect(Number.isFinite(item.amount), item.label).toBe(true);
    const texts = describeRoiResult(result);
    const { breakEvenRoas: _roas, ...figures } = texts;
    for (const text of Object.values(figures)) expect(text).not.toMatch(/∞|—/u);
    const insights = buildRoiInsights(result, []);
    expect(insights.map((insight) => insight.detail).join()).not.toMatch(/∞|—/u);
  });

  it('never shows an overflowed loss as ∞', () => {
    expect([money(-Infinity), money(Number.NaN), shortAmount(-Infinity), percent(-Infinity)]).toEqual([
      '—',
      '—',
      '—',
      '—',
    ]);
  });
});
