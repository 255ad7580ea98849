import { describe, expect, it } from 'vitest';
import { feeTemplateFor } from './feeTemplates';
import { getPlatformProfile } from '../../core/platformProfiles';
import { computeRoi, type RoiDiagnosis } from './roi';
import {
  buildReportHtml,
  DATA_NOTE,
  DATA_NOTE_LOCAL,
  drawDiagnosisCard,
  EXPORT_FORMATS,
  EXPORT_LAYOUTS,
  exportFormatOf,
  exportLayoutOf,
  NO_CANVAS_MESSAGE,
  textDataUrl,
  wrapCardText,
  type CardCanvas,
  type CardContext,
} from './roiExport';
import { computeSkuRows } from './skuRows';

const jd = getPlatformProfile('京东');
const values = {
  ...Object.fromEntries(jd.roiFields.map((field) => [field.key, 0])),
  price: 100,
  cost: 40,
  shipping: 10,
};
const result = computeRoi(jd, values);
const diagnosis: RoiDiagnosis = {
  tone: 'warn',
  verdict: '可小预算验证',
  summary: '<b>摘要</b>',
  nextActions: ['a', 'b', 'c', 'd'],
};

const report = (patch: Partial<Parameters<typeof buildReportHtml>[0]> = {}) =>
  buildReportHtml({
    productName: '<script>alert(1)</script>',
    platform: jd,
    values,
    result,
    diagnosis,
    advice: ['"quoted" & \'single\''],
    analysis: '<img src=x onerror=alert(1)>\n## 结论',
    rows: [],
    template: feeTemplateFor(jd),
    layout: EXPORT_LAYOUTS[1],
    generatedAt: '2026/12/15',
    ...patch,
  });

describe('HTML report', () => {
  it('escapes every user and model text', () => {
    const html = report();
    expect(html).not.toContain('<script>alert(1)</script>');
    expect(html).not.toContain('<img src=x');
    expect(html).not.toContain('<b>摘要</b>');
    expect(html).toContain('&lt;script&gt;alert(1)&lt;/script&gt; ROI 完整分析');
    expect(html).toContain('&lt;img src=x onerror=alert(1)&gt;');
    expect(html).toContain('&quot;quoted&quot; &amp; &#39;single&#39;');
  });

  it('reports the figures, diagnosis and fee table without an analysis, and says so', () => {
    const html = report({ analysis: '  ' });
    expect(html).not.toContain('AI 完整分析原文');
    expect(html).toContain(DATA_NOTE_LOCAL);
    expect(html).not.toContain(DATA_NOTE);
    for (const text of ['执行摘要', '<span>净利润</span><b>', '费用拆解', '可小预算验证']) expect(html).toContain(text);
    expect(report()).toContain(DATA_NOTE);
  });

  it('lays out the sections in order, with the SKU table only when there are rows', () => {
    const html = report();
    const order = [
      'MERX ROI ANALYSIS · 投放诊断',
      '执行摘要',
      '售价',
      'AI 完整分析原文',
      '费用拆解',
      '计算公式与平台口径',
      '数据说明',
    ];
    const positions = order.map((text) => html.indexOf(text));
    expect(positions.every((position) => position >= 0)).toBe(true);
    expect([...positions].sort((a, b) => a - b)).toEqual(positions);
    expect(html).not.toContain('批量 SKU 结果');
    const rows = computeSkuRows(jd, [{ id: 'r', sku: 'S<1>', title: '甲', values }]);
    const multi = report({ rows });
    expect(multi).toContain('批量 SKU 结果');
    expect(multi).toContain('S&lt;1&gt;');
    expect(multi.indexOf('批量 SKU 结果')).toBeLessThan(multi.indexOf('计算公式与平台口径'));
  });

  it('shows an infinite break-even ROI as ∞, never 0.00', () => {
    const html = report({ result: { ...result, breakEvenRoas: Infinity } });
    expect(html).toContain('<span>后台保本 ROI</span><b>∞</b>');
  });

  it('links only web addresses', () => {
    const template = { ...feeTemplateFor(jd), sourceUrl: 'javascript:alert(1)' };
    expect(report({ template })).not.toContain('href="javascript');
  });

  it('encodes UTF-8 text as a base64 data address', () => {
    const url = textDataUrl('价格 <ok>', 'text/html;charset=utf-8');
    expect(url.startsWith('data:text/html;charset=utf-8;base64,')).toBe(true);
    const bytes = Uint8Array.from(atob(url.split(',')[1]), (char) => char.charCodeAt(0));
    expect(new TextDecoder().decode(bytes)).toBe('价格 <ok>');
  });
});

