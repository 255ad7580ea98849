// The common finisher every fee model ends in, and the rule-based reading of its result.
import { buildFeeStack, type FeeBreakdownItem, type FeeStack } from './feeModels';
import { money, percent, ratio, roiText, shortAmount, twoDecimals } from './format';
import type { PlatformProfile, RoiValues } from '../../core/platformProfiles';

export interface RoiResult {
  revenue: number;
  totalCostBeforeAds: number;
  platformFee: number;
  sellingPlanFee: number;
  fulfillmentCost: number;
  promotionCost: number;
  otherCost: number;
  refundReserve: number;
  grossProfit: number;
  netProfit: number;
  roi: number;
  breakEvenRoas: number;
  breakEvenAdSpend: number;
  maxCpc: number;
  profitMargin: number;
  contributionMargin: number;
  paybackMultiple: number;
  feeBreakdown: FeeBreakdownItem[];
}

export type RoiTone = 'good' | 'warn' | 'bad';

export interface RoiIssue {
  field: string;
  severity: 'error';
  message: string;
}

export interface RoiInsight {
  tone: RoiTone;
  label: string;
  detail: string;
}

export interface RoiDiagnosis {
  tone: RoiTone;
  verdict: string;
  summary: string;
  nextActions: string[];
}

export function finishRoi(stack: FeeStack): RoiResult {
  const totalCostBeforeAds =
    stack.cost + stack.fulfillmentCost + stack.platformFee + stack.refundReserve + stack.otherCost;
  const grossProfit = stack.revenue - totalCostBeforeAds;
  const netProfit = grossProfit - stack.promotionCost;
  const roi = stack.promotionCost > 0 ? netProfit / stack.promotionCost : netProfit > 0 ? Infinity : 0;
  const breakEvenAdSpend = Math.max(grossProfit, 0);
  // A unit that cannot carry any advertising has no break-even ROI, whatever the rebate;
  // otherwise a rebate of 100 % or more makes the back-office budget unlimited.
  let breakEvenRoas: number;
  if (breakEvenAdSpend <= 0) {
    breakEvenRoas = Infinity;
  } else if (stack.adRebateRate >= 1) {
    breakEvenRoas = 0;
  } else {
    const affordableAdSpend = breakEvenAdSpend / (1 - stack.adRebateRate);
    breakEvenRoas = stack.revenue / affordableAdSpend;
  }
  return {
    revenue: stack.revenue,
    totalCostBeforeAds,
    platformFee: stack.platformFee,
    sellingPlanFee: stack.sellingPlanFee,
    fulfillmentCost: stack.fulfillmentCost,
    promotionCost: stack.promotionCost,
    otherCost: stack.otherCost,
    refundReserve: stack.refundReserve,
    grossProfit,
    netProfit,
    roi,
    breakEvenRoas,
    breakEvenAdSpend,
    maxCpc: breakEvenAdSpend * stack.conversionRate,
    profitMargin: stack.revenue > 0 ? netProfit / stack.revenue : 0,
    contributionMargin: stack.revenue > 0 ? grossProfit / stack.revenue : 0,
    paybackMultiple: stack.cost > 0 ? netProfit / stack.cost : netProfit > 0 ? Infinity : 0,
    feeBreakdown: stack.feeBreakdown,
  };
}

export function computeRoi(platform: Pick<PlatformProfile, 'id'>, values: Readonly<RoiValues>): RoiResult {
  return finishRoi(buildFeeStack(platform, values));
}

// ---------------------------------------------------------------------------------------------
// Validation

export const INVALID_NUMBER_MESSAGE = '字段必须是有效数字';
export const NEGATIVE_PRICE_MESSAGE = '售价不能为负数';
export const NEGATIVE_AMOUNT_MESSAGE = '成本、物流和广告费不能为负数';
export const PERCENT_RANGE_MESSAGE = '百分比字段必须在 0 到 100 之间';

// Limits of what the calculator takes, far beyond any real listing yet small enough that every sum and
// product of the fee models stays a finite number:
// - an amount (price, cost, fee, allocation) is at most 100,000,000 per unit in the field's currency,
//   either way of zero where a field may be negative;
// - a percentage is 0–100 (a typed percentage beyond 100,000,000 is refused outright, 100–100,000,000
//   is kept and marked like any other out-of-range rate);
// - the calculator has no count fields; every input is an amount or a percentage.
export const MAX_AMOUNT = 100_000_000;
export const AMOUNT_RANGE_MESSAGE = '金额超出可计算范围（最大 100,000,000）';

