// The texts the calculator writes outside the page: the analysis preview and advice lines, export file
// names, the clipboard summaries, the AI failure message and the shape of what the AI analysis is sent.
import type { RoiFeeTemplate } from './feeTemplates';
import { money, NOT_ADVERTISED_TEXT, percent, ratio, roiText } from './format';
import type { PlatformProfile } from '../../core/platformProfiles';
import type { RoiDiagnosis, RoiResult } from './roi';
import { namedProduct, type RoiMode } from './roiHistory';
import type { SkuResultRow } from './skuRows';

const nonBlank = (value: unknown): value is string => typeof value === 'string' && value.trim() !== '';

// ---------------------------------------------------------------------------------------------
// Texts shared by the panel, the exports and the clipboard

/** The first five non-empty trimmed lines, and "..." when there is more. */
export function analysisPreview(analysis: string): string {
  const lines = analysis
    .split(/\r?\n/u)
    .map((line) => line.trim())
    .filter((line) => line !== '');
  const head = lines.slice(0, 5);
  return lines.length > 5 ? [...head, '...'].join('\n') : head.join('\n');
}

const ADVICE_LIMIT = 54;

/** Up to three short advice lines from the analysis, else from the diagnosis's next actions. */
export function keyAdviceItems(analysis: string, diagnosis: Pick<RoiDiagnosis, 'nextActions'>): string[] {
  const fromText = analysis
    .split(/[\r\n]+/u)
    .map((line) => line.replace(/^[-*#\d.、\s]+/u, '').trim())
    .filter(
      (line) => [...line].length > 8 && !line.startsWith('AI') && !line.includes('分析') && !line.includes('结论'),
    )
    .slice(0, 3);
  const items = fromText.length > 0 ? fromText : diagnosis.nextActions;
  return items.slice(0, 3).map((item) => {
    const chars = [...item];
    return chars.length > ADVICE_LIMIT ? `${chars.slice(0, ADVICE_LIMIT).join('')}...` : item;
  });
}

const FILE_NAME_UNSAFE = /[\\/:*?"<>|]/gu;

export function exportBaseName(name: string): string {
  const base = name === '' ? 'product' : name.replace(FILE_NAME_UNSAFE, '-');
  return [...base].slice(0, 48).join('');
}

export const liveCardFileName = (productName: string, mode: RoiMode, extension: string): string =>
  `merx-roi-${mode === 'multi' ? 'multi-card' : 'card'}-${exportBaseName(productName)}.${extension}`;
export const liveReportFileName = (productName: string, mode: RoiMode): string =>
  `merx-roi-${mode === 'multi' ? 'multi-report' : 'report'}-${exportBaseName(productName)}.html`;
export const historyCardFileName = (productName: string, extension: string): string =>
  `merx-roi-history-card-${exportBaseName(productName)}.${extension}`;
export const historyReportFileName = (productName: string): string =>
  `merx-roi-history-report-${exportBaseName(productName)}.html`;

/** Only an absolute path can be shown in the file manager; a bare file name (a download) cannot. */
export function isAbsolutePath(path: string): boolean {
  return path.startsWith('/') || /^[A-Za-z]:[\\/]/u.test(path);
}

// A summary of figures alone ends with them; an analysis, when there is one, follows under its heading.
const analysisLines = (heading: string, analysis: string): string[] =>
  analysis.trim() === '' ? [] : ['', heading, analysis];

export interface SingleSummaryInput {
  productName: string;
  platform: Pick<PlatformProfile, 'name'>;
  result: RoiResult;
  conversionRate: number;
  analysis: string;
}

export function singleSummaryText(input: SingleSummaryInput): string {
  const { result } = input;
  return [
    `产品：${namedProduct(input.productName)}`,
    `平台：${input.platform.name}`,
    `净利润：${money(result.netProfit)}`,
    `利润率：${percent(result.profitMargin)}`,
    `ROI：${roiText(result)}`,
    `保本广告费：${money(result.breakEvenAdSpend)}`,
    `后台保本 ROI：${ratio(result.breakEvenRoas, 2)}`,
    `预估最高 CPC：${money(result.maxCpc)}（基于假设转化率 ${percent(input.conversionRate / 100)}）`,
    ...analysisLines('AI 分析结论：', input.analysis),
  ].join('\n');
}

export interface MultiSummaryInput {
  productName: string;
  platform: Pick<PlatformProfile, 'name'>;
  aggregate: RoiResult;
  rows: readonly SkuResultRow[];
  analysis: string;
}

export function multiSummaryText(input: MultiSummaryInput): string {
  const profitable = input.rows.filter((row) => row.issues.length === 0 && row.result.netProfit >= 0).length;
  return [
    `产品：${namedProduct(input.productName)}`,
    `平台：${input.platform.name}`,
    `SKU 数：${input.rows.length}`,
    `盈利 SKU：${profitable}`,
    `平均净利润：${money(input.aggregate.netProfit)}`,
    `平均利润率：${percent(input.aggregate.profitMargin)}`,
    `平均后台保本 ROI：${ratio(input.aggregate.breakEvenRoas, 2)}`,
    ...analysisLines('AI 多 SKU 对比结论：', input.analysis),
  ].join('\n');
}

export const AI_FAILURE_ADVICE =
  '建议：先到系统设置 > 模型与 API 点击“测试 API”，确认文字模型可用；如果模型不可用，切换 LLM 文字模型后重试。';

export interface AiFailureInput {
  userMessage: string;
  providerName: string;
  model: string;
  code: string;
  statusCode?: number;
  requestId?: string;
  detail?: string;
}

export function aiFailureText(input: AiFailureInput): string {
  const lines = [
    input.userMessage,
    `Provider：${input.providerName}`,
    `模型：${input.model || '未选择模型'}`,
    `错误类型：${input.code}`,
  ];
  if (input.statusCode !== undefined) lines.push(`状态码：${input.statusCode}`);
  if (nonBlank(input.requestId)) lines.push(`Request ID：${input.requestId}`);
  lines.push(AI_FAILURE_ADVICE);
  if (nonBlank(input.detail) && input.detail !== input.userMessage) lines.push(`错误详情：${input.detail}`);
  return lines.join('\n');
}

// ---------------------------------------------------------------------------------------------
// What the AI analysis is sent

/** The result as the model reads it: ROI "未投放" without promotion, other unbounded values as null. */
export function analysisResult(result: RoiResult, withBreakdown = true): Record<string, unknown> {
  const finite = (value: number) => (Number.isFinite(value) ? value : null);
  const shaped: Record<string, unknown> = {
    revenue: finite(result.revenue),
    platformFee: finite(result.platformFee),
    fulfillmentCost: finite(result.fulfillmentCost),
    promotionCost: finite(result.promotionCost),
    refundReserve: finite(result.refundReserve),
    grossProfit: finite(result.grossProfit),
    netProfit: finite(result.netProfit),
    profitMargin: finite(result.profitMargin),
    roi: result.promotionCost > 0 && Number.isFinite(result.roi) ? result.roi : NOT_ADVERTISED_TEXT,
    breakEvenAdSpend: finite(result.breakEvenAdSpend),
    breakEvenRoas: finite(result.breakEvenRoas),
    maxCpc: finite(result.maxCpc),
  };
  if (withBreakdown) shaped.feeBreakdown = result.feeBreakdown.map((item) => ({ ...item }));
  return shaped;
}

export function analysisTemplate(template: RoiFeeTemplate): Record<string, unknown> {
  return {
    name: template.name,
    status: template.status,
    source: template.sourceLabel,
    sourceUrl: template.sourceUrl,
    lastVerifiedAt: template.lastVerifiedAt,
    warning: template.warning,
    feeItems: template.feeItems,
  };
}

export function analysisSkuRows(rows: readonly SkuResultRow[]): Record<string, unknown>[] {
  return rows.map((row) => ({
    sku: row.sku,
    title: row.title,
    inputValues: row.values,
    issues: row.issues,
    roiResult: analysisResult(row.result, false),
  }));
}
