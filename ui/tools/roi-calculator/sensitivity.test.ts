import { describe, expect, it } from 'vitest';
import { getPlatformProfile, platformDefaults, platformProfiles, type RoiValues } from '../../core/platformProfiles';
import { computeRoi } from './roi';
import {
  MAIN_COMMISSION_KEYS,
  adjustedValue,
  applyOffsets,
  rankSensitivity,
  sensitivityInputs,
  type SensitivityRanking,
} from './sensitivity';

const valuesOf = (platformId: string, own: RoiValues): RoiValues => ({
  ...platformDefaults(getPlatformProfile(platformId)),
  ...own,
});

describe('sensitivityInputs', () => {
  it.each(platformProfiles.map((platform) => [platform.id, platform] as const))(
    '%s: the common inputs and its own commission field',
    (_, platform) => {
      const keys = sensitivityInputs(platform).map((input) => input.key);
      const commission = MAIN_COMMISSION_KEYS[platform.id];
      expect(keys).toEqual(['price', 'cost', 'adSpend', 'refundRate', ...(commission ? [commission] : [])]);
      // Every key is a field the marketplace's form really has.
      for (const key of keys) expect(platform.roiFields.map((field) => field.key)).toContain(key);
    },
  );

  it('labels the commission with the Chinese half of the field label and keeps the suffixes', () => {
    expect(sensitivityInputs(getPlatformProfile('amazon'))).toEqual([
      { key: 'price', label: '售价', suffix: '$' },
      { key: 'cost', label: '商品成本', suffix: '$' },
      { key: 'adSpend', label: '广告花费', suffix: '$' },
      { key: 'refundRate', label: '退款率', suffix: '%' },
      { key: 'referralFeeRate', label: '销售佣金', suffix: '%' },
    ]);
    expect(sensitivityInputs(getPlatformProfile('京东')).at(-1)).toEqual({
      key: 'categoryCommissionRate',
      label: '类目扣点/技术服务费',
      suffix: '%',
    });
    expect(sensitivityInputs(getPlatformProfile('shopify')).map((input) => input.key)).not.toContain('paymentFeeRate');
  });
});

describe('applyOffsets', () => {
  const platform = getPlatformProfile('amazon');
  const inputs = sensitivityInputs(platform);
  const values = valuesOf('amazon', { price: 19.99, cost: 7, refundRate: 80, referralFeeRate: 15 });

  it('keeps the very same values while nothing is moved', () => {
    expect(applyOffsets(values, inputs, {})).toBe(values);
    expect(applyOffsets(values, inputs, { price: 0 })).toBe(values);
  });

  it.each<[string, Record<string, number>, RoiValues]>([
    // 19.99 × 1.13 = 22.5887 → held to the cent
    ['an amount to the cent', { price: 13 }, { price: 22.59 }],
    ['a cut of half', { cost: -50 }, { cost: 3.5 }],
    // 80 % × 1.5 = 120 % is no refund rate: held at 100 %
    ['a percentage held at 100', { refundRate: 50 }, { refundRate: 100 }],
    ['a percentage', { referralFeeRate: -20 }, { referralFeeRate: 12 }],
    ['an unmoved neighbour untouched', { price: 10, cost: 0 }, { price: 21.99, cost: 7 }],
  ])('%s', (_, offsets, expected) => {
    const next = applyOffsets(values, inputs, offsets);
    expect(next).toEqual({ ...values, ...expected });
    expect(values.price).toBe(19.99);
  });

  it('leaves a zero at zero whatever the offset', () => {
    expect(adjustedValue(0, 50, false)).toBe(0);
    expect(applyOffsets(values, inputs, { adSpend: -30 }).adSpend).toBe(0);
  });
});

