// ROI history records: how an analysis is stored, read back, listed, filtered, rebuilt for a re-export and
// applied to the workbench. Stored results are JSON, so +∞ travels as null and is read back as +∞.
import type { RoiHistoryRecord, ToolRunRecord } from '../../runtime/records';
import { feeTemplateFor, type RoiFeeTemplate } from './feeTemplates';
import { platformProfiles, type PlatformProfile, type RoiValues } from '../../core/platformProfiles';
import { buildRoiInsights, diagnoseSingleSku, validateRoiValues, type RoiDiagnosis, type RoiResult } from './roi';
import type { FeeBreakdownItem } from './feeModels';
import {
  NUMERIC_RESULT_FIELDS,
  computeSkuRows,
  diagnoseMultiSku,
  fallbackSkuCode,
  fallbackSkuTitle,
  normalizeSkuRows,
  overlayValues,
  type NewId,
  type SkuResultRow,
  type SkuRow,
  type SkuSummaryValues,
} from './skuRows';

export type RoiMode = 'single' | 'multi';

export const ROI_TOOL_ID = 'roi-calculator';
export const ROI_TOOL_NAME = 'ROI / 利润计算器';
export const UNNAMED_PRODUCT = '未命名产品';
export const MULTI_SUFFIX = ' · 多 SKU';
export const UNRECORDED_MODEL = '未记录模型';

const randomId: NewId = () => crypto.randomUUID();

const isRecord = (value: unknown): value is Record<string, unknown> =>
  typeof value === 'object' && value !== null && !Array.isArray(value);
const text = (value: unknown): string => (typeof value === 'string' ? value : '');
const nonBlank = (value: unknown): value is string => typeof value === 'string' && value.trim() !== '';

export const namedProduct = (name: string | null | undefined): string =>
  nonBlank(name) ? name.trim() : UNNAMED_PRODUCT;
/** The product name a card or report carries: multi mode adds " · 多 SKU". */
export const cardProductName = (name: string | null | undefined, mode: RoiMode): string =>
  mode === 'multi' ? `${namedProduct(name)}${MULTI_SUFFIX}` : nonBlank(name) ? name.trim() : '';

// ---------------------------------------------------------------------------------------------
// Results in storage

// Only these may be +∞; JSON writes that as null.
const UNBOUNDED_FIELDS: ReadonlySet<string> = new Set(['roi', 'breakEvenRoas', 'paybackMultiple']);

function readBreakdown(value: unknown): FeeBreakdownItem[] {
  if (!Array.isArray(value)) return [];
  return value.filter(isRecord).map((item) => {
    const entry: FeeBreakdownItem = {
      id: text(item.id),
      label: text(item.label),
      amount: typeof item.amount === 'number' && Number.isFinite(item.amount) ? item.amount : 0,
    };
    if (nonBlank(item.note)) entry.note = item.note;
    return entry;
  });
}

/**
 * A stored result read back: null in `roi`, `breakEvenRoas` or `paybackMultiple` is +∞ (that is how
 * JSON wrote it); an absent or unreadable field is 0.
 */
export function readStoredResult(stored: unknown): RoiResult {
  const source = isRecord(stored) ? stored : {};
  const result = { feeBreakdown: readBreakdown(source.feeBreakdown) } as RoiResult;
  for (const field of NUMERIC_RESULT_FIELDS) {
    const value = source[field];
    if (value === null && UNBOUNDED_FIELDS.has(field)) result[field] = Infinity;
    else result[field] = typeof value === 'number' && !Number.isNaN(value) ? value : 0;
  }
  return result;
}

/** The result as JSON will hold it, written the same way in memory so both copies read alike. */
export function storableResult(result: RoiResult): Record<string, unknown> {
  const stored: Record<string, unknown> = {};
  for (const field of NUMERIC_RESULT_FIELDS) stored[field] = Number.isFinite(result[field]) ? result[field] : null;
  stored.feeBreakdown = result.feeBreakdown.map((item) => ({ ...item }));
  return stored;
}

function storableRow(row: SkuResultRow): Record<string, unknown> {
  return {
    id: row.id,
    sku: row.sku,
    title: row.title,
    values: { ...row.values },
    result: storableResult(row.result),
    issues: row.issues,
  };
}

