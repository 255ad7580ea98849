// The two documents an analysis is exported as: the diagnosis card (drawn on a canvas, PNG or JPEG) and
// the self-contained HTML report. Every text that came from the user or the model is escaped in the report.
import type { RoiFeeTemplate } from './feeTemplates';
import { describeFeeFreshness, STALE_SHORT_WARNING } from './feeFreshness';
import { money, percent, ratio, roiText } from './format';
import type { PlatformProfile, RoiValues } from '../../core/platformProfiles';
import type { RoiDiagnosis, RoiResult, RoiTone } from './roi';
import type { SkuResultRow } from './skuRows';
import { UNNAMED_PRODUCT } from './roiHistory';

export type ExportFormatId = 'png-portrait' | 'png-square' | 'jpg-square';
export type ExportLayoutId = 'business' | 'diagnosis' | 'social';

export interface ExportFormat {
  id: ExportFormatId;
  label: string;
  extension: 'png' | 'jpg';
  mime: 'image/png' | 'image/jpeg';
  width: number;
  height: number;
  description: string;
}

export const EXPORT_FORMATS: readonly ExportFormat[] = [
  {
    id: 'png-portrait',
    label: 'PNG 竖图 9:16',
    extension: 'png',
    mime: 'image/png',
    width: 1080,
    height: 1920,
    description: 'PNG 图片',
  },
  {
    id: 'png-square',
    label: 'PNG 方图',
    extension: 'png',
    mime: 'image/png',
    width: 1080,
    height: 1080,
    description: 'PNG 图片',
  },
  {
    id: 'jpg-square',
    label: 'JPG 方图',
    extension: 'jpg',
    mime: 'image/jpeg',
    width: 1080,
    height: 1080,
    description: 'JPG 图片',
  },
];

export interface ExportLayout {
  id: ExportLayoutId;
  label: string;
  accent: string;
  soft: string;
  line: string;
}

export const EXPORT_LAYOUTS: readonly ExportLayout[] = [
  { id: 'business', label: '商务简报', accent: '#176b87', soft: '#eef7fa', line: '#d4e7ee' },
  { id: 'diagnosis', label: '投放诊断', accent: '#7b4337', soft: '#fff3ec', line: '#efd2c4' },
  { id: 'social', label: '社媒分享', accent: '#147a3c', soft: '#edf8f1', line: '#cbe7d3' },
];

export const exportFormatOf = (id: string): ExportFormat =>
  EXPORT_FORMATS.find((format) => format.id === id) ?? EXPORT_FORMATS[0];
export const exportLayoutOf = (id: string): ExportLayout =>
  EXPORT_LAYOUTS.find((layout) => layout.id === id) ?? EXPORT_LAYOUTS[0];

export const JPEG_QUALITY = 0.92;
export const NO_CANVAS_MESSAGE = '当前环境无法生成诊断卡片。';

// ---------------------------------------------------------------------------------------------
// Card

/** The part of a 2D drawing context the card uses. */
export interface CardContext {
  font: string;
  fillStyle: string | CanvasGradient;
  strokeStyle: string;
  lineWidth: number;
  globalAlpha: number;
  textBaseline: CanvasTextBaseline;
  measureText(text: string): { width: number };
  fillText(text: string, x: number, y: number): void;
  fillRect(x: number, y: number, w: number, h: number): void;
  beginPath(): void;
  moveTo(x: number, y: number): void;
  lineTo(x: number, y: number): void;
  arc(x: number, y: number, r: number, start: number, end: number): void;
  arcTo(x1: number, y1: number, x2: number, y2: number, r: number): void;
  closePath(): void;
  fill(): void;
  stroke(): void;
  createLinearGradient(x0: number, y0: number, x1: number, y1: number): CanvasGradient;
}

export interface CardCanvas {
  width: number;
  height: number;
  getContext(kind: '2d'): CardContext | null;
  toDataURL(mime: string, quality?: number): string;
}

export interface CardInput {
  productName: string;
  platform: Pick<PlatformProfile, 'name'>;
  result: RoiResult;
  diagnosis: RoiDiagnosis;
  advice: readonly string[];
  template: Pick<RoiFeeTemplate, 'name'> & Partial<Pick<RoiFeeTemplate, 'lastVerifiedAt'>>;
  layout: ExportLayout;
  format: ExportFormat;
  date: string;
  /** The day the fee template's age is counted to; today when absent. */
  now?: Date;
}

