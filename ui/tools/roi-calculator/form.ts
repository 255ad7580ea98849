// Helpers of the calculator form: number entry, the field groups and the conversion scenarios.
import { money, percent } from './format';
import type { PlatformProfile, RoiField } from '../../core/platformProfiles';

export interface NumberEntry {
  /** What the field shows after the edit. */
  text: string;
  /** What is stored: the number of the text, or 0 when it is not a finite number. */
  value: number;
}

/** Normalises the text of a number field on every edit: "-007" → "-7", "00.5" → "0.5", blank → "0". */
export function normalizeNumberEntry(raw: string): NumberEntry {
  const trimmed = raw.trim();
  const text = trimmed === '' ? '0' : trimmed.replace(/^(-?)0+(?=\d)/, '$1');
  const value = Number(text);
  return { text, value: Number.isFinite(value) ? value : 0 };
}

/** How a stored value is shown in its field. */
export function numberFieldText(value: number): string {
  return Number.isFinite(value) ? String(value) : '0';
}

export type RoiFieldGroupId = 'core' | 'rates' | 'optional' | 'assumption';

export interface RoiFieldGroup {
  id: RoiFieldGroupId;
  title: string;
  fields: RoiField[];
}

export const CORE_GROUP_TITLE = '核心参数';
export const RATES_GROUP_TITLE = '平台核心费率与退款';
export const OPTIONAL_GROUP_TITLE = '可选成本项';
export const ASSUMPTION_GROUP_TITLE = '投放假设';
export const OPTIONAL_GROUP_HINT = '填写后会计入净利润、ROI、保本广告费和后台保本 ROI；不确定时可先填 0。';
export const ASSUMPTION_GROUP_HINT =
  '仅用于把“保本广告费/单”换算成预估最高 CPC，不参与净利润、ROI 和后台保本 ROI 计算。';

const CORE_KEYS: readonly string[] = ['price', 'cost', 'shipping', 'adRebateRate'];

// Costs a seller may not know yet; advertising spend is one of them.
export const OPTIONAL_COST_KEYS: ReadonlySet<string> = new Set([
  'adSpend',
  'paymentFeeRate',
  'paymentFixedFee',
  'paymentChannelFeeRate',
  'thirdPartyTransactionFeeRate',
  'creatorCommissionRate',
  'influencerCommissionRate',
  'selectedAllianceCommissionRate',
  'shopAdsCommissionRate',
  'taobaoKeCommissionRate',
  'juhuasuanCommissionRate',
  'duoduoJinbaoCommissionRate',
  'affiliateFeeRate',
  'promotedListingRate',
  'serviceProgramFeeRate',
  'freeShippingProgramRate',
  'premiumPackageRate',
  'growthSupportFeeRate',
  'orderProcessingFeeRate',
  'ozonAcquiringFeeRate',
  'wbAcquiringFeeRate',
  'storageFeeAllocation',
  'acceptanceFeeAllocation',
  'returnProcessingFee',
  'activitySubsidy',
  'refundOnlyLossRate',
  'installmentFeeRate',
  'pointRebateRate',
  'pointCampaignRate',
  'monthlyPlanAllocation',
  'monthlyPlatformFeeAllocation',
  'monthlyStoreFeeAllocation',
  'appCostAllocation',
  'contentCostAllocation',
  'internationalFeeRate',
  'insertionFeeAllocation',
  'individualPerItemFee',
  'otherFee',
]);

export function roiFieldGroupOf(key: string): RoiFieldGroupId {
  if (CORE_KEYS.includes(key)) return 'core';
  if (key === 'conversionRate') return 'assumption';
  if (OPTIONAL_COST_KEYS.has(key)) return 'optional';
  return 'rates';
}

/** The single-SKU form's sections, each in the platform's field order; empty sections are left out. */
export function groupRoiFields(platform: PlatformProfile): RoiFieldGroup[] {
  const byKey = new Map(platform.roiFields.map((field) => [field.key, field]));
  const core = CORE_KEYS.flatMap((key) => {
    const field = byKey.get(key);
    return field === undefined ? [] : [field];
  });
  const ofGroup = (id: RoiFieldGroupId): RoiField[] =>
    platform.roiFields.filter((field) => roiFieldGroupOf(field.key) === id);
  const groups: RoiFieldGroup[] = [
    { id: 'core', title: CORE_GROUP_TITLE, fields: core },
    { id: 'rates', title: RATES_GROUP_TITLE, fields: ofGroup('rates') },
    { id: 'optional', title: OPTIONAL_GROUP_TITLE, fields: ofGroup('optional') },
    { id: 'assumption', title: ASSUMPTION_GROUP_TITLE, fields: ofGroup('assumption') },
  ];
  return groups.filter((group) => group.fields.length > 0);
}

export interface ConversionScenario {
  label: string;
  /** Conversion rate in percent units. */
  rate: number;
  /** Highest cost per click the break-even ad spend allows at this rate. */
  maxCpc: number;
  /** Label, " · " and the rate, e.g. "保守 · 1.5%". */
  rateText: string;
  maxCpcText: string;
}

/** The three what-if conversion rates around the assumed rate `conversionRate` (percent units). */
export function buildConversionScenarios(conversionRate: number, breakEvenAdSpend: number): ConversionScenario[] {
  const scenarios: Array<[string, number]> = [
    ['保守', Math.max(conversionRate * 0.5, 0.5)],
    ['当前假设', conversionRate],
    ['乐观', Math.max(conversionRate * 1.5, conversionRate + 1)],
  ];
  return scenarios.map(([label, rate]) => {
    const maxCpc = (breakEvenAdSpend * rate) / 100;
    return { label, rate, maxCpc, rateText: `${label} · ${percent(rate / 100)}`, maxCpcText: money(maxCpc) };
  });
}

/** The note under the result cards. */
export function maxCpcNote(conversionRate: number): string {
  return `预估最高 CPC 基于假设转化率 ${percent(conversionRate / 100)}，不参与单件利润保本计算。`;
}
