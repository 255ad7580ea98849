import { describe, expect, it } from 'vitest';
import { getPlatformProfile, platformDefaults, type RoiValues } from '../../core/platformProfiles';
import type { RoiResult } from './roi';
import {
  aggregateSkuRows,
  computeSkuRows,
  createSkuRow,
  defaultSkuRows,
  diagnoseMultiSku,
  normalizeSkuRows,
  removeSkuRow,
  skuDecision,
  summarizeSkuValues,
  type SkuRow,
} from './skuRows';

// Lazada with no rates set charges nothing but the inputs below, which keeps the arithmetic short.
const lazada = getPlatformProfile('lazada');
const ids = (): (() => string) => {
  let next = 0;
  return () => `id-${++next}`;
};
const row = (id: string, title: string, values: RoiValues): SkuRow => ({
  id,
  sku: id.toUpperCase(),
  title,
  values: { ...platformDefaults(lazada), ...values },
});

// A: gross = net = 100 - 40 - 10 = 50; margin 0.5; ROI +∞; ROAS 2; CPC 50 × 2 % = 1; payback 1.25
const A = row('a', '标准款', { price: 100, cost: 40, shipping: 10, conversionRate: 2 });
// B: gross 40; net 20 after 20 of ads; margin 0.1; ROI 1; ROAS 5; payback 20 / 150
const B = row('b', '套装款', { price: 200, cost: 150, shipping: 10, adSpend: 20 });
// C: negative price (an error); R = 0; gross = net = -5; ROI 0; ROAS +∞; payback -1
const C = row('c', '瑕疵款', { price: -10, cost: 5 });
// D: rebate 150 (an error) but profitable: gross = net = 80; margin 0.8; ROI +∞; ROAS 0; payback 4
const D = row('d', '赠品款', { price: 100, cost: 20, adRebateRate: 150 });
// E: valid loss: gross 0, net -5 after 5 of ads; margin -0.1
const E = row('e', '亏损款', { price: 50, cost: 40, shipping: 10, adSpend: 5 });

describe('row list', () => {
  it('starts with the two default rows', () => {
    expect(defaultSkuRows(lazada, ids())).toEqual([
      { id: 'id-1', sku: 'SKU-1', title: '标准款', values: platformDefaults(lazada) },
      { id: 'id-2', sku: 'SKU-2', title: '套装款', values: platformDefaults(lazada) },
    ]);
  });

  it('uses random UUIDs by default', () => {
    const [first, second] = defaultSkuRows(lazada);
    expect(first?.id).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    expect(first?.id).not.toBe(second?.id);
  });

  it('names an added row after the clock and the row count', () => {
    expect(createSkuRow(lazada, 2, 1718000012345, () => 'new')).toEqual({
      id: 'new',
      sku: 'SKU-12345',
      title: 'SKU 3',
      values: platformDefaults(lazada),
    });
  });

  it('refuses to remove the last row', () => {
    expect(removeSkuRow([A], 'a')).toBeUndefined();
    expect(removeSkuRow([A, B], 'a')).toEqual([B]);
  });

  it.each([
    ['an empty list', []],
    ['no list at all', undefined],
    ['something else', { rows: [] }],
  ])('normalises %s to the default rows', (_name, stored) => {
    expect(normalizeSkuRows(lazada, stored, ids()).map((entry) => entry.title)).toEqual(['标准款', '套装款']);
  });

  it('normalises stored rows by position', () => {
    const stored = [
      { id: 'keep', sku: 'A-1', title: '红色', values: { price: 9, cost: Number.NaN, note: 'x' } },
      {},
      'junk',
    ];
    expect(normalizeSkuRows(lazada, stored, ids())).toEqual([
      { id: 'keep', sku: 'A-1', title: '红色', values: { ...platformDefaults(lazada), price: 9 } },
      { id: 'id-1', sku: 'SKU-2', title: 'SKU 2', values: platformDefaults(lazada) },
      { id: 'id-2', sku: 'SKU-3', title: 'SKU 3', values: platformDefaults(lazada) },
    ]);
  });

  it('computes each row with its issues and fallback names', () => {
    const [first, second] = computeSkuRows(lazada, [A, { ...C, sku: '', title: ' ' }]);
    expect(first).toMatchObject({ id: 'a', sku: 'A', title: '标准款', issues: [] });
    expect(first?.result.netProfit).toBe(50);
    expect(second).toMatchObject({ id: 'c', sku: 'SKU-2', title: 'SKU 2' });
    expect(second?.issues.map((issue) => issue.message)).toEqual(['售价不能为负数']);
  });
});