/** Whether a key is a percentage input: the listed rates, and any key ending in "Rate". */
export function isPercentInput(key: string): boolean {
  return key.endsWith('Rate') || PERCENT_KEYS.includes(key);
}

const NUMERIC_KEYS = ['price', 'cost', 'shipping', 'adSpend', 'refundRate'] as const;
const NON_NEGATIVE_KEYS = ['cost', 'shipping', 'adSpend'] as const;

export const PERCENT_KEYS: readonly string[] = [
  'platformFeeRate',
  'referralFeeRate',
  'basicSoftwareServiceFeeRate',
  'basicTechServiceFeeRate',
  'techServiceFeeRate',
  'categoryCommissionRate',
  'categoryTechServiceFeeRate',
  'transactionServiceFeeRate',
  'paymentFeeRate',
  'paymentChannelFeeRate',
  'thirdPartyTransactionFeeRate',
  'finalValueFeeRate',
  'promotedListingRate',
  'internationalFeeRate',
  'taobaoKeCommissionRate',
  'juhuasuanCommissionRate',
  'installmentFeeRate',
  'pointRebateRate',
  'duoduoJinbaoCommissionRate',
  'refundOnlyLossRate',
  'selectedAllianceCommissionRate',
  'creatorCommissionRate',
  'influencerCommissionRate',
  'shopAdsCommissionRate',
  'commissionFeeRate',
  'transactionFeeRate',
  'orderProcessingFeeRate',
  'growthSupportFeeRate',
  'serviceProgramFeeRate',
  'freeShippingProgramRate',
  'premiumPackageRate',
  'ozonSalesFeeRate',
  'ozonAcquiringFeeRate',
  'ozonLastMileRate',
  'wbCommissionRate',
  'wbAcquiringFeeRate',
  'refundRate',
  'refundAdminRate',
  'adRebateRate',
  'conversionRate',
];

const issue = (field: string, message: string): RoiIssue => ({ field, severity: 'error', message });

/** Issues never block computation; they only mark fields and the insight list. */
export function validateRoiValues(values: Readonly<Partial<RoiValues>>): RoiIssue[] {
  const issues: RoiIssue[] = [];
  for (const key of NUMERIC_KEYS) {
    const value = values[key];
    if (typeof value !== 'number' || !Number.isFinite(value)) issues.push(issue(key, INVALID_NUMBER_MESSAGE));
  }
  if ((values.price ?? 0) < 0) issues.push(issue('price', NEGATIVE_PRICE_MESSAGE));
  for (const key of NON_NEGATIVE_KEYS) {
    if ((values[key] ?? 0) < 0) issues.push(issue(key, NEGATIVE_AMOUNT_MESSAGE));
  }
  for (const key of PERCENT_KEYS) {
    const value = values[key];
    if (value === undefined) continue;
    // Written as "not inside" so that a NaN counts as outside the range.
    if (!(value >= 0 && value <= 100)) issues.push(issue(key, PERCENT_RANGE_MESSAGE));
  }
  for (const [key, value] of Object.entries(values)) {
    if (value === undefined || isPercentInput(key)) continue;
    if (!Number.isFinite(value)) {
      if (!(NUMERIC_KEYS as readonly string[]).includes(key)) issues.push(issue(key, INVALID_NUMBER_MESSAGE));
    } else if (Math.abs(value) > MAX_AMOUNT) issues.push(issue(key, AMOUNT_RANGE_MESSAGE));
  }
  for (const key of Object.keys(values)) {
    if (!key.endsWith('Rate') || PERCENT_KEYS.includes(key)) continue;
    const value = values[key];
    if (value !== undefined && !(value >= 0 && value <= 100)) issues.push(issue(key, PERCENT_RANGE_MESSAGE));
  }
  return issues;
}

// ---------------------------------------------------------------------------------------------
// Insights and the single-SKU diagnosis

export const INVALID_INPUT_INSIGHT: Readonly<RoiInsight> = {
  tone: 'bad',
  label: '输入需修正',
  detail: '存在无效字段，先修正后再判断利润和投放空间。',
};

// Below this contribution margin a unit has little room for advertising mistakes.
const NARROW_MARGIN = 0.2;
// A back-office break-even ROI above this is hard to reach with paid traffic.
const STEEP_BREAK_EVEN_ROAS = 4;