// ---------------------------------------------------------------------------------------------
// The record and what is read from it

export interface RoiHistoryView {
  id: string;
  mode: RoiMode;
  productName: string;
  platformId: string;
  platformName: string;
  providerId: string;
  providerName: string;
  modelName: string;
  templateId: string;
  templateName: string;
  templateSource: string;
  inputValues: Record<string, number>;
  skuRows: unknown[];
  batchRows: SkuResultRow[];
  result: RoiResult;
  aiAnalysis: string;
  createdAt: string;
  updatedAt: string;
  cardExportName: string;
  pdfExportName: string;
  /** Written by the pause-in-editing save, not by an analysis. */
  autoSaved: boolean;
}

function readNumbers(value: unknown): Record<string, number> {
  const numbers: Record<string, number> = {};
  if (!isRecord(value)) return numbers;
  for (const [key, item] of Object.entries(value)) {
    if (typeof item === 'number' && Number.isFinite(item)) numbers[key] = item;
  }
  return numbers;
}

function readBatchRows(value: unknown): SkuResultRow[] {
  if (!Array.isArray(value)) return [];
  return value.map((entry: unknown, index) => {
    const row = isRecord(entry) ? entry : {};
    return {
      id: nonBlank(row.id) ? row.id : '',
      sku: nonBlank(row.sku) ? row.sku : fallbackSkuCode(index + 1),
      title: nonBlank(row.title) ? row.title : fallbackSkuTitle(index + 1),
      values: readNumbers(row.values),
      result: readStoredResult(row.result),
      issues: Array.isArray(row.issues) ? (row.issues as SkuResultRow['issues']) : [],
    };
  });
}

/** Everything the panel, the filters and the exports read from a stored record. */
export function readHistoryRecord(record: RoiHistoryRecord): RoiHistoryView {
  const skuRows = Array.isArray(record.skuRows) ? record.skuRows : [];
  const mode: RoiMode =
    record.mode === 'multi' || record.mode === 'single' ? record.mode : skuRows.length > 0 ? 'multi' : 'single';
  return {
    id: record.id,
    mode,
    productName: text(record.productName),
    platformId: text(record.platformId),
    platformName: text(record.platformName),
    providerId: text(record.providerId),
    providerName: text(record.providerName),
    modelName: text(record.modelName),
    templateId: text(record.templateId),
    templateName: text(record.templateName),
    templateSource: text(record.templateSource),
    inputValues: readNumbers(record.inputValues),
    skuRows,
    batchRows: readBatchRows(record.batchRows),
    result: readStoredResult(record.roiResult),
    aiAnalysis: text(record.aiAnalysis),
    createdAt: text(record.createdAt),
    updatedAt: text(record.updatedAt),
    cardExportName: text(record.cardExportName),
    pdfExportName: text(record.pdfExportName),
    autoSaved: record.origin === 'auto',
  };
}

export interface NewHistoryInput {
  mode: RoiMode;
  productName: string;
  platform: PlatformProfile;
  provider: { id: string; name: string; models?: readonly string[] };
  template: RoiFeeTemplate;
  inputValues: RoiValues | SkuSummaryValues;
  result: RoiResult;
  aiAnalysis: string;
  skuRows?: readonly SkuRow[];
  batchRows?: readonly SkuResultRow[];
  now?: string;
  id?: string;
  /** "auto" for a record written by the pause-in-editing save. */
  origin?: 'auto';
}

export function buildRoiHistoryRecord(input: NewHistoryInput): RoiHistoryRecord {
  const now = input.now ?? new Date().toISOString();
  const record: RoiHistoryRecord = {
    id: input.id ?? randomId(),
    mode: input.mode,
    productName: input.mode === 'multi' ? cardProductName(input.productName, 'multi') : namedProduct(input.productName),
    platformId: input.platform.id,
    platformName: input.platform.name,
    providerId: input.provider.id,
    providerName: input.provider.name,
    modelName: input.provider.models?.[0] ?? '',
    templateId: input.template.id,
    templateName: input.template.name,
    templateSource: input.template.sourceLabel,
    inputValues: { ...input.inputValues },
    roiResult: storableResult(input.result),
    feeBreakdown: input.result.feeBreakdown.map((item) => ({ ...item })),
    aiAnalysis: input.aiAnalysis,
    createdAt: now,
    updatedAt: now,
  };
  if (input.origin) record.origin = input.origin;
  if (input.mode === 'multi') {
    record.skuRows = (input.skuRows ?? []).map((row) => ({
      id: row.id,
      sku: row.sku,
      title: row.title,
      values: { ...row.values },
    }));
    record.batchRows = (input.batchRows ?? []).map(storableRow);
  }
  return record;
}