describe('aggregate and summary', () => {
  const computed = computeSkuRows(lazada, [A, B, C, D]);
  const aggregate = aggregateSkuRows(computed);

  it('is the mean of the rows, unbounded ratios counting as 0', () => {
    const expected: Partial<RoiResult> = {
      revenue: 100, // (100 + 200 + 0 + 100) / 4
      totalCostBeforeAds: 58.75, // (50 + 160 + 5 + 20) / 4
      fulfillmentCost: 5, // (10 + 10) / 4
      grossProfit: 41.25, // (50 + 40 - 5 + 80) / 4
      netProfit: 36.25, // (50 + 20 - 5 + 80) / 4
      promotionCost: 5, // 20 / 4
      roi: 0.25, // (0 + 1 + 0 + 0) / 4
      breakEvenRoas: 1.75, // (2 + 5 + 0 + 0) / 4
      breakEvenAdSpend: 42.5, // (50 + 40 + 0 + 80) / 4
      maxCpc: 0.25, // 1 / 4
      profitMargin: 0.35, // (0.5 + 0.1 + 0 + 0.8) / 4
      contributionMargin: 0.375, // (0.5 + 0.2 + 0 + 0.8) / 4
      paybackMultiple: (1.25 + 20 / 150 - 1 + 4) / 4,
    };
    for (const [field, value] of Object.entries(expected)) {
      expect(aggregate[field as keyof RoiResult] as number, field).toBeCloseTo(value as number, 12);
    }
  });

  it('averages the breakdown by item id', () => {
    const amount = (id: string) => aggregate.feeBreakdown.find((entry) => entry.id === id)?.amount;
    expect(aggregate.feeBreakdown.map((entry) => entry.id)).toEqual(
      computed[0].result.feeBreakdown.map((entry) => entry.id),
    );
    expect(amount('productCost')).toBeCloseTo(53.75, 12); // (40 + 150 + 5 + 20) / 4
    expect(amount('adSpend')).toBeCloseTo(5, 12);
    expect(amount('adRebate')).toBe(0);
  });

  it('merges items in order of first appearance, keeping the last label and the last note', () => {
    const zero = aggregateSkuRows([]);
    const withBreakdown = (feeBreakdown: RoiResult['feeBreakdown']) => ({ result: { ...zero, feeBreakdown } });
    const merged = aggregateSkuRows([
      withBreakdown([
        { id: 'a', label: 'A1', amount: 3, note: 'n1' },
        { id: 'b', label: 'B1', amount: 6 },
      ]),
      withBreakdown([
        { id: 'c', label: 'C2', amount: 9 },
        { id: 'a', label: 'A2', amount: 6 },
      ]),
      withBreakdown([{ id: 'b', label: 'B3', amount: 3, note: 'n3' }]),
    ]);
    // a = 3/3 + 6/3; b = 6/3 + 3/3; c = 9/3
    expect(merged.feeBreakdown).toEqual([
      { id: 'a', label: 'A2', amount: 3, note: 'n1' },
      { id: 'b', label: 'B3', amount: 3, note: 'n3' },
      { id: 'c', label: 'C2', amount: 3 },
    ]);
  });

  it('is all zeros without rows', () => {
    const empty = aggregateSkuRows([]);
    expect(empty.revenue).toBe(0);
    expect(empty.breakEvenRoas).toBe(0);
    expect(empty.feeBreakdown).toEqual([]);
  });

  it('counts profitable rows among valid ones only, but averages every row', () => {
    expect(summarizeSkuValues(aggregate, computed)).toEqual({
      skuCount: 4,
      profitableSkuCount: 2, // A and B; D profits but has an error
      price: 97.5, // (100 + 200 - 10 + 100) / 4
      cost: 53.75,
      adSpend: 5,
      averageRevenue: aggregate.revenue,
      averageNetProfit: aggregate.netProfit,
      averageProfitMargin: aggregate.profitMargin, // 0.35, D included
      averageRoi: aggregate.roi,
      averageBreakEvenRoas: aggregate.breakEvenRoas,
      averageMaxCpc: aggregate.maxCpc,
    });
  });
});

