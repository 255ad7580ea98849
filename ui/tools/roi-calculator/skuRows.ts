// Multi-SKU comparison: the row list, each row's result, the aggregate and the diagnosis.
import type { FeeBreakdownItem } from './feeModels';
import { money, percent } from './format';
import { platformDefaults, type PlatformProfile, type RoiValues } from '../../core/platformProfiles';
import {
  computeRoi,
  productLabel,
  validateRoiValues,
  type RoiDiagnosis,
  type RoiIssue,
  type RoiResult,
  type RoiTone,
} from './roi';

export interface SkuRow {
  id: string;
  sku: string;
  title: string;
  values: RoiValues;
}

export interface SkuResultRow {
  id: string;
  sku: string;
  title: string;
  values: RoiValues;
  result: RoiResult;
  issues: RoiIssue[];
}

export interface SkuSummaryValues {
  skuCount: number;
  profitableSkuCount: number;
  price: number;
  cost: number;
  adSpend: number;
  averageRevenue: number;
  averageNetProfit: number;
  averageProfitMargin: number;
  averageRoi: number;
  averageBreakEvenRoas: number;
  averageMaxCpc: number;
}

export type NewId = () => string;
const randomId: NewId = () => crypto.randomUUID();

export const fallbackSkuCode = (position: number): string => `SKU-${position}`;
export const fallbackSkuTitle = (position: number): string => `SKU ${position}`;

export function defaultSkuRows(platform: PlatformProfile, newId: NewId = randomId): SkuRow[] {
  return [
    { id: newId(), sku: 'SKU-1', title: '标准款', values: platformDefaults(platform) },
    { id: newId(), sku: 'SKU-2', title: '套装款', values: platformDefaults(platform) },
  ];
}

/** The row the "新增 SKU" button appends to a list of `rowCount` rows. */
export function createSkuRow(
  platform: PlatformProfile,
  rowCount: number,
  nowMs: number = Date.now(),
  newId: NewId = randomId,
): SkuRow {
  const stamp = String(Math.trunc(nowMs)).slice(-5);
  return { id: newId(), sku: `SKU-${stamp}`, title: `SKU ${rowCount + 1}`, values: platformDefaults(platform) };
}

/** The last row is never removed. Answers the new list, or nothing when the removal is refused. */
export function removeSkuRow(rows: readonly SkuRow[], rowId: string): SkuRow[] | undefined {
  if (rows.length <= 1) return undefined;
  return rows.filter((row) => row.id !== rowId);
}

const isRecord = (value: unknown): value is Record<string, unknown> =>
  typeof value === 'object' && value !== null && !Array.isArray(value);

const nonBlank = (value: unknown): value is string => typeof value === 'string' && value.trim() !== '';

/** The platform defaults overlaid with the finite numbers of a stored value map. */
export function overlayValues(platform: PlatformProfile, stored: unknown): RoiValues {
  const values = platformDefaults(platform);
  if (!isRecord(stored)) return values;
  for (const [key, value] of Object.entries(stored)) {
    if (typeof value === 'number' && Number.isFinite(value)) values[key] = value;
  }
  return values;
}

/** A stored row list (draft, history record) made whole; an empty or unreadable list gives the default rows. */
export function normalizeSkuRows(platform: PlatformProfile, stored: unknown, newId: NewId = randomId): SkuRow[] {
  if (!Array.isArray(stored) || stored.length === 0) return defaultSkuRows(platform, newId);
  return stored.map((entry: unknown, index) => {
    const row = isRecord(entry) ? entry : {};
    const position = index + 1;
    return {
      id: nonBlank(row.id) ? row.id : newId(),
      sku: nonBlank(row.sku) ? row.sku : fallbackSkuCode(position),
      title: nonBlank(row.title) ? row.title : fallbackSkuTitle(position),
      values: overlayValues(platform, row.values),
    };
  });
}

export function computeSkuRows(platform: PlatformProfile, rows: readonly SkuRow[]): SkuResultRow[] {
  return rows.map((row, index) => ({
    id: row.id,
    sku: nonBlank(row.sku) ? row.sku : fallbackSkuCode(index + 1),
    title: nonBlank(row.title) ? row.title : fallbackSkuTitle(index + 1),
    values: row.values,
    result: computeRoi(platform, row.values),
    issues: validateRoiValues(row.values),
  }));
}

export type NumericResultField = Exclude<keyof RoiResult, 'feeBreakdown'>;

/** Every number of a result, in the order results are written. */
export const NUMERIC_RESULT_FIELDS: readonly NumericResultField[] = [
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
  'roi',
  'breakEvenRoas',
  'breakEvenAdSpend',
  'maxCpc',
  'profitMargin',
  'contributionMargin',
  'paybackMultiple',
];

// These may be +∞ for a single row; in the mean an unbounded row counts as 0.
const ZERO_WHEN_INFINITE: ReadonlySet<NumericResultField> = new Set(['roi', 'breakEvenRoas', 'paybackMultiple']);