export function toolRunFromHistory(record: RoiHistoryRecord): ToolRunRecord {
  const view = readHistoryRecord(record);
  return {
    id: `toolrun_${record.id}`,
    toolId: ROI_TOOL_ID,
    toolName: ROI_TOOL_NAME,
    mode: 'instant',
    platformId: view.platformId,
    providerId: view.providerId,
    productName: view.productName,
    inputSummary: `${view.productName} · ${view.platformName} · ${view.mode === 'multi' ? '多 SKU' : '单 SKU'}`,
    inputPayload: { mode: view.mode, values: record.inputValues ?? {}, skuRows: view.skuRows },
    outputPayload: {
      roiResult: record.roiResult,
      feeBreakdown: record.feeBreakdown ?? [],
      aiAnalysis: view.aiAnalysis,
      historyId: record.id,
    },
    assetIds: [],
    status: 'succeeded',
    createdAt: view.createdAt,
    updatedAt: view.updatedAt,
  };
}

// ---------------------------------------------------------------------------------------------
// Filters

export type HistoryTypeFilter = 'all' | RoiMode;
export type HistoryExportFilter = 'all' | 'exported' | 'not-exported';
export type HistoryTimeFilter = 'all' | '7d' | '30d';

export interface HistoryFilters {
  search: string;
  type: HistoryTypeFilter;
  exported: HistoryExportFilter;
  time: HistoryTimeFilter;
  platformId: string;
  providerId: string;
}

export const ALL_HISTORY_FILTERS: Readonly<HistoryFilters> = {
  search: '',
  type: 'all',
  exported: 'all',
  time: 'all',
  platformId: 'all',
  providerId: 'all',
};

const DAY_MS = 86_400_000;

/** The SKU codes and names a multi record holds, searched with the rest. */
function skuNames(view: RoiHistoryView): string[] {
  const rows: unknown[] = view.skuRows.length > 0 ? view.skuRows : view.batchRows;
  return rows.flatMap((row) => (isRecord(row) ? [text(row.sku), text(row.title)] : []));
}

export function matchesHistoryFilters(view: RoiHistoryView, filters: HistoryFilters, nowMs: number): boolean {
  const needle = filters.search.trim().toLowerCase();
  if (needle !== '') {
    const haystack = [
      view.productName,
      view.platformName,
      view.providerName,
      view.modelName,
      view.templateName,
      view.aiAnalysis,
      ...skuNames(view),
    ];
    if (!haystack.some((item) => item.toLowerCase().includes(needle))) return false;
  }
  if (filters.type !== 'all' && filters.type !== view.mode) return false;
  const exported = view.cardExportName !== '' || view.pdfExportName !== '';
  if (filters.exported === 'exported' && !exported) return false;
  if (filters.exported === 'not-exported' && exported) return false;
  if (filters.time !== 'all') {
    const created = Date.parse(view.createdAt);
    if (!Number.isFinite(created)) return false;
    const days = filters.time === '7d' ? 7 : 30;
    if (nowMs - created > days * DAY_MS) return false;
  }
  if (filters.platformId !== 'all' && filters.platformId !== view.platformId) return false;
  if (filters.providerId !== 'all' && filters.providerId !== view.providerId) return false;
  return true;
}

/** The listed records, in the store's order (newest first). */
export function filterRoiHistory(
  views: readonly RoiHistoryView[],
  filters: HistoryFilters,
  nowMs: number = Date.now(),
): RoiHistoryView[] {
  return views.filter((view) => matchesHistoryFilters(view, filters, nowMs));
}

export interface FilterOption {
  id: string;
  name: string;
}

