// One product computed on every marketplace at once, in one currency at the exchange rates the user entered,
// ranked by net profit per unit. The rows are plain data, so a table, a file export or a chart can use them.
import {
  getPlatformProfile,
  platformDefaults,
  platformProfiles,
  type PlatformId,
  type PlatformProfile,
  type RoiValues,
} from '../../core/platformProfiles';
import { describeFeeFreshness, type FeeFreshness } from './feeFreshness';
import { feeTemplateFor, type RoiFeeTemplate } from './feeTemplates';
import { groupRoiFields } from './form';
import { ratio, roiText } from './format';
import {
  CURRENCIES,
  marketplaceCurrency,
  rateToBase,
  roundToStep,
  type CurrencyInfo,
  type ExchangeRateBook,
} from './exchangeRates';
import { readToolDraft, writeToolDraft, type DraftStorage, type ToolDraftConfig } from '../shared/drafts';
import { computeRoi, PERCENT_KEYS, type RoiResult } from './roi';

/** The inputs every marketplace's model shares; amounts among them are entered in the comparison currency. */
export const SHARED_KEYS = [
  'price',
  'cost',
  'shipping',
  'adSpend',
  'adRebateRate',
  'refundRate',
  'otherFee',
  'conversionRate',
] as const;
export const SHARED_LABELS: Readonly<Record<(typeof SHARED_KEYS)[number], string>> = {
  price: '商品售价',
  cost: '商品成本',
  shipping: '物流履约成本',
  adSpend: '广告花费',
  adRebateRate: '广告充值返点',
  refundRate: '退款预留率',
  otherFee: '其他费用',
  conversionRate: '假设转化率',
};
/** Without these no marketplace has a meaningful figure; the others count as 0 when left blank. */
export const REQUIRED_SHARED_KEYS: readonly string[] = ['price', 'cost', 'shipping'];
const SHARED_SET: ReadonlySet<string> = new Set(SHARED_KEYS);
export const isPercentKey = (key: string): boolean => PERCENT_KEYS.includes(key) || key.endsWith('Rate');

/** Values the user typed; a key that is absent was not given. */
export type GivenValues = Partial<Record<string, number>>;

export interface CompareInput {
  /** The shared inputs, amounts in the book's base currency. */
  shared: GivenValues;
  /** Each marketplace's own fee inputs, amounts in that marketplace's currency. */
  fees: Partial<Record<string, GivenValues>>;
  book: ExchangeRateBook;
  now: Date;
}

export type CompareRowState = 'ready' | 'incomplete';

export interface MissingField {
  key: string;
  label: string;
}

export interface CompareRow {
  platformId: PlatformId;
  name: string;
  currency: CurrencyInfo;
  state: CompareRowState;
  /** 1 for the highest net profit; 0 for a row without figures. */
  rank: number;
  /** What is missing before the row has figures, as shown in place of them. */
  notice: string;
  missingFields: MissingField[];
  missingRate: boolean;
  /** The inputs on the marketplace, in its currency and rounded to its money step (for opening it alone). */
  values: RoiValues;
  /** Computed in the marketplace's currency; absent while the row is incomplete. */
  result?: RoiResult;
  /** Net profit per unit and break-even ad spend per unit in the comparison currency. */
  netProfit?: number;
  breakEvenAdSpend?: number;
  profitMargin?: number;
  roiText?: string;
  breakEvenRoas?: number;
  breakEvenRoasText?: string;
  template: Pick<RoiFeeTemplate, 'name' | 'sourceLabel' | 'sourceUrl' | 'lastVerifiedAt'>;
  freshness: FeeFreshness;
}

interface MarketplaceShape {
  profile: PlatformProfile;
  currency: CurrencyInfo;
  template: RoiFeeTemplate;
  /** The marketplace's own fee fields, in form order. */
  feeFields: PlatformProfile['roiFields'];
  /** Those of them without which its figure would mislead. */
  requiredFees: MissingField[];
}

// A marketplace whose main charge sits among the optional costs of the form still needs it here.
const EXTRA_REQUIRED: Partial<Record<PlatformId, readonly string[]>> = { shopify: ['paymentFeeRate'] };

