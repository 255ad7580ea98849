import { describe, expect, it } from 'vitest';
import type { FeeStack } from './feeModels';
import { getPlatformProfile, type RoiValues } from '../../core/platformProfiles';
import {
  buildRoiInsights,
  computeRoi,
  describeRoiResult,
  diagnoseSingleSku,
  finishRoi,
  validateRoiValues,
  type RoiDiagnosis,
  type RoiInsight,
  type RoiIssue,
  type RoiResult,
} from './roi';

const stack = (overrides: Partial<FeeStack>): FeeStack => ({
  revenue: 0,
  cost: 0,
  fulfillmentCost: 0,
  platformFee: 0,
  sellingPlanFee: 0,
  refundReserve: 0,
  promotionCost: 0,
  otherCost: 0,
  conversionRate: 0,
  adRebateRate: 0,
  feeBreakdown: [],
  ...overrides,
});

describe('finishRoi sentinels', () => {
  it.each<[string, Partial<FeeStack>, Partial<RoiResult>]>([
    // gross = net = 60 with nothing spent on promotion: ROI unbounded; payback 60 / 40
    [
      'no promotion cost, a profit',
      { revenue: 100, cost: 40 },
      { roi: Infinity, breakEvenRoas: 100 / 60, paybackMultiple: 1.5 },
    ],
    // gross = net = -10: ROI 0, nothing to spend on ads, so break-even ROI +∞
    [
      'no promotion cost, a loss',
      { revenue: 10, cost: 20 },
      { roi: 0, breakEvenAdSpend: 0, breakEvenRoas: Infinity, maxCpc: 0, paybackMultiple: -0.5 },
    ],
    [
      'no promotion cost, break-even',
      { revenue: 20, cost: 20 },
      { roi: 0, breakEvenRoas: Infinity, paybackMultiple: 0 },
    ],
    ['zero revenue', { revenue: 0, cost: 5 }, { profitMargin: 0, contributionMargin: 0, breakEvenRoas: Infinity }],
    // a negative other cost leaves a profit without revenue: ROAS = 0 / 5
    [
      'zero revenue with a profit',
      { revenue: 0, otherCost: -5 },
      { grossProfit: 5, profitMargin: 0, breakEvenRoas: 0, roi: Infinity, paybackMultiple: Infinity },
    ],
    ['zero cost, a profit', { revenue: 10, promotionCost: 2 }, { netProfit: 8, roi: 4, paybackMultiple: Infinity }],
    ['zero cost, a loss', { revenue: 10, otherCost: 12 }, { netProfit: -2, paybackMultiple: 0 }],
    // rebate ≥ 100 %: the back-office budget is unlimited while there is a profit to spend
    [
      'rebate 100 % with a profit',
      { revenue: 100, cost: 50, adRebateRate: 1 },
      { breakEvenAdSpend: 50, breakEvenRoas: 0 },
    ],
    ['rebate 150 % with a profit', { revenue: 100, cost: 50, adRebateRate: 1.5 }, { breakEvenRoas: 0 }],
    // ... but a unit with nothing to spend never breaks even, whatever the rebate
    [
      'rebate 100 % with a loss',
      { revenue: 100, cost: 120, adRebateRate: 1 },
      { breakEvenAdSpend: 0, breakEvenRoas: Infinity },
    ],
    ['rebate 150 % at zero gross profit', { revenue: 100, cost: 100, adRebateRate: 1.5 }, { breakEvenRoas: Infinity }],
    // 50 / (1 - 0.9) = 500 of back-office spend: ROAS 100 / 500
    ['rebate 90 %', { revenue: 100, cost: 50, adRebateRate: 0.9 }, { breakEvenRoas: 0.2 }],
  ])('%s', (_name, input, expected) => {
    const result = finishRoi(stack(input));
    for (const [field, value] of Object.entries(expected)) {
      const actual = result[field as keyof RoiResult] as number;
      if (Number.isFinite(value)) expect(actual, field).toBeCloseTo(value as number, 12);
      else expect(actual, field).toBe(value);
    }
    for (const [field, value] of Object.entries(result)) {
      if (typeof value === 'number') expect(Number.isNaN(value), `${field} is NaN`).toBe(false);
    }
  });
});

