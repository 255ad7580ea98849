import { describe, expect, it } from 'vitest';
import type { RoiHistoryRecord } from '../../runtime/records';
import { feeTemplateFor } from './feeTemplates';
import { getPlatformProfile, platformProfiles } from '../../core/platformProfiles';
import { computeRoi } from './roi';
import {
  ALL_HISTORY_FILTERS,
  applyHistoryRecord,
  buildRoiHistoryRecord,
  filterRoiHistory,
  historyFilterOptions,
  readHistoryRecord,
  readStoredResult,
  rebuildHistoryRecord,
  toolRunFromHistory,
  type HistoryFilters,
} from './roiHistory';
import { computeSkuRows, aggregateSkuRows, summarizeSkuValues } from './skuRows';

const jd = getPlatformProfile('京东');
const provider = { id: 'apimart', name: 'APIMart', models: ['gpt-5.4-mini'] };
let counter = 0;
const newId = () => `id-${++counter}`;

/** A record as it comes back from the database: the JSON round trip turns +∞ into null. */
const stored = (record: RoiHistoryRecord): RoiHistoryRecord => JSON.parse(JSON.stringify(record)) as RoiHistoryRecord;

describe('stored results', () => {
  it('reads null in roi, breakEvenRoas and paybackMultiple as +∞ and an absent field as 0', () => {
    const result = readStoredResult({ roi: null, breakEvenRoas: null, paybackMultiple: null, netProfit: null });
    expect(result.roi).toBe(Infinity);
    expect(result.breakEvenRoas).toBe(Infinity);
    expect(result.paybackMultiple).toBe(Infinity);
    // Only the three unbounded fields take null as +∞.
    expect(result.netProfit).toBe(0);
    expect(result.maxCpc).toBe(0);
  });

  it('keeps a +∞ break-even ROI through storage, in single records and in every batch row', () => {
    // Gross profit 0: break-even ROI +∞.
    const values = { ...Object.fromEntries(jd.roiFields.map((f) => [f.key, 0])), price: 50, cost: 50 };
    const result = computeRoi(jd, values);
    expect(result.breakEvenRoas).toBe(Infinity);
    const single = readHistoryRecord(
      stored(
        buildRoiHistoryRecord({
          mode: 'single',
          productName: '杯子',
          platform: jd,
          provider,
          template: feeTemplateFor(jd),
          inputValues: values,
          result,
          aiAnalysis: 'x',
        }),
      ),
    );
    expect(single.result.breakEvenRoas).toBe(Infinity);
    expect(rebuildHistoryRecord(single).diagnosis.summary).toContain('后台保本 ROI ∞');

    const rows = [{ id: 'a', sku: 'A', title: '甲', values }];
    const computed = computeSkuRows(jd, rows);
    const aggregate = aggregateSkuRows(computed);
    const multi = readHistoryRecord(
      stored(
        buildRoiHistoryRecord({
          mode: 'multi',
          productName: '杯子',
          platform: jd,
          provider,
          template: feeTemplateFor(jd),
          inputValues: summarizeSkuValues(aggregate, computed),
          result: aggregate,
          aiAnalysis: 'x',
          skuRows: rows,
          batchRows: computed,
        }),
      ),
    );
    expect(multi.batchRows[0].result.breakEvenRoas).toBe(Infinity);
    expect(multi.productName).toBe('杯子 · 多 SKU');
  });
});

describe('history filters', () => {
  const now = Date.parse('2026-12-15T12:00:00.000Z');
  const day = 86_400_000;
  const record = (id: string, patch: Record<string, unknown>): RoiHistoryRecord => ({
    id,
    productName: '防晒衣',
    platformId: '京东',
    platformName: '京东',
    providerId: 'apimart',
    providerName: 'APIMart',
    modelName: 'gpt-5.4-mini',
    templateName: '京东费用模板',
    aiAnalysis: '## 1. 一句话结论\n可小预算验证',
    createdAt: new Date(now - day).toISOString(),
    ...patch,
  });
  const views = [
    record('a', {}),
    record('b', {
      productName: 'Insulated Bottle',
      platformId: 'amazon',
      platformName: 'Amazon',
      skuRows: [{ id: 'r' }],
    }),
    record('c', { providerId: 'backup', providerName: 'Backup', cardExportName: '/w/exports/c.png' }),
    record('d', { createdAt: new Date(now - 7 * day).toISOString(), pdfExportName: 'r.html' }),
    record('e', { createdAt: new Date(now - 8 * day).toISOString() }),
    record('f', { createdAt: 'not a time' }),
  ].map(readHistoryRecord);
  const ids = (filters: Partial<HistoryFilters>) =>
    filterRoiHistory(views, { ...ALL_HISTORY_FILTERS, ...filters }, now).map((view) => view.id);

  it.each([
    [{}, ['a', 'b', 'c', 'd', 'e', 'f']],
    [{ search: '  BOTTLE ' }, ['b']],
    [{ search: 'backup' }, ['c']],
    [{ search: '小预算' }, ['a', 'b', 'c', 'd', 'e', 'f']],
    [{ type: 'multi' }, ['b']],
    [{ type: 'single' }, ['a', 'c', 'd', 'e', 'f']],
    [{ exported: 'exported' }, ['c', 'd']],
    [{ exported: 'not-exported' }, ['a', 'b', 'e', 'f']],
    [{ time: '7d' }, ['a', 'b', 'c', 'd']],
    [{ time: '30d' }, ['a', 'b', 'c', 'd', 'e']],
    [{ platformId: 'amazon' }, ['b']],
    [{ providerId: 'backup', exported: 'exported' }, ['c']],
  ] as const)('%j lists %j', (filters, expected) => {
    expect(ids(filters)).toEqual(expected);
  });

  it('offers each platform and provider once, named as stored', () => {
    const options = historyFilterOptions(views);
    expect(options.platforms).toEqual([
      { id: '京东', name: '京东' },
      { id: 'amazon', name: 'Amazon' },
    ]);
    expect(options.providers.map((option) => option.id)).toEqual(['apimart', 'backup']);
  });
});