let shapes: MarketplaceShape[] | undefined;
/** Per marketplace: currency, template and fee fields, made once. */
export function marketplaceShapes(): readonly MarketplaceShape[] {
  shapes ??= platformProfiles.map((profile) => {
    const feeFields = profile.roiFields.filter((field) => !SHARED_SET.has(field.key));
    const rates = groupRoiFields(profile).find((group) => group.id === 'rates')?.fields ?? [];
    const requiredKeys = new Set([
      ...rates.filter((field) => !SHARED_SET.has(field.key)).map((field) => field.key),
      ...(EXTRA_REQUIRED[profile.id] ?? []),
    ]);
    return {
      profile,
      currency: marketplaceCurrency(profile),
      template: feeTemplateFor(profile),
      feeFields,
      requiredFees: feeFields
        .filter((field) => requiredKeys.has(field.key))
        .map((field) => ({ key: field.key, label: field.label })),
    };
  });
  return shapes;
}

export const missingRateNotice = (code: string): string => `需填写 ${code} 汇率`;
export const missingFieldsNotice = (fields: readonly MissingField[]): string =>
  `需填写 ${fields.map((field) => field.label).join('、')}`;

const given = (value: number | undefined): value is number => typeof value === 'number' && Number.isFinite(value);

/** The marketplace's inputs: shared amounts converted at `rate` (base units per local unit), fees as typed. */
function localValues(shape: MarketplaceShape, input: CompareInput, rate: number | undefined): RoiValues {
  const values = platformDefaults(shape.profile);
  for (const key of SHARED_KEYS) {
    const value = input.shared[key];
    if (!given(value)) continue;
    if (isPercentKey(key)) values[key] = value;
    else if (rate !== undefined) values[key] = roundToStep(value / rate, shape.currency.step);
  }
  const fees = input.fees[shape.profile.id] ?? {};
  for (const field of shape.feeFields) {
    const value = fees[field.key];
    if (given(value)) values[field.key] = value;
  }
  return values;
}

/** The rows of every marketplace: those with figures by net profit per unit, highest first, then the rest. */
export function compareMarketplaces(input: CompareInput): CompareRow[] {
  const missingShared: MissingField[] = REQUIRED_SHARED_KEYS.filter((key) => !given(input.shared[key])).map((key) => ({
    key,
    label: SHARED_LABELS[key as keyof typeof SHARED_LABELS],
  }));
  const rows = marketplaceShapes().map((shape): CompareRow => {
    const rate = rateToBase(input.book, shape.currency.code);
    const fees = input.fees[shape.profile.id] ?? {};
    const missingFields = [...missingShared, ...shape.requiredFees.filter((field) => !given(fees[field.key]))];
    const missingRate = rate === undefined;
    const values = localValues(shape, input, rate);
    const base = {
      platformId: shape.profile.id,
      name: shape.profile.name,
      currency: shape.currency,
      rank: 0,
      missingFields,
      missingRate,
      values,
      template: shape.template,
      freshness: describeFeeFreshness(shape.template.lastVerifiedAt, input.now),
    };
    if (missingFields.length > 0 || rate === undefined) {
      const notice = [
        missingFields.length > 0 ? missingFieldsNotice(missingFields) : '',
        missingRate ? missingRateNotice(shape.currency.code) : '',
      ]
        .filter((text) => text !== '')
        .join('；');
      return { ...base, state: 'incomplete', notice };
    }
    const result = computeRoi(shape.profile, values);
    return {
      ...base,
      state: 'ready',
      notice: '',
      result,
      netProfit: result.netProfit * rate,
      breakEvenAdSpend: result.breakEvenAdSpend * rate,
      profitMargin: result.profitMargin,
      roiText: roiText(result),
      breakEvenRoas: result.breakEvenRoas,
      breakEvenRoasText: ratio(result.breakEvenRoas, 2),
    };
  });
  const ready = rows.filter((row) => row.state === 'ready');
  // A stable sort: equal profits keep the table order.
  ready.sort((a, b) => (b.netProfit ?? 0) - (a.netProfit ?? 0));
  ready.forEach((row, index) => {
    row.rank = index + 1;
  });
  return [...ready, ...rows.filter((row) => row.state !== 'ready')];
}

