// Two history records side by side: their facts, inputs and results as lines, each line marked when the two
// records differ on it.
import { getPlatformProfile, platformProfiles } from '../../core/platformProfiles';
import { money, percent, ratio } from './format';
import { recordSignature } from './roiAutosave';
import type { RoiHistoryView } from './roiHistory';
import { NUMERIC_RESULT_FIELDS, type NumericResultField } from './skuRows';

export type CompareSection = 'facts' | 'inputs' | 'skus' | 'results';

export interface CompareLine {
  section: CompareSection;
  key: string;
  label: string;
  a: string;
  b: string;
  /** B − A for numbers present on both sides, written like the values. */
  delta?: string;
  differs: boolean;
}

const MISSING = '—';

const RESULT_LABELS: Record<NumericResultField, string> = {
  revenue: '收入',
  totalCostBeforeAds: '投前总成本',
  platformFee: '平台费用',
  sellingPlanFee: '销售计划费',
  fulfillmentCost: '履约成本',
  promotionCost: '实际广告成本',
  otherCost: '其他成本',
  refundReserve: '退款预留',
  grossProfit: '投前毛利',
  netProfit: '净利润',
  roi: 'ROI',
  breakEvenRoas: '后台保本 ROI',
  breakEvenAdSpend: '保本广告费 / 单',
  maxCpc: '预估最高 CPC',
  profitMargin: '利润率',
  contributionMargin: '投前毛利率',
  paybackMultiple: '回本倍数',
};

const SUMMARY_LABELS: Record<string, string> = {
  skuCount: 'SKU 数',
  profitableSkuCount: '盈利 SKU 数',
  price: '平均售价',
  cost: '平均成本',
  adSpend: '平均广告花费',
  averageRevenue: '平均收入',
  averageNetProfit: '平均净利',
  averageProfitMargin: '平均利润率',
  averageRoi: '平均 ROI',
  averageBreakEvenRoas: '平均后台保本 ROI',
  averageMaxCpc: '平均最高 CPC',
};

const PERCENT_RESULTS: ReadonlySet<string> = new Set(['profitMargin', 'contributionMargin', 'averageProfitMargin']);
const RATIO_RESULTS: ReadonlySet<string> = new Set([
  'roi',
  'breakEvenRoas',
  'paybackMultiple',
  'averageRoi',
  'averageBreakEvenRoas',
]);
const COUNTS: ReadonlySet<string> = new Set(['skuCount', 'profitableSkuCount']);

const same = (a: number, b: number): boolean =>
  a === b || (Number.isFinite(a) && Number.isFinite(b) && Math.abs(a - b) <= 1e-9 * Math.max(1, Math.abs(a)));

function resultText(key: string, value: number): string {
  if (PERCENT_RESULTS.has(key)) return percent(value);
  if (RATIO_RESULTS.has(key)) return ratio(value, 2);
  if (COUNTS.has(key)) return String(value);
  return money(value);
}

function numberLine(
  section: CompareSection,
  key: string,
  label: string,
  a: number | undefined,
  b: number | undefined,
  show: (value: number) => string,
): CompareLine {
  const both = a !== undefined && b !== undefined;
  const differs = both ? !same(a, b) : a !== b;
  const line: CompareLine = {
    section,
    key,
    label,
    a: a === undefined ? MISSING : show(a),
    b: b === undefined ? MISSING : show(b),
    differs,
  };
  if (both && differs && Number.isFinite(a) && Number.isFinite(b)) {
    const delta = b - a;
    line.delta = `${delta > 0 ? '+' : ''}${show(delta)}`;
  }
  return line;
}

const textLine = (key: string, label: string, a: string, b: string, marked = true): CompareLine => ({
  section: 'facts',
  key,
  label,
  a: a || MISSING,
  b: b || MISSING,
  differs: marked && a !== b,
});

const fieldLabel = (platformId: string, key: string): string | undefined =>
  platformProfiles.find((profile) => profile.id === platformId)?.roiFields.find((field) => field.key === key)?.label;

function inputLines(a: RoiHistoryView, b: RoiHistoryView): CompareLine[] {
  if (a.mode === 'multi' && b.mode === 'multi') {
    const keys = Object.keys(SUMMARY_LABELS).filter((key) => key in a.inputValues || key in b.inputValues);
    return keys.map((key) =>
      numberLine('inputs', key, SUMMARY_LABELS[key], a.inputValues[key], b.inputValues[key], (value) =>
        resultText(key, value),
      ),
    );
  }
  // The fields of A's marketplace in its order, then any field only B holds.
  const order = [
    ...getPlatformProfile(a.platformId).roiFields.map((field) => field.key),
    ...Object.keys(a.inputValues),
    ...getPlatformProfile(b.platformId).roiFields.map((field) => field.key),
    ...Object.keys(b.inputValues),
  ];
  const keys = [...new Set(order)].filter((key) => key in a.inputValues || key in b.inputValues);
  return keys.map((key) =>
    numberLine(
      'inputs',
      key,
      fieldLabel(a.platformId, key) ?? fieldLabel(b.platformId, key) ?? SUMMARY_LABELS[key] ?? key,
      a.inputValues[key],
      b.inputValues[key],
      (value) => String(Math.round(value * 1e6) / 1e6),
    ),
  );
}

// SKUs are matched by their code; each line shows price, cost and net profit.
function skuLines(a: RoiHistoryView, b: RoiHistoryView): CompareLine[] {
  if (a.mode !== 'multi' && b.mode !== 'multi') return [];
  const describe = (view: RoiHistoryView) =>
    new Map(
      view.batchRows.map((row) => [
        row.sku,
        {
          text: `${row.title} · 售价 ${money(row.values.price ?? 0)} · 成本 ${money(row.values.cost ?? 0)} · 净利 ${money(row.result.netProfit)}`,
          values: JSON.stringify(Object.entries(row.values).sort(([x], [y]) => (x < y ? -1 : 1))),
          title: row.title,
        },
      ]),
    );
  const left = describe(a);
  const right = describe(b);
  const codes = [...new Set([...left.keys(), ...right.keys()])];
  return codes.map((code) => {
    const x = left.get(code);
    const y = right.get(code);
    return {
      section: 'skus',
      key: code,
      label: code,
      a: x?.text ?? MISSING,
      b: y?.text ?? MISSING,
      differs: !x || !y || x.values !== y.values || x.title !== y.title,
    };
  });
}

export function compareHistoryRecords(a: RoiHistoryView, b: RoiHistoryView): CompareLine[] {
  const mode = (view: RoiHistoryView) => (view.mode === 'multi' ? '多 SKU' : '单 SKU');
  const facts = [
    textLine('productName', '产品', a.productName, b.productName),
    textLine('mode', '类型', mode(a), mode(b)),
    textLine('platform', '平台', a.platformName, b.platformName),
    textLine('template', '费用模板', a.templateName, b.templateName),
    textLine('origin', '来源', a.autoSaved ? '自动保存' : 'AI 分析', b.autoSaved ? '自动保存' : 'AI 分析', false),
  ];
  const results = NUMERIC_RESULT_FIELDS.map((key) =>
    numberLine('results', key, RESULT_LABELS[key], a.result[key], b.result[key], (value) => resultText(key, value)),
  );
  return [...facts, ...inputLines(a, b), ...skuLines(a, b), ...results];
}

/** Whether the two records hold the same inputs on the same marketplace. */
export const sameInputs = (a: RoiHistoryView, b: RoiHistoryView): boolean =>
  a.mode === b.mode && a.platformId === b.platformId && recordSignature(a) === recordSignature(b);