export function buildRoiInsights(result: RoiResult, issues: readonly RoiIssue[]): RoiInsight[] {
  if (issues.length > 0) return [{ ...INVALID_INPUT_INSIGHT }];
  const insights: RoiInsight[] = [];
  if (result.netProfit >= 0) {
    insights.push({
      tone: 'good',
      label: '单单盈利',
      detail: `当前广告费下每单净利 ${shortAmount(result.netProfit)}。`,
    });
  } else {
    insights.push({
      tone: 'bad',
      label: '单单亏损',
      detail: `当前广告费下每单亏损 ${shortAmount(Math.abs(result.netProfit))}。`,
    });
  }
  if (result.contributionMargin < NARROW_MARGIN) {
    insights.push({
      tone: 'warn',
      label: '毛利空间偏窄',
      detail: '扣除成本、履约、平台费和退款预留后，投放容错较低。',
    });
  } else {
    insights.push({
      tone: 'good',
      label: '可投放毛利',
      detail: `盈亏平衡广告费约 ${shortAmount(result.breakEvenAdSpend)} / 单。`,
    });
  }
  if (Number.isFinite(result.breakEvenRoas)) {
    insights.push({
      tone: result.breakEvenRoas > STEEP_BREAK_EVEN_ROAS ? 'warn' : 'good',
      label: '后台保本 ROI',
      detail: `后台 ROI 高于 ${twoDecimals(result.breakEvenRoas)} 才能覆盖返点后的单单广告费。`,
    });
  }
  return insights;
}

export const DEFAULT_PRODUCT_LABEL = '当前产品';
export const SINGLE_FALLBACK_ACTION = '持续观察净利润、利润率和后台保本 ROI 三个核心指标。';

// A refund rate above this many percent points at the listing or the after-sales promise.
const HIGH_REFUND_RATE = 5;

export function productLabel(productName: string | null | undefined): string {
  const name = (productName ?? '').trim();
  return name === '' ? DEFAULT_PRODUCT_LABEL : name;
}

export function diagnoseSingleSku(
  productName: string | null | undefined,
  platform: Pick<PlatformProfile, 'name'>,
  values: Readonly<Partial<RoiValues>>,
  result: RoiResult,
  insights: readonly RoiInsight[],
): RoiDiagnosis {
  const loss = result.netProfit < 0;
  const narrow = result.contributionMargin < NARROW_MARGIN;
  const steep = Number.isFinite(result.breakEvenRoas) && result.breakEvenRoas > STEEP_BREAK_EVEN_ROAS;
  const tone: RoiTone = loss ? 'bad' : narrow || steep ? 'warn' : 'good';
  const verdict = loss ? '暂不建议放量' : tone === 'warn' ? '可小预算验证' : '具备投放空间';
  const advice = loss
    ? '建议先下调广告费、优化成本或提高售价，再进入放量。'
    : narrow
      ? '建议控制测试预算，优先优化成本和退款率。'
      : '可进入小批量投放测试，并持续观察真实转化数据。';
  const summary =
    `${productLabel(productName)} 在 ${platform.name} 口径下，当前单单净利 ${money(result.netProfit)}，` +
    `利润率 ${percent(result.profitMargin)}，后台保本 ROI ${ratio(result.breakEvenRoas, 2)}。${advice}`;
  const refundRate = values.refundRate ?? 0;
  return {
    tone,
    verdict,
    summary,
    nextActions: [
      loss
        ? `将广告费控制在 ${money(result.breakEvenAdSpend)} 以内，避免单单亏损。`
        : `以 ${money(result.breakEvenAdSpend)} 作为单单广告费红线。`,
      `预估 CPC 红线约 ${money(result.maxCpc)}，该值基于假设转化率，开售后需用真实点击-成交数据回填。`,
      refundRate > HIGH_REFUND_RATE
        ? '退款率偏高，优先检查商品描述、尺码/规格和售后承诺。'
        : '保持当前退款预留，并用真实售后数据定期修正。',
      insights[0]?.detail ?? SINGLE_FALLBACK_ACTION,
    ],
  };
}

// ---------------------------------------------------------------------------------------------
// Result panel texts

export interface RoiResultTexts {
  netProfit: string;
  profitMargin: string;
  roi: string;
  breakEvenAdSpend: string;
  breakEvenRoas: string;
  maxCpc: string;
  contributionMargin: string;
}

/** The values of the result panel as the user reads them. */
export function describeRoiResult(result: RoiResult): RoiResultTexts {
  return {
    netProfit: money(result.netProfit),
    profitMargin: percent(result.profitMargin),
    roi: roiText(result),
    breakEvenAdSpend: money(result.breakEvenAdSpend),
    breakEvenRoas: ratio(result.breakEvenRoas, 2),
    maxCpc: money(result.maxCpc),
    contributionMargin: percent(result.contributionMargin),
  };
}