describe('diagnosis card', () => {
  const measure = (text: string) => [...text].length * 10;

  it.each([
    ['fits on one line', 'abc', 100, 2, ['abc']],
    ['wraps by width', 'abcdefghijkl', 50, 3, ['abcde', 'fghij', 'kl']],
    ['drops the rest and marks a full last line', 'abcdefghijklmnop', 50, 2, ['abcde', 'fgh...']],
    ['joins whitespace runs', '  a \n  b ', 100, 1, ['a b']],
  ])('%s', (_name, text, width, lines, expected) => {
    expect(wrapCardText(measure, text, width, lines)).toEqual(expected);
  });

  function recordingCanvas() {
    const texts: Array<[string, number, number]> = [];
    const rects: Array<[number, number, number, number]> = [];
    const context = {
      font: '',
      fillStyle: '',
      strokeStyle: '',
      lineWidth: 1,
      globalAlpha: 1,
      textBaseline: 'top',
      measureText: (text: string) => ({ width: [...text].length * 20 }),
      fillText: (text: string, x: number, y: number) => texts.push([text, x, y]),
      fillRect: () => undefined,
      beginPath: () => undefined,
      moveTo: () => undefined,
      lineTo: () => undefined,
      arc: () => undefined,
      arcTo: (x1: number, y1: number) => rects.push([x1, y1, 0, 0]),
      closePath: () => undefined,
      fill: () => undefined,
      stroke: () => undefined,
      createLinearGradient: () => ({ addColorStop: () => undefined }),
    } satisfies CardContext;
    const calls: Array<[string, number | undefined]> = [];
    const canvas: CardCanvas = {
      width: 0,
      height: 0,
      getContext: () => context,
      toDataURL: (mime: string, quality?: number) => {
        calls.push([mime, quality]);
        return `data:${mime};base64,AAAA`;
      },
    };
    return { canvas, texts, calls };
  }

  it.each([
    ['png-portrait', 1920, 'image/png', undefined, 340],
    ['png-square', 1080, 'image/png', undefined, 250],
    ['jpg-square', 1080, 'image/jpeg', 0.92, 250],
  ] as const)('%s draws %d px high as %s with the right panel height', (formatId, height, mime, quality, panel) => {
    const { canvas, texts, calls } = recordingCanvas();
    const url = drawDiagnosisCard(canvas, {
      productName: '防晒衣',
      platform: jd,
      result: { ...result, breakEvenRoas: Infinity },
      diagnosis,
      advice: ['第一条建议内容足够长'],
      template: feeTemplateFor(jd),
      layout: exportLayoutOf('business'),
      format: exportFormatOf(formatId),
      date: '2026/12/15',
    });
    expect(canvas.height).toBe(height);
    expect(calls).toEqual([[mime, quality]]);
    expect(url.startsWith(`data:${mime}`)).toBe(true);
    const label = texts.find(([text]) => text === '净利润 / 单')!;
    const tile = texts.find(([text]) => text === '利润率')!;
    // The tiles start the panel height plus 28 below the panel, whose label sits 58 below its top.
    expect(tile[2] - (label[2] - 58)).toBeCloseTo(panel + 28 + 42, 6);
    expect(texts.some(([text]) => text === '∞')).toBe(true);
    expect(texts.some(([text]) => text === 'MERX 电商工具箱')).toBe(true);
  });

  it('fails with the message when no drawing surface can be had', () => {
    const canvas = { width: 0, height: 0, getContext: () => null, toDataURL: () => '' } satisfies CardCanvas;
    expect(() =>
      drawDiagnosisCard(canvas, {
        productName: '',
        platform: jd,
        result,
        diagnosis,
        advice: [],
        template: feeTemplateFor(jd),
        layout: EXPORT_LAYOUTS[0],
        format: EXPORT_FORMATS[0],
        date: '',
      }),
    ).toThrow(NO_CANVAS_MESSAGE);
  });

  it.each([
    ['unknown', 'business', 'png-portrait'],
    ['social', 'social', 'png-portrait'],
  ])('reads layout/format id %j', (id, layout, format) => {
    expect(exportLayoutOf(id).id).toBe(layout);
    expect(exportFormatOf(id).id).toBe(format);
  });
});
