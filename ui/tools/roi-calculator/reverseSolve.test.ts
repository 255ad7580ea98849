import { describe, expect, it } from 'vitest';
import { getPlatformProfile, platformDefaults, type PlatformId, type RoiValues } from '../../core/platformProfiles';
import { marketplaceCurrency } from './exchangeRates';
import { computeRoi } from './roi';
import {
  goalTolerance,
  goalFigure,
  solveBreakEvenPrice,
  solveMaxCost,
  solveMaxCostWith,
  solvePrice,
  solvePriceWith,
  type Evaluate,
  type SolveGoal,
} from './reverseSolve';

// One product on each marketplace: cost, shipping and advertising plus the marketplace's own fees.
const BASE = { price: 100, cost: 30, shipping: 8, adSpend: 6, adRebateRate: 10, refundRate: 3, otherFee: 1 };
const FEES: Record<PlatformId, RoiValues> = {
  amazon: { referralFeeRate: 15, referralFeeMinimum: 0.3, individualPerItemFee: 0.99 },
  '淘宝-天猫': {
    basicSoftwareServiceFeeRate: 5,
    categoryCommissionRate: 3,
    paymentFeeRate: 0.6,
    taobaoKeCommissionRate: 8,
  },
  京东: { transactionServiceFeeRate: 5, categoryCommissionRate: 3, paymentFeeRate: 1, monthlyPlatformFeeAllocation: 2 },
  拼多多: {
    basicTechServiceFeeRate: 0.6,
    categoryTechServiceFeeRate: 2,
    duoduoJinbaoCommissionRate: 10,
    activitySubsidy: 3,
  },
  抖音电商: { basicTechServiceFeeRate: 5, paymentFeeRate: 1, selectedAllianceCommissionRate: 20 },
  快手电商: { techServiceFeeRate: 5, paymentFeeRate: 1, creatorCommissionRate: 15 },
  小红书: { techServiceFeeRate: 5, paymentChannelFeeRate: 0.6, contentCostAllocation: 4 },
  rakuten: { systemServiceFeeRate: 4, paymentFeeRate: 3, affiliateFeeRate: 2, monthlyStoreFeeAllocation: 40 },
  ozon: { ozonSalesFeeRate: 12, ozonAcquiringFeeRate: 1.5, ozonLastMileRate: 5.5, storageFeeAllocation: 3 },
  wildberries: { wbCommissionRate: 19, wbAcquiringFeeRate: 1.5, acceptanceFeeAllocation: 2 },
  shopify: { paymentFeeRate: 2.9, paymentFixedFee: 0.3, monthlyPlanAllocation: 0.5 },
  'tiktok-shop': { referralFeeRate: 6, creatorCommissionRate: 10, refundAdminRate: 1 },
  shopee: { commissionFeeRate: 8, transactionFeeRate: 2, serviceProgramFeeRate: 4 },
  lazada: { commissionFeeRate: 6, paymentFeeRate: 2, freeShippingProgramRate: 5 },
  ebay: { finalValueFeeRate: 13.25, finalValueFeeFixed: 0.4, promotedListingRate: 2, internationalFeeRate: 1.65 },
};
const valuesOn = (id: PlatformId, extra: RoiValues = {}): RoiValues => ({
  ...platformDefaults(getPlatformProfile(id)),
  ...BASE,
  // Yen amounts are whole yen and a hundred times larger.
  ...(id === 'rakuten' ? { price: 10000, cost: 3000, shipping: 800, adSpend: 600, otherFee: 100 } : {}),
  ...FEES[id],
  ...extra,
});
const stepOf = (id: PlatformId) => marketplaceCurrency(getPlatformProfile(id)).step;

/** The solved amount reaches the goal within the tolerance, and one money step lower does not reach it. */
function expectTightSolution(evaluate: Evaluate, goal: SolveGoal, amount: number, step: number, lowerFails = true) {
  const at = goalFigure(goal.kind, evaluate(amount));
  expect(Math.abs(at - goal.value)).toBeLessThanOrEqual(goalTolerance(goal.kind, step) + 1e-9);
  expect(Number.isInteger(Math.round((amount / step) * 1e6) / 1e6)).toBe(true);
  if (lowerFails) expect(goalFigure(goal.kind, evaluate(amount - step))).toBeLessThan(goal.value);
}

const ids = Object.keys(FEES) as PlatformId[];
const priceOn =
  (id: PlatformId, values: RoiValues): Evaluate =>
  (price) =>
    computeRoi({ id }, { ...values, price });