/** The distinct platform and provider ids in the history, each named by the name stored with it. */
export function historyFilterOptions(views: readonly RoiHistoryView[]): {
  platforms: FilterOption[];
  providers: FilterOption[];
} {
  const platforms = new Map<string, string>();
  const providers = new Map<string, string>();
  for (const view of views) {
    if (view.platformId !== '' && !platforms.has(view.platformId))
      platforms.set(view.platformId, view.platformName || view.platformId);
    if (view.providerId !== '' && !providers.has(view.providerId))
      providers.set(view.providerId, view.providerName || view.providerId);
  }
  const list = (map: Map<string, string>) => [...map].map(([id, name]) => ({ id, name }));
  return { platforms: list(platforms), providers: list(providers) };
}

// ---------------------------------------------------------------------------------------------
// Rebuilding and applying

/** Rows of a stored multi record: its SKU rows, else its computed rows turned into rows, else the defaults. */
export function historySkuRows(view: RoiHistoryView, platform: PlatformProfile, newId: NewId = randomId): SkuRow[] {
  if (view.skuRows.length > 0) return normalizeSkuRows(platform, view.skuRows, newId);
  const stored = Array.isArray(view.batchRows) ? view.batchRows : [];
  if (stored.length === 0) return normalizeSkuRows(platform, [], newId);
  return stored.map((row, index) => ({
    id: nonBlank(row.id) ? row.id : newId(),
    sku: nonBlank(row.sku) ? row.sku : fallbackSkuCode(index + 1),
    title: nonBlank(row.title) ? row.title : fallbackSkuTitle(index + 1),
    values: overlayValues(platform, row.values),
  }));
}

export interface RebuiltRecord {
  mode: RoiMode;
  productName: string;
  platform: PlatformProfile;
  template: RoiFeeTemplate;
  values: RoiValues;
  result: RoiResult;
  diagnosis: RoiDiagnosis;
  rows: SkuResultRow[];
  aiAnalysis: string;
}

/** A record made ready for a re-export: the stored result is kept as it was, never recomputed. */
export function rebuildHistoryRecord(view: RoiHistoryView, newId: NewId = randomId): RebuiltRecord {
  const platform = platformProfiles.find((profile) => profile.id === view.platformId) ?? platformProfiles[0];
  const template = feeTemplateFor(platform);
  const values = overlayValues(platform, view.inputValues);
  const result = view.result;
  if (view.mode === 'multi') {
    const rows = computeSkuRows(platform, historySkuRows(view, platform, newId));
    return {
      mode: 'multi',
      productName: view.productName,
      platform,
      template,
      values,
      result,
      diagnosis: diagnoseMultiSku(view.productName, platform, rows),
      rows,
      aiAnalysis: view.aiAnalysis,
    };
  }
  const insights = buildRoiInsights(result, validateRoiValues(values));
  return {
    mode: 'single',
    productName: view.productName,
    platform,
    template,
    values,
    result,
    diagnosis: diagnoseSingleSku(view.productName, platform, values, result, insights),
    rows: [],
    aiAnalysis: view.aiAnalysis,
  };
}

export type AppliedRecord =
  | { mode: 'single'; productName: string; values: RoiValues; analysis: string; requestedAt: string; historyId: string }
  | { mode: 'multi'; productName: string; rows: SkuRow[]; analysis: string; requestedAt: string; historyId: string };

/** What "应用参数" puts on the workbench; the current platform stays whatever the record was made for. */
export function applyHistoryRecord(
  view: RoiHistoryView,
  platform: PlatformProfile,
  newId: NewId = randomId,
): AppliedRecord {
  const base = {
    productName: view.productName,
    analysis: view.aiAnalysis,
    requestedAt: view.createdAt,
    historyId: view.id,
  };
  if (view.mode === 'multi') {
    // The stored name carries the " · 多 SKU" mark; the workbench holds the bare name, or the next analysis
    // of the applied rows would be saved as "… · 多 SKU · 多 SKU".
    const productName = view.productName.endsWith(MULTI_SUFFIX)
      ? view.productName.slice(0, -MULTI_SUFFIX.length)
      : view.productName;
    return { ...base, productName, mode: 'multi', rows: historySkuRows(view, platform, newId) };
  }
  return { ...base, mode: 'single', values: overlayValues(platform, view.inputValues) };
}