const FONT_STACK = '-apple-system, BlinkMacSystemFont, "Segoe UI", "Microsoft YaHei", sans-serif';
const font = (size: number, bold: boolean) => `${bold ? 700 : 400} ${size}px ${FONT_STACK}`;

const TONE_BADGE: Record<RoiTone, string | undefined> = { bad: '#a63a2b', warn: '#b87900', good: undefined };

/** Lines of `text` that fit `width`, at most `maxLines`; an overlong last line ends in "...". */
export function wrapCardText(
  measure: (text: string) => number,
  text: string,
  width: number,
  maxLines: number,
): string[] {
  const chars = [...text.replace(/\s+/gu, ' ').trim()];
  const lines: string[] = [];
  let line = '';
  for (const char of chars) {
    if (line !== '' && measure(line + char) > width) {
      lines.push(line);
      line = '';
      if (lines.length >= maxLines) break;
    }
    line += char;
  }
  if (line !== '' && lines.length < maxLines) lines.push(line);
  if (lines.length === maxLines) {
    const last = lines[maxLines - 1];
    if (measure(last) > width * 0.94) lines[maxLines - 1] = `${[...last].slice(0, -2).join('')}...`;
  }
  return lines;
}

function roundedRect(context: CardContext, x: number, y: number, w: number, h: number, r: number): void {
  const radius = Math.min(r, h / 2, w / 2);
  context.beginPath();
  context.moveTo(x + radius, y);
  context.arcTo(x + w, y, x + w, y + h, radius);
  context.arcTo(x + w, y + h, x, y + h, radius);
  context.arcTo(x, y + h, x, y, radius);
  context.arcTo(x, y, x + w, y, radius);
  context.closePath();
}

function pill(
  context: CardContext,
  x: number,
  y: number,
  label: string,
  size: number,
  fill: string,
  width?: number,
): void {
  context.font = font(size, true);
  const w = width ?? context.measureText(label).width + 42;
  const h = size + 26;
  context.fillStyle = fill;
  roundedRect(context, x, y, w, h, h / 2);
  context.fill();
  context.fillStyle = '#ffffff';
  context.fillText(label, x + 21, y + size + 6);
}

function paragraph(
  context: CardContext,
  value: string,
  x: number,
  y: number,
  options: { size: number; bold: boolean; color: string; width: number; lineHeight: number; maxLines: number },
): number {
  context.font = font(options.size, options.bold);
  context.fillStyle = options.color;
  const lines = wrapCardText((item) => context.measureText(item).width, value, options.width, options.maxLines);
  lines.forEach((line, index) => context.fillText(line, x, y + index * options.lineHeight));
  return y + lines.length * options.lineHeight;
}