describe('the price for a target, on every marketplace', () => {
  const cases = ids.flatMap(
    (id) =>
      [
        [id, { kind: 'margin', value: 20 }],
        [id, { kind: 'margin', value: 7.5 }],
        [id, { kind: 'profit', value: id === 'rakuten' ? 1500 : 12.34 }],
      ] as Array<[PlatformId, SolveGoal]>,
  );

  it.each(cases)('%s reaches %o and no lower step does', (id, goal) => {
    const values = valuesOn(id);
    const solution = solvePrice({ id }, values, goal, stepOf(id));
    expect(solution.status).toBe('solved');
    if (solution.status !== 'solved') return;
    expect(solution.withinTolerance).toBe(true);
    expectTightSolution(priceOn(id, values), goal, solution.amount, stepOf(id));
    // What the solution reports is what the calculator shows for that price.
    expect(solution.result).toEqual(computeRoi({ id }, { ...values, price: solution.amount }));
    expect(solution.achieved).toBe(goalFigure(goal.kind, solution.result));
  });

  it.each(ids)('%s: the break-even price has a net profit of 0 and the highest cost keeps the target', (id) => {
    const values = valuesOn(id);
    const step = stepOf(id);
    const breakEven = solveBreakEvenPrice({ id }, values, step);
    expect(breakEven.status).toBe('solved');
    if (breakEven.status === 'solved') {
      expectTightSolution(priceOn(id, values), { kind: 'profit', value: 0 }, breakEven.amount, step);
    }
    const goal: SolveGoal = { kind: 'margin', value: 10 };
    const cost = solveMaxCost({ id }, values, goal, step);
    expect(cost.status).toBe('solved');
    if (cost.status !== 'solved') return;
    const costOn: Evaluate = (amount) => computeRoi({ id }, { ...values, cost: amount });
    expect(goalFigure('margin', costOn(cost.amount))).toBeGreaterThanOrEqual(goal.value - 1e-9);
    expect(goalFigure('margin', costOn(cost.amount + step))).toBeLessThan(goal.value - 1e-9);
  });
});

describe('fee shapes', () => {
  const amazon = valuesOn('amazon', {
    cost: 0.2,
    shipping: 0,
    adSpend: 0,
    refundRate: 0,
    otherFee: 0,
    individualPerItemFee: 0,
  });
  // A minimum of 30 binds below a price of 200 at 15 %.
  const highMinimum = { ...amazon, cost: 50, referralFeeMinimum: 30 };
  // A rate that changes with the price: 8 % of the whole price up to 150, 15 % above (a jump down in profit).
  const wholePriceTier: Evaluate = (price) =>
    computeRoi({ id: 'amazon' }, { ...amazon, cost: 100, price, referralFeeRate: price <= 150 ? 8 : 15 });
  // The same tiers charged marginally: 8 % of the first 150, 15 % of the rest (a kink, no jump).
  const marginalTier: Evaluate = (price) =>
    computeRoi(
      { id: 'amazon' },
      {
        ...amazon,
        cost: 100,
        price,
        referralFeeRate: 0,
        referralFeeMinimum: 0,
        otherFee: 0.08 * Math.min(price, 150) + 0.15 * Math.max(price - 150, 0),
      },
    );
  // A final value fee of 13.25 % on price plus the shipping the buyer pays (12), plus 0.40 per order.
  const ebay = valuesOn('ebay', { cost: 20, shipping: 12, adSpend: 0, finalValueFeeRate: 0, promotedListingRate: 0 });
  const onPricePlusShipping: Evaluate = (price) =>
    computeRoi({ id: 'ebay' }, { ...ebay, price, otherFee: 0.1325 * (price + 12) + 1 });

  it.each([
    // The minimum referral fee binds below a price of 2: 0.6 − 0.2 − 0.30 = 0.10.
    ['minimum fee', priceOn('amazon', amazon), { kind: 'profit', value: 0.1 }, 0.6],
    // p − 50 − 30 = 0.4 p below the price where the rate overtakes the minimum.
    ['minimum fee, margin', priceOn('amazon', highMinimum), { kind: 'margin', value: 40 }, 133.34],
    ['fixed per-order fee', priceOn('shopify', valuesOn('shopify')), { kind: 'margin', value: 25 }, undefined],
    ['fixed per-order fee, profit', priceOn('ebay', valuesOn('ebay')), { kind: 'profit', value: 5 }, undefined],
    // Reached before the tier boundary (0.92 p − 100 = 35), so not the later crossing at 158.83.
    ['tier jump, reached in the lower tier', wholePriceTier, { kind: 'profit', value: 35 }, 146.74],
    // The lower tier tops out at 38 at a price of 150; the upper tier reaches 39 at 0.85 p − 100 = 39.
    ['tier jump, reached only in the upper tier', wholePriceTier, { kind: 'profit', value: 39 }, 163.53],
    ['tier jump, margin', wholePriceTier, { kind: 'margin', value: 24 }, 147.06],
    // p − 100 − 12 − 0.15 (p − 150) = 50
    ['marginal tiers', marginalTier, { kind: 'profit', value: 50 }, 164.12],
    ['rate on price plus shipping', onPricePlusShipping, { kind: 'profit', value: 10 }, undefined],
    ['rate on price plus shipping, margin', onPricePlusShipping, { kind: 'margin', value: 15 }, undefined],
  ] as Array<[string, Evaluate, SolveGoal, number | undefined]>)('%s', (_shape, evaluate, goal, expected) => {
    const solution = solvePriceWith(evaluate, goal, 0.01);
    expect(solution.status).toBe('solved');
    if (solution.status !== 'solved') return;
    if (expected !== undefined) expect(solution.amount).toBe(expected);
    expectTightSolution(evaluate, goal, solution.amount, 0.01);
  });

  it('a price between two breaks is found where the target is reached only there', () => {
    // Profit reaches 37.5 only between 149.46 and 150 (the top of the lower tier).
    const solution = solvePriceWith(wholePriceTier, { kind: 'profit', value: 37.5 }, 0.01);
    expect(solution.status === 'solved' && solution.amount).toBe(149.46);
  });

  it('the highest cost is found on a model whose fee depends on the cost', () => {
    // A duty of 10 % of the product cost on top of it.
    const evaluate: Evaluate = (cost) => computeRoi({ id: 'shopify' }, { ...valuesOn('shopify'), cost: cost * 1.1 });
    const goal: SolveGoal = { kind: 'profit', value: 20 };
    const solution = solveMaxCostWith(evaluate, goal, 0.01);
    expect(solution.status).toBe('solved');
    if (solution.status !== 'solved') return;
    expect(solution.achieved).toBeGreaterThanOrEqual(20);
    expect(goalFigure('profit', evaluate(solution.amount + 0.01))).toBeLessThan(20);
  });
});