describe('re-export rebuild and apply', () => {
  const multiRecord = (patch: Record<string, unknown>): RoiHistoryRecord =>
    stored({
      id: 'm',
      mode: 'multi',
      productName: '杯子 · 多 SKU',
      platformId: 'gone-platform',
      platformName: '旧平台',
      inputValues: { skuCount: 1 },
      roiResult: { netProfit: 12.5, breakEvenRoas: null, roi: null },
      aiAnalysis: '分析',
      createdAt: '2026-12-01T00:00:00.000Z',
      ...patch,
    });

  it('rebuilds under the first platform when the record’s platform is gone, keeping the stored result', () => {
    const rebuilt = rebuildHistoryRecord(
      readHistoryRecord(multiRecord({ skuRows: [{ sku: 'A', values: { price: 80, cost: 20 } }] })),
      newId,
    );
    expect(rebuilt.platform.id).toBe(platformProfiles[0].id);
    expect(rebuilt.template.platformId).toBe(platformProfiles[0].id);
    expect(rebuilt.result.netProfit).toBe(12.5);
    expect(rebuilt.result.breakEvenRoas).toBe(Infinity);
    expect(rebuilt.rows).toHaveLength(1);
    expect(rebuilt.rows[0].values.price).toBe(80);
    expect(rebuilt.rows[0].title).toBe('SKU 1');
  });

  it.each([
    ['SKU rows', { skuRows: [{ id: 'x', sku: 'S', title: 'T', values: { price: 9 } }] }, ['S'], [9]],
    ['only batch rows', { batchRows: [{ sku: 'B1', values: { price: 7 } }, { title: '乙' }] }, ['B1', 'SKU-2'], [7, 0]],
    ['neither', {}, ['SKU-1', 'SKU-2'], [0, 0]],
  ])('turns a multi record with %s into rows', (_name, patch, codes, prices) => {
    const rebuilt = rebuildHistoryRecord(readHistoryRecord(multiRecord(patch)), newId);
    expect(rebuilt.rows.map((row) => row.sku)).toEqual(codes);
    expect(rebuilt.rows.map((row) => row.values.price)).toEqual(prices);
  });

  it('applies a multi record onto the current platform, overlaying its row values', () => {
    const applied = applyHistoryRecord(
      readHistoryRecord(
        multiRecord({ skuRows: [{ id: 'r1', sku: 'A', title: '甲', values: { price: 99, unknownKey: 3 } }] }),
      ),
      jd,
      newId,
    );
    expect(applied.mode).toBe('multi');
    if (applied.mode !== 'multi') return;
    expect(applied.rows[0].values.price).toBe(99);
    expect(Object.keys(applied.rows[0].values)).toEqual(expect.arrayContaining(jd.roiFields.map((field) => field.key)));
    expect(applied.requestedAt).toBe('2026-12-01T00:00:00.000Z');
    expect(applied.historyId).toBe('m');
    expect(applied.productName).toBe('杯子');
  });

  it('derives the instant tool run from a record', () => {
    const record = buildRoiHistoryRecord({
      mode: 'single',
      productName: '',
      platform: jd,
      provider,
      template: feeTemplateFor(jd),
      inputValues: { price: 1 },
      result: computeRoi(jd, { price: 1 }),
      aiAnalysis: 'a',
      id: 'h1',
      now: '2026-12-15T00:00:00.000Z',
    });
    const run = toolRunFromHistory(record);
    expect(run).toMatchObject({
      id: 'toolrun_h1',
      mode: 'instant',
      status: 'succeeded',
      inputSummary: '未命名产品 · 京东 · 单 SKU',
      assetIds: [],
    });
    expect(run.outputPayload).toMatchObject({ historyId: 'h1', aiAnalysis: 'a' });
  });
});