/** Draws the card and answers it as a data address of the format's type. */
export function drawDiagnosisCard(canvas: CardCanvas, input: CardInput): string {
  const { width: W, height: H } = input.format;
  canvas.width = W;
  canvas.height = H;
  const context = canvas.getContext('2d');
  if (context === null) throw new Error(NO_CANVAS_MESSAGE);
  const { layout, result } = input;
  const m = Math.round(0.07 * W);
  context.textBaseline = 'alphabetic';

  const gradient = context.createLinearGradient(0, 0, W, H);
  gradient.addColorStop(0, layout.soft);
  gradient.addColorStop(0.55, '#f8fbfc');
  gradient.addColorStop(1, '#f4f8fb');
  context.fillStyle = gradient;
  context.fillRect(0, 0, W, H);
  context.globalAlpha = 0.65;
  context.strokeStyle = layout.line;
  context.lineWidth = 1;
  for (let x = 0; x <= W; x += 54) {
    context.beginPath();
    context.moveTo(x, 0);
    context.lineTo(x, H);
    context.stroke();
  }
  for (let y = 0; y <= H; y += 54) {
    context.beginPath();
    context.moveTo(0, y);
    context.lineTo(W, y);
    context.stroke();
  }
  context.globalAlpha = 1;

  pill(context, m, m, `${layout.label} · ${input.platform.name}`, 24, layout.accent);
  let y = m + 74;
  y = paragraph(context, input.productName || UNNAMED_PRODUCT, m, y, {
    size: 58,
    bold: true,
    color: '#13212b',
    width: W - 2 * m,
    lineHeight: 58 * 1.1,
    maxLines: 2,
  });
  y += 22;
  context.font = font(26, false);
  context.fillStyle = '#637480';
  context.fillText(input.date, m, y);
  pill(context, W - m - 260, m, input.diagnosis.verdict, 26, TONE_BADGE[input.diagnosis.tone] ?? layout.accent, 260);
  y += 58;

  const panel = H < 1200 ? 250 : 340;
  context.fillStyle = '#ffffff';
  roundedRect(context, m, y, W - 2 * m, panel, 30);
  context.fill();
  context.strokeStyle = '#dfe9ee';
  context.lineWidth = 2;
  context.stroke();
  context.font = font(28, true);
  context.fillStyle = '#637480';
  context.fillText('净利润 / 单', m + 38, y + 58);
  context.font = font(82, true);
  context.fillStyle = '#13212b';
  context.fillText(money(result.netProfit), m + 38, y + 145);
  paragraph(context, input.diagnosis.summary, m + 38, y + 198, {
    size: 30,
    bold: false,
    color: '#40515e',
    width: W - 2 * m - 76,
    lineHeight: 45,
    maxLines: 3,
  });
  y += panel + 28;

  const tile = H < 1200 ? 118 : 138;
  const tileWidth = (W - 2 * m - 18) / 2;
  const tiles: Array<[string, string]> = [
    ['利润率', percent(result.profitMargin)],
    ['ROI', roiText(result)],
    ['后台保本 ROI', ratio(result.breakEvenRoas, 2)],
    ['最高 CPC', money(result.maxCpc)],
  ];
  tiles.forEach(([label, value], index) => {
    const x = m + (index % 2) * (tileWidth + 18);
    const top = y + Math.floor(index / 2) * (tile + 18);
    context.fillStyle = '#ffffff';
    roundedRect(context, x, top, tileWidth, tile, 22);
    context.fill();
    context.strokeStyle = '#e2ebf0';
    context.lineWidth = 2;
    context.stroke();
    context.font = font(23, false);
    context.fillStyle = '#647480';
    context.fillText(label, x + 24, top + 42);
    context.font = font(38, true);
    context.fillStyle = '#13212b';
    context.fillText(value, x + 24, top + 96);
  });
  y += 2 * tile + 18 + 30;

  context.font = font(32, true);
  context.fillStyle = '#13212b';
  context.fillText('关键建议', m, y);
  y += 34;
  input.advice.forEach((item, index) => {
    y += 20;
    context.fillStyle = layout.accent;
    context.beginPath();
    context.arc(m + 21, y - 28 + 21, 21, 0, Math.PI * 2);
    context.fill();
    context.font = font(22, true);
    context.fillStyle = '#ffffff';
    context.fillText(String(index + 1), m + 13, y + 3);
    y = paragraph(context, item, m + 58, y, {
      size: 26,
      bold: false,
      color: '#33444f',
      width: W - 2 * m - 58,
      lineHeight: 26 * 1.42,
      maxLines: 2,
    });
  });

  context.font = font(25, true);
  context.fillStyle = layout.accent;
  context.fillText('MERX 电商工具箱', m, H - m);
  context.font = font(20, false);
  context.fillStyle = '#637480';
  context.fillText(input.template.name, m, H - m + 34);
  const freshness = exportFreshness(input.template, input.now);
  if (freshness?.stale) {
    context.font = font(18, true);
    context.fillStyle = '#946100';
    context.fillText(`⚠ ${freshness.text} · ${STALE_SHORT_WARNING}`, m, H - m + 62);
  }

  return input.format.mime === 'image/jpeg'
    ? canvas.toDataURL('image/jpeg', JPEG_QUALITY)
    : canvas.toDataURL('image/png');
}

// ---------------------------------------------------------------------------------------------
// Report

const ENTITIES: Record<string, string> = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' };