describe('decision badge', () => {
  // F: net 100 - 82 = 18, margin exactly 0.18
  const F = row('f', '边界款', { price: 100, cost: 82 });
  it.each<[string, SkuRow, string, string]>([
    ['an error with a loss', C, 'bad', '需修正'],
    ['an error with a profit', D, 'bad', '需修正'],
    ['a loss', E, 'bad', '暂不建议'],
    ['margin 0.1', B, 'warn', '小预算测试'],
    ['margin exactly 0.18', F, 'good', '可优先测试'],
    ['margin 0.5', A, 'good', '可优先测试'],
  ])('%s', (_name, input, tone, label) => {
    const [computed] = computeSkuRows(lazada, [input]);
    expect(skuDecision(computed)).toEqual({ tone, label });
  });
});

describe('diagnoseMultiSku', () => {
  const CPC = '开售前先用假设转化率估算 CPC 红线，开售后再用真实点击-成交数据回填。';
  const CALIBRATE = '多 SKU 分析适合先做投放优先级排序，最终仍需用平台后台真实费用校准。';
  const SIMILAR = 'SKU 之间差异较小，可继续补充售后损耗和真实投放转化数据拉开判断。';
  const A2 = { ...A, id: 'a2', title: '标准款二号' };

  it.each<[string, string, SkuRow[], string, string, string, string, string]>([
    [
      // valid A and B, both profitable; mean margin (0.5 + 0.1) / 2 = 0.3
      'errors left out, best and worst named',
      '夏季防晒衣',
      [A, B, C, D],
      'good',
      '可优先筛选放量 SKU',
      '夏季防晒衣 在 Lazada 下共有 4 个 SKU，2 个当前盈利，平均利润率 30.0%。当前优先候选是 标准款，单件净利 50。',
      '优先用 标准款 做小预算验证，广告费红线参考 50。',
      '套装款 当前表现最弱，先检查成本、履约费、退款率或定价。',
    ],
    [
      // one of two valid rows loses: mean margin (0.5 - 0.1) / 2 = 0.2
      'a losing row',
      '夏季防晒衣',
      [A, E],
      'warn',
      '建议分层小预算测试',
      '夏季防晒衣 在 Lazada 下共有 2 个 SKU，1 个当前盈利，平均利润率 20.0%。当前优先候选是 标准款，单件净利 50。',
      '优先用 标准款 做小预算验证，广告费红线参考 50。',
      '亏损款 当前表现最弱，先检查成本、履约费、退款率或定价。',
    ],
    [
      'every row profitable but thin',
      '夏季防晒衣',
      [B],
      'warn',
      '建议分层小预算测试',
      '夏季防晒衣 在 Lazada 下共有 1 个 SKU，1 个当前盈利，平均利润率 10.0%。当前优先候选是 套装款，单件净利 20。',
      '优先用 套装款 做小预算验证，广告费红线参考 40。',
      SIMILAR,
    ],
    [
      'no profitable row',
      '夏季防晒衣',
      [E],
      'bad',
      '暂不建议直接投放',
      '夏季防晒衣 在 Lazada 下共有 1 个 SKU，0 个当前盈利，平均利润率 -10.0%。当前优先候选是 亏损款，单件净利 -5。',
      '优先用 亏损款 做小预算验证，广告费红线参考 0。',
      SIMILAR,
    ],
    [
      // equal net profit: the first row is both best and worst
      'a tie',
      '夏季防晒衣',
      [A, A2],
      'good',
      '可优先筛选放量 SKU',
      '夏季防晒衣 在 Lazada 下共有 2 个 SKU，2 个当前盈利，平均利润率 50.0%。当前优先候选是 标准款，单件净利 50。',
      '优先用 标准款 做小预算验证，广告费红线参考 50。',
      SIMILAR,
    ],
    [
      'only invalid rows, unnamed product',
      '',
      [C, D],
      'bad',
      '暂不建议直接投放',
      '当前产品 在 Lazada 的多 SKU 参数存在关键错误，请先修正售价、成本或费率后再分析。',
      '先补齐 SKU 参数，再判断优先测试对象。',
      SIMILAR,
    ],
    [
      'no rows',
      '夏季防晒衣',
      [],
      'bad',
      '暂不建议直接投放',
      '夏季防晒衣 在 Lazada 的多 SKU 参数存在关键错误，请先修正售价、成本或费率后再分析。',
      '先补齐 SKU 参数，再判断优先测试对象。',
      SIMILAR,
    ],
  ])('%s', (_name, productName, rows, tone, verdict, summary, first, second) => {
    expect(diagnoseMultiSku(productName, lazada, computeSkuRows(lazada, rows))).toEqual({
      tone,
      verdict,
      summary,
      nextActions: [first, second, CPC, CALIBRATE],
    });
  });
});