describe('the calculator examples', () => {
  const lazada = getPlatformProfile('lazada');
  it.each<[string, RoiValues, Record<string, string>, Partial<RoiResult>]>([
    // gross = net = 100 - 40 - 10 = 50; ROAS 100 / 50
    [
      'no advertising',
      { price: 100, cost: 40, shipping: 10 },
      { roi: '未投放', breakEvenRoas: '2.00', profitMargin: '50.0%' },
      { netProfit: 50, breakEvenAdSpend: 50 },
    ],
    // E = 20 - 2 = 18; net = 50 - 18 = 32; ROI 32 / 18 = 1.78; ROAS = 100 / (50 / 0.9) = 1.80
    [
      'ad spend 20 with a 10 % rebate',
      { price: 100, cost: 40, shipping: 10, adSpend: 20, adRebateRate: 10 },
      { roi: '1.8', breakEvenRoas: '1.80' },
      { promotionCost: 18, netProfit: 32, roi: 32 / 18 },
    ],
  ])('%s', (_name, values, texts, numbers) => {
    const result = computeRoi(lazada, values);
    expect(describeRoiResult(result)).toMatchObject(texts);
    for (const [field, value] of Object.entries(numbers)) {
      expect(result[field as keyof RoiResult] as number, field).toBeCloseTo(value as number, 12);
    }
  });
});

describe('validateRoiValues', () => {
  const valid: RoiValues = { price: 100, cost: 40, shipping: 10, adSpend: 0, refundRate: 0 };
  const issue = (field: string, message: string): RoiIssue => ({ field, severity: 'error', message });
  const NOT_A_NUMBER = '字段必须是有效数字';
  const OUT_OF_RANGE = '百分比字段必须在 0 到 100 之间';

  it.each<[string, Partial<RoiValues>, RoiIssue[]]>([
    ['valid inputs', valid, []],
    [
      'all required inputs missing',
      {},
      ['price', 'cost', 'shipping', 'adSpend', 'refundRate'].map((key) => issue(key, NOT_A_NUMBER)),
    ],
    ['a price that is not a number', { ...valid, price: Number.NaN }, [issue('price', NOT_A_NUMBER)]],
    [
      'an infinite negative cost',
      { ...valid, cost: -Infinity },
      [issue('cost', NOT_A_NUMBER), issue('cost', '成本、物流和广告费不能为负数')],
    ],
    ['a negative price', { ...valid, price: -1 }, [issue('price', '售价不能为负数')]],
    [
      'negative cost, shipping and ad spend',
      { ...valid, adSpend: -3, shipping: -2, cost: -1 },
      ['cost', 'shipping', 'adSpend'].map((key) => issue(key, '成本、物流和广告费不能为负数')),
    ],
    ['a percent at exactly 100', { ...valid, refundRate: 100, adRebateRate: 100, conversionRate: 0 }, []],
    ['a percent at 100.5', { ...valid, refundRate: 100.5 }, [issue('refundRate', OUT_OF_RANGE)]],
    ['a rebate of 150', { ...valid, adRebateRate: 150 }, [issue('adRebateRate', OUT_OF_RANGE)]],
    // percent issues follow the fixed key order, not the order of the values
    [
      'two percents out of range',
      { ...valid, conversionRate: -1, referralFeeRate: 101 },
      [issue('referralFeeRate', OUT_OF_RANGE), issue('conversionRate', OUT_OF_RANGE)],
    ],
    ['an amount field other than the three', { ...valid, otherFee: -5, referralFeeMinimum: -1 }, []],
  ])('%s', (_name, values, expected) => {
    expect(validateRoiValues(values)).toEqual(expected);
  });

  it('still lets the numbers be computed', () => {
    const values = { ...valid, price: -1, adRebateRate: 150 };
    expect(validateRoiValues(values)).toHaveLength(2);
    expect(computeRoi(getPlatformProfile('lazada'), values).grossProfit).toBe(-50);
  });
});