export function escapeHtml(value: string | number): string {
  return String(value).replace(/[&<>"']/gu, (char) => ENTITIES[char]);
}

// Only web addresses become links; anything else is shown as text.
const safeHref = (url: string): string | undefined => (/^https?:\/\//iu.test(url) ? url : undefined);

export interface ReportInput {
  productName: string;
  platform: Pick<PlatformProfile, 'name'>;
  values: RoiValues | Record<string, number>;
  result: RoiResult;
  diagnosis: RoiDiagnosis;
  advice: readonly string[];
  analysis: string;
  rows: readonly SkuResultRow[];
  template: Pick<RoiFeeTemplate, 'name' | 'sourceLabel' | 'sourceUrl' | 'lastVerifiedAt' | 'warning'>;
  layout: ExportLayout;
  generatedAt: string;
  /** The day the fee template's age is counted to; today when absent. */
  now?: Date;
}

/** The age of the template's check date, when the template carries one. */
function exportFreshness(template: Partial<Pick<RoiFeeTemplate, 'lastVerifiedAt'>>, now: Date | undefined) {
  return template.lastVerifiedAt === undefined
    ? undefined
    : describeFeeFreshness(template.lastVerifiedAt, now ?? new Date());
}

const REPORT_STYLE = `
*{box-sizing:border-box}body{margin:0;background:#f4f6f8;color:#1c2730;font:13px/1.6 -apple-system,BlinkMacSystemFont,"Segoe UI","Microsoft YaHei",sans-serif}
main{max-width:1020px;margin:0 auto;padding:28px 24px 40px}
.eyebrow{font-size:11px;letter-spacing:.12em;color:#637480;font-weight:700}h1{font-size:26px;margin:4px 0}h2{font-size:16px;margin:22px 0 10px}
.muted{color:#637480}section{background:#fff;border:1px solid #e1e7ec;border-radius:12px;padding:16px 18px;margin-top:14px}
.tone{border-radius:10px;padding:12px 14px;margin-top:12px}.tone strong{display:block;font-size:15px}
.tone.good{background:#eaf8ef;color:#147a3c}.tone.warn{background:#fff7df;color:#946100}.tone.bad{background:#fff0ee;color:#a63a2b}
.metrics{display:grid;grid-template-columns:repeat(4,1fr);gap:10px}.metrics div{border:1px solid #e7ecf0;border-radius:8px;padding:8px 10px}
.metrics span{display:block;color:#637480;font-size:12px}.metrics b{font-size:16px}
ol.summary{columns:3;column-gap:24px;padding-left:18px}pre{white-space:pre-wrap;word-break:break-word;font:13px/1.7 inherit;margin:0}
table{width:100%;border-collapse:collapse}th,td{text-align:left;padding:6px 8px;border-bottom:1px solid #edf1f4}th{color:#637480;font-weight:600}
a{color:#176b87}.stale{color:#946100;font-weight:600}
@media print{@page{size:A4;margin:9mm}body{background:#fff}section{break-inside:avoid}}
`;

export const FORMULA_TEXT =
  '实际广告成本 = 账面广告费 × (1 - 广告充值返点率)。净利润 = 订单收入 - 商品成本 - 履约成本 - 平台费用 - 退款预留 - 实际广告成本 - 其他费用。预估最高 CPC = 保本广告费 × 假设转化率；该值只用于投放模拟，不代表历史真实转化。';
export const DATA_NOTE =
  '本报告基于用户填写参数、平台费用模板和 AI 分析生成，不代表平台官方结算结果。实际投放前应以商家后台、账单、库存、退款和真实转化数据复核。';

export const DATA_NOTE_LOCAL =
  '本报告基于用户填写参数和平台费用模板在本机计算生成，未包含 AI 分析，不代表平台官方结算结果。实际投放前应以商家后台、账单、库存、退款和真实转化数据复核。';

export function buildReportHtml(input: ReportInput): string {
  const e = escapeHtml;
  const name = input.productName || UNNAMED_PRODUCT;
  const { result, values } = input;
  const value = (key: string) => (typeof values[key] === 'number' ? values[key] : 0);
  const metrics: Array<[string, string]> = [
    ['售价', money(value('price'))],
    ['订单收入', money(result.revenue)],
    ['商品成本', money(value('cost'))],
    ['履约成本', money(result.fulfillmentCost)],
    ['账面广告费', money(value('adSpend'))],
    ['实际广告成本', money(result.promotionCost)],
    ['平台费', money(result.platformFee)],
    ['退款预留', money(result.refundReserve)],
    ['净利润', money(result.netProfit)],
    ['利润率', percent(result.profitMargin)],
    ['ROI', roiText(result)],
    ['后台保本 ROI', ratio(result.breakEvenRoas, 2)],
    ['预估最高 CPC', money(result.maxCpc)],
    ['投前毛利率', percent(result.contributionMargin)],
  ];
  const template = input.template;
  const href = safeHref(template.sourceUrl);
  const parts: string[] = [];
  parts.push(
    '<!DOCTYPE html>',
    '<html lang="zh-CN"><head><meta charset="utf-8">',
    '<meta http-equiv="Content-Security-Policy" content="default-src \'none\'; style-src \'unsafe-inline\'">',
    `<title>${e(`${name} ROI 完整分析`)}</title><style>${REPORT_STYLE}</style></head><body><main>`,
    `<div class="eyebrow">${e(`MERX ROI ANALYSIS · ${input.layout.label}`)}</div>`,
    `<h1>${e(`${name} ROI 完整分析`)}</h1>`,
    `<div class="muted">${e(`${input.platform.name} · ${input.generatedAt}`)}</div>`,
    `<div class="tone ${e(input.diagnosis.tone)}"><strong>${e(input.diagnosis.verdict)}</strong>${e(input.diagnosis.summary)}</div>`,
    `<section><h2>执行摘要</h2><ol class="summary">${input.advice.map((item) => `<li>${e(item)}</li>`).join('')}</ol></section>`,
    `<section><div class="metrics">${metrics.map(([label, text]) => `<div><span>${e(label)}</span><b>${e(text)}</b></div>`).join('')}</div></section>`,
    // The figures stand on their own; the analysis joins them once one has been run.
    input.analysis.trim() !== '' ? `<section><h2>AI 完整分析原文</h2><pre>${e(input.analysis)}</pre></section>` : '',
    '<section><h2>费用拆解</h2><table><thead><tr><th>费用项</th><th>金额</th><th>说明</th></tr></thead><tbody>',
    result.feeBreakdown
      .map(
        (item) => `<tr><td>${e(item.label)}</td><td>${e(money(item.amount))}</td><td>${e(item.note ?? '')}</td></tr>`,
      )
      .join(''),
    '</tbody></table></section>',
  );
  if (input.rows.length > 0) {
    parts.push(
      '<section><h2>批量 SKU 结果</h2><table><thead><tr><th>SKU</th><th>商品</th><th>售价</th><th>净利</th><th>利润率</th><th>ROI</th><th>后台保本 ROI</th></tr></thead><tbody>',
      input.rows
        .map(
          (row) =>
            `<tr><td>${e(row.sku)}</td><td>${e(row.title)}</td><td>${e(money(row.values.price ?? 0))}</td><td>${e(money(row.result.netProfit))}</td>` +
            `<td>${e(percent(row.result.profitMargin))}</td><td>${e(roiText(row.result))}</td><td>${e(ratio(row.result.breakEvenRoas, 2))}</td></tr>`,
        )
        .join(''),
      '</tbody></table></section>',
    );
  }
  const verified = template.lastVerifiedAt ? ` · 已核对 ${template.lastVerifiedAt}` : '';
  const freshness = exportFreshness(template, input.now);
  parts.push(
    `<section><h2>计算公式与平台口径</h2><p>${e(`${template.name} · ${template.sourceLabel}${verified}`)}</p>`,
    href ? `<p><a href="${e(href)}" rel="noopener noreferrer">${e(href)}</a></p>` : '',
    template.warning ? `<p class="muted">${e(template.warning)}</p>` : '',
    freshness ? `<p class="muted">${e(freshness.text)}</p>` : '',
    freshness?.stale ? `<p class="stale">${e(`⚠ ${freshness.warning}`)}</p>` : '',
    `<p>${e(FORMULA_TEXT)}</p></section>`,
    `<section><h2>数据说明</h2><p>${e(input.analysis.trim() !== '' ? DATA_NOTE : DATA_NOTE_LOCAL)}</p></section>`,
    '</main></body></html>',
  );
  return parts.join('\n');
}

/** UTF-8 text as a base64 data address. */
export function textDataUrl(textValue: string, mime: string): string {
  const bytes = new TextEncoder().encode(textValue);
  let binary = '';
  for (let index = 0; index < bytes.length; index += 0x8000) {
    binary += String.fromCharCode(...bytes.subarray(index, index + 0x8000));
  }
  return `data:${mime};base64,${btoa(binary)}`;
}
