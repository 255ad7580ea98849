// The multi-SKU rows as a spreadsheet: the columns of a marketplace (SKU code and name, every input field of its
// profile, then the results), a sheet's header matched to those columns, and each data row read into a SKU row
// with every unreadable cell named by its sheet row and column.
import type { PlatformProfile, RoiField } from '../../../core/platformProfiles';
import { readNumberEntry, UNREADABLE_NUMBER_MESSAGE } from '../numberEntry';
import { validateRoiValues } from '../roi';
import { overlayValues, skuDecision, type NewId, type SkuResultRow, type SkuRow } from '../skuRows';
import type { SheetColumn, SheetTable } from './sheetBytes';

export const SKU_CODE_LABEL = 'SKU';
export const SKU_TITLE_LABEL = 'SKU/规格名';
const SKU_CODE_NAMES = ['sku', 'sku code', 'sku编码', 'sku 编码', '商家编码', '货号'];
const SKU_TITLE_NAMES = ['sku/规格名', '规格名', 'sku名称', '规格', 'title', 'sku title', 'name'];

interface ResultColumn {
  key: string;
  label: string;
  read: (row: SkuResultRow) => number | string;
}

const rounded = (value: number, digits: number): number | string => {
  if (!Number.isFinite(value)) return value > 0 ? '∞' : '';
  const scale = 10 ** digits;
  return Math.round(value * scale) / scale;
};

/** The result columns written after the inputs; on import they are known and recomputed, never read. */
export const RESULT_COLUMNS: readonly ResultColumn[] = [
  { key: 'revenue', label: '收入', read: (row) => rounded(row.result.revenue, 4) },
  { key: 'platformFee', label: '平台费用', read: (row) => rounded(row.result.platformFee, 4) },
  { key: 'fulfillmentCost', label: '履约成本', read: (row) => rounded(row.result.fulfillmentCost, 4) },
  { key: 'promotionCost', label: '实际广告成本', read: (row) => rounded(row.result.promotionCost, 4) },
  { key: 'refundReserve', label: '退款预留', read: (row) => rounded(row.result.refundReserve, 4) },
  { key: 'grossProfit', label: '投前毛利', read: (row) => rounded(row.result.grossProfit, 4) },
  { key: 'netProfit', label: '净利润', read: (row) => rounded(row.result.netProfit, 4) },
  { key: 'profitMargin', label: '利润率 %', read: (row) => rounded(row.result.profitMargin * 100, 4) },
  { key: 'roi', label: 'ROI', read: (row) => rounded(row.result.roi, 4) },
  { key: 'breakEvenAdSpend', label: '保本广告费 / 单', read: (row) => rounded(row.result.breakEvenAdSpend, 4) },
  { key: 'breakEvenRoas', label: '后台保本 ROI', read: (row) => rounded(row.result.breakEvenRoas, 4) },
  { key: 'maxCpc', label: '预估最高 CPC', read: (row) => rounded(row.result.maxCpc, 4) },
  { key: 'contributionMargin', label: '投前毛利率 %', read: (row) => rounded(row.result.contributionMargin * 100, 4) },
  { key: 'decision', label: '投放判断', read: (row) => skuDecision(row).label },
];

/** A header as compared: width forms folded, case and spaces ignored. */
export const headerKey = (text: string): string => text.normalize('NFKC').toLowerCase().replace(/\s+/gu, '');

// "商品售价（元）" and "退款预留率 %" name the same column as "商品售价" and "退款预留率".
const withoutUnit = (text: string): string =>
  text
    .replace(/\([^()]*\)$/u, '')
    .replace(/(%|元|\$|€|¥|₽)$/u, '')
    .trim();

// Short names sellers commonly head these columns with.
const FIELD_ALIASES: Readonly<Record<string, readonly string[]>> = {
  price: ['售价', '价格', '销售价'],
  cost: ['成本', '进价', '采购成本'],
  shipping: ['运费', '物流成本'],
  adSpend: ['广告费', '广告花费'],
  refundRate: ['退款率'],
  conversionRate: ['转化率'],
};

/** Every name a field's column answers to: its label, each side of a "中文 / English" label, its key and aliases. */
export function fieldNames(field: RoiField): string[] {
  const label = field.label.normalize('NFKC');
  const parts = label.split(' / ').map((part) => part.trim());
  const names = new Set<string>([label, ...parts, field.key, ...(FIELD_ALIASES[field.key] ?? [])]);
  for (const name of [...names]) names.add(withoutUnit(name));
  return [...names].map(headerKey).filter((name) => name !== '');
}

/** The label a field's column is written under: the label with the unit, e.g. "商品售价 (元)". */
export const fieldColumnLabel = (field: RoiField): string => `${field.label} (${field.suffix})`;

export type ColumnTarget = { kind: 'sku' } | { kind: 'title' } | { kind: 'field'; field: RoiField };

export interface MatchedColumn {
  index: number;
  header: string;
  target: ColumnTarget;
}

export interface HeaderMatch {
  matched: MatchedColumn[];
  /** Headers of columns recomputed on import (the result columns of an export). */
  results: string[];
  /** Headers no input answers to; their cells are not read. */
  ignored: string[];
  /** Marketplace fields the sheet has no column for; they keep the marketplace default. */
  missing: RoiField[];
}