describe('rankSensitivity', () => {
  interface Case {
    platformId: string;
    values: RoiValues;
    /** Expected order of the ranked inputs and their net profit change for -10 % / +10 %. */
    ranked: Array<[key: string, down: number, up: number]>;
    zero: string[];
  }
  const cases: Array<[string, Case]> = [
    [
      // net = 100 − 40 − 15 (referral) − 10 (ads) − 5 (refund) = 30; a price step moves revenue, referral and refund
      'Amazon, referral above its minimum',
      {
        platformId: 'amazon',
        values: { price: 100, cost: 40, referralFeeRate: 15, referralFeeMinimum: 0.3, adSpend: 10, refundRate: 5 },
        ranked: [
          ['price', -8, 8],
          ['cost', 4, -4],
          ['referralFeeRate', 1.5, -1.5],
          ['adSpend', 1, -1],
          ['refundRate', 0.5, -0.5],
        ],
        zero: [],
      },
    ],
    [
      // referral = max(10 × 15 %, 2) = 2 either way: moving the rate changes nothing; nothing spent on ads
      'Amazon, the minimum referral fee decides',
      {
        platformId: 'amazon',
        values: { price: 10, cost: 4, referralFeeRate: 15, referralFeeMinimum: 2, refundRate: 10 },
        ranked: [
          ['price', -0.9, 0.9],
          ['cost', 0.4, -0.4],
          ['refundRate', 0.1, -0.1],
          ['referralFeeRate', 0, 0],
        ],
        zero: ['adSpend'],
      },
    ],
    [
      // rebate 20 % of 50: the ads cost 40, so a 10 % ad step moves the net by 4, not 5
      'Taobao with an ad rebate',
      {
        platformId: '淘宝-天猫',
        values: { price: 200, cost: 60, categoryCommissionRate: 5, adSpend: 50, adRebateRate: 20, refundRate: 0 },
        ranked: [
          ['price', -19, 19],
          ['cost', 6, -6],
          ['adSpend', 4, -4],
          ['categoryCommissionRate', 1, -1],
        ],
        zero: ['refundRate'],
      },
    ],
    [
      // final value fee = 50 × 13.25 % + 0.40: only the rate part moves
      'eBay with a fixed final value part',
      {
        platformId: 'ebay',
        values: { price: 50, cost: 20, finalValueFeeRate: 13.25, finalValueFeeFixed: 0.4, refundRate: 95 },
        // +10 % of a 95 % refund rate stops at 100 %: 5 points, against 9.5 points down
        // a price step of 5 keeps 1 − 13.25 % − 95 % = −8.25 % of itself: the net falls as the price rises
        ranked: [
          ['refundRate', 4.75, -2.5],
          ['cost', 2, -2],
          ['finalValueFeeRate', 0.6625, -0.6625],
          ['price', 0.4125, -0.4125],
        ],
        zero: ['adSpend'],
      },
    ],
    [
      'Shopify, no commission to move',
      {
        platformId: 'shopify',
        values: { price: 30, cost: 12, paymentFeeRate: 2.9, adSpend: 6, refundRate: 3 },
        // a price step of 3 keeps 1 − 2.9 % − 3 % of itself
        ranked: [
          ['price', -2.823, 2.823],
          ['cost', 1.2, -1.2],
          ['adSpend', 0.6, -0.6],
          ['refundRate', 0.09, -0.09],
        ],
        zero: [],
      },
    ],
  ];

  it.each(cases)('%s', (_, { platformId, values: own, ranked, zero }) => {
    const platform = getPlatformProfile(platformId);
    const values = valuesOf(platformId, own);
    const inputs = sensitivityInputs(platform);
    const ranking: SensitivityRanking = rankSensitivity(platform, values, inputs);

    expect(ranking.netProfit).toBe(computeRoi(platform, values).netProfit);
    expect(ranking.bars.map((bar) => bar.key)).toEqual(ranked.map(([key]) => key));
    expect(ranking.zero.map((input) => input.key)).toEqual(zero);
    for (const [key, down, up] of ranked) {
      const bar = ranking.bars.find((item) => item.key === key)!;
      expect(bar.value).toBe(values[key]);
      expect(bar.downDelta).toBeCloseTo(down, 9);
      expect(bar.upDelta).toBeCloseTo(up, 9);
    }
  });

  it('gives the same changes as computing the moved inputs directly', () => {
    const platform = getPlatformProfile('lazada');
    const values = valuesOf('lazada', { price: 88, cost: 30, commissionFeeRate: 8, adSpend: 9, refundRate: 4 });
    const base = computeRoi(platform, values).netProfit;
    for (const bar of rankSensitivity(platform, values, sensitivityInputs(platform)).bars) {
      const value = values[bar.key];
      expect(bar.downDelta).toBe(computeRoi(platform, { ...values, [bar.key]: value * 0.9 }).netProfit - base);
      expect(bar.upDelta).toBe(computeRoi(platform, { ...values, [bar.key]: value * 1.1 }).netProfit - base);
    }
  });
});