describe('targets no price reaches', () => {
  // 5 + 20 + 0.6 + 10 + 0.9 = 36.5 % of every price goes to the platform.
  const taobao = valuesOn('淘宝-天猫', {
    basicSoftwareServiceFeeRate: 5,
    categoryCommissionRate: 20,
    paymentFeeRate: 0.6,
    taobaoKeCommissionRate: 10,
    juhuasuanCommissionRate: 0.9,
    refundRate: 0,
  });
  // 70 + 40 + 10 (the Jinbao commission) = 120 % of every price.
  const lossEverywhere = valuesOn('拼多多', {
    basicTechServiceFeeRate: 70,
    categoryTechServiceFeeRate: 40,
    cost: 5,
    shipping: 0,
    adSpend: 0,
    otherFee: 0,
    refundRate: 0,
    activitySubsidy: 0,
  });

  it.each([
    [
      'margin above the ceiling',
      '淘宝-天猫',
      taobao,
      { kind: 'margin', value: 70 },
      '该平台费率下利润率最高约 63.5%。',
    ],
    ['margin of 100 %', '淘宝-天猫', taobao, { kind: 'margin', value: 100 }, '该平台费率下利润率最高约 63.5%。'],
    [
      'a loss at any price',
      '拼多多',
      lossEverywhere,
      { kind: 'profit', value: 1 },
      '该平台费率下任何售价都亏损，每单至少亏损约 5。',
    ],
    [
      'no margin at any price',
      '拼多多',
      lossEverywhere,
      { kind: 'margin', value: 5 },
      '该平台费率下任何售价都亏损，利润率最高约 -20.0%。',
    ],
  ] as Array<[string, PlatformId, RoiValues, SolveGoal, string]>)('%s says so', (_case, id, values, goal, message) => {
    const solution = solvePrice({ id }, values, goal, 0.01);
    expect(solution).toMatchObject({ status: 'unreachable', message });
  });

  it('a cost target the price cannot carry names what a free product would give', () => {
    const values = valuesOn('抖音电商', {
      price: 100,
      basicTechServiceFeeRate: 40,
      selectedAllianceCommissionRate: 20,
    });
    const atZero = computeRoi({ id: '抖音电商' }, { ...values, cost: 0 });
    const solution = solveMaxCost({ id: '抖音电商' }, values, { kind: 'margin', value: 50 }, 0.01);
    expect(solution.status).toBe('unreachable');
    if (solution.status !== 'unreachable') return;
    expect(solution.limit).toBeCloseTo(atZero.profitMargin * 100, 9);
    expect(solution.message).toBe(
      `当前售价下即使商品成本为 0，利润率也只有约 ${(Math.floor(atZero.profitMargin * 1000 + 1e-6) / 10).toFixed(1)}%。`,
    );
  });
});

describe('money steps', () => {
  it('yen prices are solved in whole yen', () => {
    const values = valuesOn('rakuten');
    const solution = solvePrice({ id: 'rakuten' }, values, { kind: 'profit', value: 1234 }, stepOf('rakuten'));
    expect(stepOf('rakuten')).toBe(1);
    expect(solution.status === 'solved' && Number.isInteger(solution.amount)).toBe(true);
  });

  it('a step too coarse for the tolerance gives the first step past the target and says so', () => {
    // At a price near 1 a yen moves the margin by far more than 0.01 points.
    const evaluate: Evaluate = (price) => computeRoi({ id: 'shopify' }, { price, cost: 0.5, paymentFixedFee: 0.3 });
    const solution = solvePriceWith(evaluate, { kind: 'margin', value: 10 }, 1);
    expect(solution).toMatchObject({ status: 'solved', amount: 1, withinTolerance: false });
    const reached = solution.status === 'solved' ? solution.result.profitMargin : 0;
    expect(reached * 100).toBeGreaterThanOrEqual(10);
  });
});