/** The single view's inputs for a marketplace, from a comparison row (its local, rounded values). */
export function valuesForMarketplace(row: Pick<CompareRow, 'platformId' | 'values'>): RoiValues {
  return { ...platformDefaults(getPlatformProfile(row.platformId)), ...row.values };
}

// ---------------------------------------------------------------------------------------------
// The comparison's inputs, kept across restarts in the interface's local storage.

export interface CompareInputs {
  version: 1;
  shared: GivenValues;
  fees: Partial<Record<string, GivenValues>>;
}

export const COMPARE_INPUT_STORE: ToolDraftConfig = {
  toolId: 'roi-calculator',
  scope: 'marketplace-compare',
  version: 1,
  legacyKeys: [],
};

export const emptyCompareInputs = (): CompareInputs => ({ version: 1, shared: {}, fees: {} });

function givenOnly(document: unknown, keys: readonly string[]): GivenValues {
  const out: GivenValues = {};
  if (typeof document !== 'object' || document === null) return out;
  for (const key of keys) {
    const value = (document as Record<string, unknown>)[key];
    if (typeof value === 'number' && Number.isFinite(value)) out[key] = value;
  }
  return out;
}

/** A stored document made whole: only known keys with finite numbers are kept. */
export function acceptCompareInputs(document: unknown): CompareInputs | undefined {
  if (typeof document !== 'object' || document === null) return undefined;
  const record = document as Record<string, unknown>;
  if (record.version !== 1) return undefined;
  const inputs = emptyCompareInputs();
  inputs.shared = givenOnly(record.shared, SHARED_KEYS);
  const fees = typeof record.fees === 'object' && record.fees !== null ? (record.fees as Record<string, unknown>) : {};
  for (const shape of marketplaceShapes()) {
    const own = givenOnly(
      fees[shape.profile.id],
      shape.feeFields.map((field) => field.key),
    );
    if (Object.keys(own).length > 0) inputs.fees[shape.profile.id] = own;
  }
  return inputs;
}

export function readCompareInputs(storage?: DraftStorage): CompareInputs {
  return readToolDraft(COMPARE_INPUT_STORE, acceptCompareInputs, storage).draft ?? emptyCompareInputs();
}

export function writeCompareInputs(inputs: CompareInputs, storage?: DraftStorage): boolean {
  return writeToolDraft(COMPARE_INPUT_STORE, inputs, storage);
}

/**
 * The comparison's inputs taken from the single view on `platform`: its fee fields for that marketplace,
 * percentages as they are, amounts converted into the comparison currency when its rate is entered.
 */
export function inputsFromSingle(
  current: CompareInputs,
  platform: PlatformProfile,
  values: Readonly<RoiValues>,
  book: ExchangeRateBook,
): { inputs: CompareInputs; missingRate: string | undefined } {
  const currency = marketplaceCurrency(platform);
  const rate = rateToBase(book, currency.code);
  const baseStep = marketplaceCurrencyStep(book);
  const shared: GivenValues = { ...current.shared };
  for (const key of SHARED_KEYS) {
    const value = values[key];
    if (!given(value)) continue;
    if (isPercentKey(key)) shared[key] = value;
    else if (rate !== undefined) shared[key] = roundToStep(value * rate, baseStep);
  }
  const own: GivenValues = {};
  const shape = marketplaceShapes().find((item) => item.profile.id === platform.id);
  for (const field of shape?.feeFields ?? []) if (given(values[field.key])) own[field.key] = values[field.key];
  return {
    inputs: { version: 1, shared, fees: { ...current.fees, [platform.id]: own } },
    missingRate: rate === undefined ? currency.code : undefined,
  };
}

const marketplaceCurrencyStep = (book: ExchangeRateBook): number => CURRENCIES[book.base].step;