describe('insights and the single-SKU diagnosis', () => {
  const lazada = getPlatformProfile('lazada');
  const RETURN_REFUND_ACTION = '保持当前退款预留，并用真实售后数据定期修正。';

  interface Case {
    name: string;
    productName: string;
    values: RoiValues;
    insights: Array<[RoiInsight['tone'], string, string]>;
    diagnosis: RoiDiagnosis;
  }

  const cases: Case[] = [
    {
      // gross = net = 50; contribution 0.5; ROAS 2; CPC 50 × 2 % = 1
      name: 'room to advertise',
      productName: '夏季防晒衣',
      values: { price: 100, cost: 40, shipping: 10, conversionRate: 2 },
      insights: [
        ['good', '单单盈利', '当前广告费下每单净利 50。'],
        ['good', '可投放毛利', '盈亏平衡广告费约 50 / 单。'],
        ['good', '后台保本 ROI', '后台 ROI 高于 2.00 才能覆盖返点后的单单广告费。'],
      ],
      diagnosis: {
        tone: 'good',
        verdict: '具备投放空间',
        summary:
          '夏季防晒衣 在 Lazada 口径下，当前单单净利 50，利润率 50.0%，后台保本 ROI 2.00。可进入小批量投放测试，并持续观察真实转化数据。',
        nextActions: [
          '以 50 作为单单广告费红线。',
          '预估 CPC 红线约 1，该值基于假设转化率，开售后需用真实点击-成交数据回填。',
          RETURN_REFUND_ACTION,
          '当前广告费下每单净利 50。',
        ],
      },
    },
    {
      // refund 6; gross = 100 - 40 - 10 - 6 = 44; net = 44 - 60 = -16; ROAS 100 / 44 = 2.27
      name: 'a loss with a high refund rate',
      productName: '夏季防晒衣',
      values: { price: 100, cost: 40, shipping: 10, adSpend: 60, refundRate: 6 },
      insights: [
        ['bad', '单单亏损', '当前广告费下每单亏损 16。'],
        ['good', '可投放毛利', '盈亏平衡广告费约 44 / 单。'],
        ['good', '后台保本 ROI', '后台 ROI 高于 2.27 才能覆盖返点后的单单广告费。'],
      ],
      diagnosis: {
        tone: 'bad',
        verdict: '暂不建议放量',
        summary:
          '夏季防晒衣 在 Lazada 口径下，当前单单净利 -16，利润率 -16.0%，后台保本 ROI 2.27。建议先下调广告费、优化成本或提高售价，再进入放量。',
        nextActions: [
          '将广告费控制在 44 以内，避免单单亏损。',
          '预估 CPC 红线约 0，该值基于假设转化率，开售后需用真实点击-成交数据回填。',
          '退款率偏高，优先检查商品描述、尺码/规格和售后承诺。',
          '当前广告费下每单亏损 16。',
        ],
      },
    },
    {
      // gross = net = 15; contribution 0.15 (narrow); ROAS 100 / 15 = 6.67 (steep); refund 5 % is not high
      name: 'a narrow margin, unnamed product',
      productName: '  ',
      values: { price: 100, cost: 65, shipping: 15, refundRate: 5 },
      insights: [
        ['good', '单单盈利', '当前广告费下每单净利 15。'],
        ['warn', '毛利空间偏窄', '扣除成本、履约、平台费和退款预留后，投放容错较低。'],
        ['warn', '后台保本 ROI', '后台 ROI 高于 6.67 才能覆盖返点后的单单广告费。'],
      ],
      diagnosis: {
        tone: 'warn',
        verdict: '可小预算验证',
        summary:
          '当前产品 在 Lazada 口径下，当前单单净利 15，利润率 15.0%，后台保本 ROI 6.67。建议控制测试预算，优先优化成本和退款率。',
        nextActions: [
          '以 15 作为单单广告费红线。',
          '预估 CPC 红线约 0，该值基于假设转化率，开售后需用真实点击-成交数据回填。',
          RETURN_REFUND_ACTION,
          '当前广告费下每单净利 15。',
        ],
      },
    },
    {
      // gross = net = 22.5; contribution 0.225 (not narrow) but ROAS 100 / 22.5 = 4.44 (steep)
      name: 'a steep break-even ROI only',
      productName: '保温杯',
      values: { price: 100, cost: 77.5 },
      insights: [
        ['good', '单单盈利', '当前广告费下每单净利 22.50。'],
        ['good', '可投放毛利', '盈亏平衡广告费约 22.50 / 单。'],
        ['warn', '后台保本 ROI', '后台 ROI 高于 4.44 才能覆盖返点后的单单广告费。'],
      ],
      diagnosis: {
        tone: 'warn',
        verdict: '可小预算验证',
        summary:
          '保温杯 在 Lazada 口径下，当前单单净利 22.5，利润率 22.5%，后台保本 ROI 4.44。可进入小批量投放测试，并持续观察真实转化数据。',
        nextActions: [
          '以 22.5 作为单单广告费红线。',
          '预估 CPC 红线约 0，该值基于假设转化率，开售后需用真实点击-成交数据回填。',
          RETURN_REFUND_ACTION,
          '当前广告费下每单净利 22.50。',
        ],
      },
    },
    {
      // everything 0: no profit, contribution 0 is narrow, ROAS +∞ gives no ROAS insight
      name: 'all inputs 0',
      productName: '',
      values: {},
      insights: [
        ['good', '单单盈利', '当前广告费下每单净利 0。'],
        ['warn', '毛利空间偏窄', '扣除成本、履约、平台费和退款预留后，投放容错较低。'],
      ],
      diagnosis: {
        tone: 'warn',
        verdict: '可小预算验证',
        summary:
          '当前产品 在 Lazada 口径下，当前单单净利 0，利润率 0.0%，后台保本 ROI ∞。建议控制测试预算，优先优化成本和退款率。',
        nextActions: [
          '以 0 作为单单广告费红线。',
          '预估 CPC 红线约 0，该值基于假设转化率，开售后需用真实点击-成交数据回填。',
          RETURN_REFUND_ACTION,
          '当前广告费下每单净利 0。',
        ],
      },
    },
    {
      // price -5 is an input error; R = 0, gross = net = -10, margins 0, ROAS +∞
      name: 'an input error',
      productName: '夏季防晒衣',
      values: { price: -5, cost: 10, shipping: 0, adSpend: 0, refundRate: 0 },
      insights: [['bad', '输入需修正', '存在无效字段，先修正后再判断利润和投放空间。']],
      diagnosis: {
        tone: 'bad',
        verdict: '暂不建议放量',
        summary:
          '夏季防晒衣 在 Lazada 口径下，当前单单净利 -10，利润率 0.0%，后台保本 ROI ∞。建议先下调广告费、优化成本或提高售价，再进入放量。',
        nextActions: [
          '将广告费控制在 0 以内，避免单单亏损。',
          '预估 CPC 红线约 0，该值基于假设转化率，开售后需用真实点击-成交数据回填。',
          RETURN_REFUND_ACTION,
          '存在无效字段，先修正后再判断利润和投放空间。',
        ],
      },
    },
  ];

  it.each(cases)('$name', ({ productName, values, insights, diagnosis }) => {
    // Fill the required inputs so that only the case's own errors count.
    const full: RoiValues = { price: 0, cost: 0, shipping: 0, adSpend: 0, refundRate: 0, ...values };
    const result = computeRoi(lazada, full);
    const built = buildRoiInsights(result, validateRoiValues(full));
    expect(built.map((entry) => [entry.tone, entry.label, entry.detail])).toEqual(insights);
    expect(diagnoseSingleSku(productName, lazada, full, result, built)).toEqual(diagnosis);
  });

  it('falls back to the standing advice without insights', () => {
    const result = computeRoi(lazada, { price: 100, cost: 40 });
    expect(diagnoseSingleSku('x', lazada, {}, result, []).nextActions[3]).toBe(
      '持续观察净利润、利润率和后台保本 ROI 三个核心指标。',
    );
  });
});
