// What-if adjustments of the single-SKU inputs and the sensitivity of the net profit to each of them: the
// inputs a seller most often questions (price, product cost, ad spend, refund rate and the marketplace's main
// commission), moved by a percentage of their current value and computed through the same fee model.
import type { PlatformId, PlatformProfile, RoiValues } from '../../core/platformProfiles';
import { computeRoi } from './roi';

export interface SensitivityInput {
  key: string;
  /** Short label for the slider and the tornado chart. */
  label: string;
  /** The field's suffix: "%" or the marketplace's currency sign. */
  suffix: string;
}

/** Percentage offsets from the form's values, by input key; a missing key is 0. */
export type Offsets = Readonly<Record<string, number>>;

/** The sliders span ±50 % of the form's value, in whole percent steps. */
export const SLIDER_SPAN_PERCENT = 50;
export const SLIDER_STEP_PERCENT = 1;
/** The tornado chart moves each input by ±10 % of its value. */
export const TORNADO_STEP_PERCENT = 10;

/**
 * The marketplace's main commission or referral rate among its ROI fields. Shopify charges no sales
 * commission (its payment and third-party transaction fees are payment costs), so it has none.
 */
export const MAIN_COMMISSION_KEYS: Readonly<Record<PlatformId, string | null>> = {
  amazon: 'referralFeeRate',
  '淘宝-天猫': 'categoryCommissionRate',
  京东: 'categoryCommissionRate',
  拼多多: 'basicTechServiceFeeRate',
  抖音电商: 'basicTechServiceFeeRate',
  快手电商: 'techServiceFeeRate',
  小红书: 'techServiceFeeRate',
  rakuten: 'systemServiceFeeRate',
  ozon: 'ozonSalesFeeRate',
  wildberries: 'wbCommissionRate',
  shopify: null,
  'tiktok-shop': 'referralFeeRate',
  shopee: 'commissionFeeRate',
  lazada: 'commissionFeeRate',
  ebay: 'finalValueFeeRate',
};

const COMMON_INPUTS: ReadonlyArray<[key: string, label: string]> = [
  ['price', '售价'],
  ['cost', '商品成本'],
  ['adSpend', '广告花费'],
  ['refundRate', '退款率'],
];

/** The adjustable inputs of the platform, in slider order; only fields the platform has. */
export function sensitivityInputs(platform: PlatformProfile): SensitivityInput[] {
  const fieldOf = (key: string) => platform.roiFields.find((field) => field.key === key);
  const inputs: SensitivityInput[] = [];
  for (const [key, label] of COMMON_INPUTS) {
    const field = fieldOf(key);
    if (field) inputs.push({ key, label, suffix: field.suffix });
  }
  const commissionKey = MAIN_COMMISSION_KEYS[platform.id];
  const commission = commissionKey ? fieldOf(commissionKey) : undefined;
  // The profile labels read "中文 / English"; the Chinese half is enough beside a slider.
  if (commission) inputs.push({ key: commission.key, label: commission.label.split(' / ')[0], suffix: '%' });
  return inputs;
}

const isPercent = (input: SensitivityInput) => input.suffix === '%';

function readValue(values: Readonly<RoiValues>, key: string): number {
  const value = values[key];
  return typeof value === 'number' && Number.isFinite(value) ? value : 0;
}

/** `value` moved by `offsetPercent` % of itself; a percentage stays within 0–100. Not rounded. */
export function scaledValue(value: number, offsetPercent: number, percentField: boolean): number {
  const next = value * (1 + offsetPercent / 100);
  return percentField ? Math.min(Math.max(next, 0), 100) : next;
}

/** As `scaledValue`, to the cent (or the hundredth of a percent), which is what the form holds. */
export function adjustedValue(value: number, offsetPercent: number, percentField: boolean): number {
  if (offsetPercent === 0) return value;
  return Math.round(scaledValue(value, offsetPercent, percentField) * 100) / 100;
}

/** The form's values with the offsets applied; the same object when no offset is set. */
export function applyOffsets(
  values: Readonly<RoiValues>,
  inputs: readonly SensitivityInput[],
  offsets: Offsets,
): Readonly<RoiValues> {
  let next: RoiValues | null = null;
  for (const input of inputs) {
    const offset = offsets[input.key] ?? 0;
    if (offset === 0) continue;
    next ??= { ...values };
    next[input.key] = adjustedValue(readValue(values, input.key), offset, isPercent(input));
  }
  return next ?? values;
}

export interface SensitivityBar {
  key: string;
  label: string;
  /** The input's value the bar starts from. */
  value: number;
  /** Net profit change when the input goes down / up by the step. */
  downDelta: number;
  upDelta: number;
}

export interface SensitivityRanking {
  netProfit: number;
  /** Inputs ordered by the larger of their two net profit changes, largest first. */
  bars: SensitivityBar[];
  /** Inputs at 0, which a percentage change leaves at 0: not ranked. */
  zero: SensitivityInput[];
}

/** How far the net profit moves when each input moves by ±`stepPercent` % of its own value. */
export function rankSensitivity(
  platform: Pick<PlatformProfile, 'id'>,
  values: Readonly<RoiValues>,
  inputs: readonly SensitivityInput[],
  stepPercent = TORNADO_STEP_PERCENT,
): SensitivityRanking {
  const netProfit = computeRoi(platform, values).netProfit;
  const netAt = (key: string, value: number) => computeRoi(platform, { ...values, [key]: value }).netProfit;
  const bars: SensitivityBar[] = [];
  const zero: SensitivityInput[] = [];
  for (const input of inputs) {
    const value = readValue(values, input.key);
    if (value === 0) {
      zero.push(input);
      continue;
    }
    bars.push({
      key: input.key,
      label: input.label,
      value,
      downDelta: netAt(input.key, scaledValue(value, -stepPercent, isPercent(input))) - netProfit,
      upDelta: netAt(input.key, scaledValue(value, stepPercent, isPercent(input))) - netProfit,
    });
  }
  const swing = (bar: SensitivityBar) => Math.max(Math.abs(bar.downDelta), Math.abs(bar.upDelta));
  bars.sort((a, b) => swing(b) - swing(a));
  return { netProfit, bars, zero };
}