/** The mean of the rows' results; the breakdown is merged by item id in order of first appearance. */
export function aggregateSkuRows(rows: readonly Pick<SkuResultRow, 'result'>[]): RoiResult {
  const n = rows.length || 1;
  const totals = {} as Record<NumericResultField, number>;
  for (const field of NUMERIC_RESULT_FIELDS) {
    let total = 0;
    for (const row of rows) {
      const value = row.result[field];
      total += ZERO_WHEN_INFINITE.has(field) && !Number.isFinite(value) ? 0 : value;
    }
    totals[field] = total / n;
  }
  const merged = new Map<string, FeeBreakdownItem>();
  for (const row of rows) {
    for (const entry of row.result.feeBreakdown) {
      const kept = merged.get(entry.id);
      const note = entry.note ?? kept?.note;
      const next: FeeBreakdownItem = {
        id: entry.id,
        label: entry.label,
        amount: (kept?.amount ?? 0) + entry.amount / n,
      };
      if (note !== undefined) next.note = note;
      merged.set(entry.id, next);
    }
  }
  return { ...totals, feeBreakdown: [...merged.values()] };
}

const meanOf = (rows: readonly Pick<SkuResultRow, 'values'>[], key: string): number => {
  const n = rows.length || 1;
  return rows.reduce((total, row) => total + (row.values[key] ?? 0), 0) / n;
};

const isProfitable = (row: Pick<SkuResultRow, 'result' | 'issues'>): boolean =>
  row.issues.length === 0 && row.result.netProfit >= 0;

/** The "inputs" of a multi-SKU analysis or export. */
export function summarizeSkuValues(aggregate: RoiResult, rows: readonly SkuResultRow[]): SkuSummaryValues {
  return {
    skuCount: rows.length,
    profitableSkuCount: rows.filter(isProfitable).length,
    price: meanOf(rows, 'price'),
    cost: meanOf(rows, 'cost'),
    adSpend: meanOf(rows, 'adSpend'),
    averageRevenue: aggregate.revenue,
    averageNetProfit: aggregate.netProfit,
    averageProfitMargin: aggregate.profitMargin,
    averageRoi: aggregate.roi,
    averageBreakEvenRoas: aggregate.breakEvenRoas,
    averageMaxCpc: aggregate.maxCpc,
  };
}

// A SKU below this profit margin is worth only a small test budget.
const SMALL_BUDGET_MARGIN = 0.18;

export interface SkuDecision {
  tone: RoiTone;
  label: string;
}

/** The badge of one row in the result list; the first rule that matches wins. */
export function skuDecision(row: Pick<SkuResultRow, 'result' | 'issues'>): SkuDecision {
  if (row.issues.length > 0) return { tone: 'bad', label: '需修正' };
  if (row.result.netProfit < 0) return { tone: 'bad', label: '暂不建议' };
  if (row.result.profitMargin < SMALL_BUDGET_MARGIN) return { tone: 'warn', label: '小预算测试' };
  return { tone: 'good', label: '可优先测试' };
}

export const MULTI_CPC_ACTION = '开售前先用假设转化率估算 CPC 红线，开售后再用真实点击-成交数据回填。';
export const MULTI_CALIBRATION_ACTION = '多 SKU 分析适合先做投放优先级排序，最终仍需用平台后台真实费用校准。';

export function diagnoseMultiSku(
  productName: string | null | undefined,
  platform: Pick<PlatformProfile, 'name'>,
  rows: readonly SkuResultRow[],
): RoiDiagnosis {
  const name = productLabel(productName);
  const valid = rows.filter((row) => row.issues.length === 0);
  const profitable = valid.filter((row) => row.result.netProfit >= 0);
  let best: SkuResultRow | undefined;
  let worst: SkuResultRow | undefined;
  for (const row of valid) {
    // Strict comparisons keep the first of equal rows.
    if (best === undefined || row.result.netProfit > best.result.netProfit) best = row;
    if (worst === undefined || row.result.netProfit < worst.result.netProfit) worst = row;
  }
  const averageMargin =
    valid.length === 0 ? 0 : valid.reduce((total, row) => total + row.result.profitMargin, 0) / valid.length;

  const tone: RoiTone =
    valid.length === 0 || profitable.length === 0
      ? 'bad'
      : profitable.length < valid.length || averageMargin < SMALL_BUDGET_MARGIN
        ? 'warn'
        : 'good';
  const verdict = tone === 'good' ? '可优先筛选放量 SKU' : tone === 'warn' ? '建议分层小预算测试' : '暂不建议直接投放';

  let summary: string;
  if (valid.length === 0) {
    summary = `${name} 在 ${platform.name} 的多 SKU 参数存在关键错误，请先修正售价、成本或费率后再分析。`;
  } else {
    summary =
      `${name} 在 ${platform.name} 下共有 ${rows.length} 个 SKU，${profitable.length} 个当前盈利，` +
      `平均利润率 ${percent(averageMargin)}。`;
    if (best !== undefined) summary += `当前优先候选是 ${best.title}，单件净利 ${money(best.result.netProfit)}。`;
  }

  return {
    tone,
    verdict,
    summary,
    nextActions: [
      best !== undefined
        ? `优先用 ${best.title} 做小预算验证，广告费红线参考 ${money(best.result.breakEvenAdSpend)}。`
        : '先补齐 SKU 参数，再判断优先测试对象。',
      best !== undefined && worst !== undefined && best !== worst
        ? `${worst.title} 当前表现最弱，先检查成本、履约费、退款率或定价。`
        : 'SKU 之间差异较小，可继续补充售后损耗和真实投放转化数据拉开判断。',
      MULTI_CPC_ACTION,
      MULTI_CALIBRATION_ACTION,
    ],
  };
}