export function matchHeader(platform: PlatformProfile, header: readonly string[]): HeaderMatch {
  const byName = new Map<string, ColumnTarget>();
  for (const field of platform.roiFields) {
    for (const name of fieldNames(field)) if (!byName.has(name)) byName.set(name, { kind: 'field', field });
  }
  for (const name of SKU_CODE_NAMES) byName.set(headerKey(name), { kind: 'sku' });
  for (const name of SKU_TITLE_NAMES) byName.set(headerKey(name), { kind: 'title' });
  const resultNames = new Set(RESULT_COLUMNS.flatMap((column) => [column.label, column.key]).map(headerKey));

  const matched: MatchedColumn[] = [];
  const results: string[] = [];
  const ignored: string[] = [];
  const taken = new Set<string>();
  header.forEach((raw, index) => {
    const text = raw.trim();
    if (text === '') return;
    const key = headerKey(text);
    const target = byName.get(key) ?? byName.get(headerKey(withoutUnit(text.normalize('NFKC'))));
    const identity = target ? (target.kind === 'field' ? target.field.key : target.kind) : '';
    if (target && !taken.has(identity)) {
      taken.add(identity);
      matched.push({ index, header: text, target });
    } else if (resultNames.has(key)) {
      results.push(text);
    } else {
      ignored.push(text);
    }
  });
  const missing = platform.roiFields.filter((field) => !taken.has(field.key));
  return { matched, results, ignored, missing };
}

export interface CellProblem {
  /** The row as the spreadsheet numbers it: the header is row 1. */
  sheetRow: number;
  column: number;
  header: string;
  text: string;
  message: string;
}

export interface ImportedRow {
  sheetRow: number;
  sku: string;
  title: string;
  values: Record<string, number>;
  /** Checks of the calculator that fail on this row (shown, and marked in the editor after import). */
  warnings: string[];
}

export interface SkuSheetReading {
  match: HeaderMatch;
  rows: ImportedRow[];
  problems: CellProblem[];
  /** Set when the sheet cannot be imported at all (no header, no input column, no data rows). */
  refusal?: string;
}

export const NO_ROWS = '表格中没有数据行。';
export const NO_KNOWN_COLUMN = '表头中没有可识别的 SKU 参数列，请使用 SKU、SKU/规格名 或当前平台的字段名作为表头。';

export const problemText = (problem: CellProblem): string =>
  `第 ${problem.sheetRow} 行 · ${problem.header}：${problem.message}`;

/** Reads a grid (header row first) into SKU rows of the marketplace; nothing is applied here. */
export function readSkuSheet(platform: PlatformProfile, grid: readonly (readonly string[])[]): SkuSheetReading {
  const [header = [], ...body] = grid;
  const match = matchHeader(platform, header);
  if (grid.length === 0) return { match, rows: [], problems: [], refusal: NO_ROWS };
  if (!match.matched.some((column) => column.target.kind === 'field'))
    return { match, rows: [], problems: [], refusal: NO_KNOWN_COLUMN };
  if (body.length === 0) return { match, rows: [], problems: [], refusal: NO_ROWS };

  const problems: CellProblem[] = [];
  const rows = body.map((cells, offset): ImportedRow => {
    const sheetRow = offset + 2;
    const values = overlayValues(platform, {});
    let sku = '';
    let title = '';
    for (const column of match.matched) {
      const text = (cells[column.index] ?? '').trim();
      if (column.target.kind === 'sku') sku = text;
      else if (column.target.kind === 'title') title = text;
      else {
        const entry = readNumberEntry(text, column.target.field.suffix);
        if (entry.refusal) {
          problems.push({
            sheetRow,
            column: column.index,
            header: column.header,
            text,
            // The same limits as the form: a number beyond them is named by the form's own message.
            message: entry.refusal === UNREADABLE_NUMBER_MESSAGE ? `${text} 不是有效数字` : entry.refusal,
          });
        } else {
          values[column.target.field.key] = entry.value;
        }
      }
    }
    const labelOf = (key: string) => platform.roiFields.find((field) => field.key === key)?.label ?? key;
    const warnings = validateRoiValues(values).map((issue) => `${labelOf(issue.field)}：${issue.message}`);
    return { sheetRow, sku, title, values, warnings };
  });
  return { match, rows, problems };
}

/** The rows an import puts on the workbench, with fresh ids. */
export const importedSkuRows = (rows: readonly ImportedRow[], newId: NewId): SkuRow[] =>
  rows.map((row) => ({ id: newId(), sku: row.sku, title: row.title, values: { ...row.values } }));

/** The columns a marketplace's rows are written with: code, name, every input, then the results. */
export function skuSheetColumns(platform: PlatformProfile): SheetColumn[] {
  return [
    { key: 'sku', label: SKU_CODE_LABEL },
    { key: 'title', label: SKU_TITLE_LABEL },
    ...platform.roiFields.map((field) => ({ key: `field:${field.key}`, label: fieldColumnLabel(field) })),
    ...RESULT_COLUMNS.map((column) => ({ key: `result:${column.key}`, label: column.label })),
  ];
}

/** The computed rows as a table: inputs as they are held, results rounded to four places. */
export function skuSheetTable(platform: PlatformProfile, rows: readonly SkuResultRow[]): SheetTable {
  return {
    columns: skuSheetColumns(platform),
    rows: rows.map((row) => {
      const line: Record<string, string | number> = { sku: row.sku, title: row.title };
      for (const field of platform.roiFields) line[`field:${field.key}`] = row.values[field.key] ?? field.defaultValue;
      for (const column of RESULT_COLUMNS) line[`result:${column.key}`] = column.read(row);
      return line;
    }),
  };
}
