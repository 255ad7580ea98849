import { describe, expect, it } from 'vitest';
import type { RoiHistoryRecord } from '../../runtime/records';
import { compareHistoryRecords, sameInputs } from './historyCompare';
import { readHistoryRecord } from './roiHistory';

const record = (patch: Partial<RoiHistoryRecord>): RoiHistoryRecord => ({
  id: 'a',
  mode: 'single',
  productName: '保温杯',
  platformId: '京东',
  platformName: '京东',
  templateName: '京东模板',
  inputValues: { price: 100, cost: 40 },
  roiResult: { revenue: 100, netProfit: 60, roi: null, profitMargin: 0.6 },
  ...patch,
});

const differing = (a: RoiHistoryRecord, b: RoiHistoryRecord) =>
  compareHistoryRecords(readHistoryRecord(a), readHistoryRecord(b))
    .filter((line) => line.differs)
    .map((line) => `${line.section}:${line.key}`);

describe('comparing two records', () => {
  it('marks nothing for two records of the same calculation', () => {
    const a = readHistoryRecord(record({}));
    const b = readHistoryRecord(record({ id: 'b', origin: 'auto' }));
    expect(differing(record({}), record({ id: 'b', origin: 'auto' }))).toEqual([]);
    expect(sameInputs(a, b)).toBe(true);
  });

  it('marks each differing input and result with B − A', () => {
    const b = record({
      id: 'b',
      inputValues: { price: 120, cost: 40 },
      roiResult: { revenue: 120, netProfit: 80, roi: null, profitMargin: 0.6667 },
    });
    expect(differing(record({}), b)).toEqual([
      'inputs:price',
      'results:revenue',
      'results:netProfit',
      'results:profitMargin',
    ]);
    const lines = compareHistoryRecords(readHistoryRecord(record({})), readHistoryRecord(b));
    const price = lines.find((line) => line.key === 'price')!;
    expect(price).toMatchObject({ label: '商品售价', a: '100', b: '120', delta: '+20' });
    // +∞ on both sides is the same, and has no difference to show.
    expect(lines.find((line) => line.key === 'roi')).toMatchObject({ a: '∞', b: '∞', differs: false });
  });

  it('matches SKUs of two multi records by code', () => {
    const rows = (price: number) => [
      { id: 'r1', sku: 'A-1', title: '大杯', values: { price: 80 }, result: { netProfit: 10 } },
      { id: 'r2', sku: 'A-2', title: '小杯', values: { price }, result: { netProfit: 5 } },
    ];
    const a = record({ mode: 'multi', skuRows: [{}], batchRows: rows(50) });
    const b = record({ id: 'b', mode: 'multi', skuRows: [{}], batchRows: [...rows(55), { sku: 'A-3' }] });
    expect(differing(a, b).filter((key) => key.startsWith('skus:'))).toEqual(['skus:A-2', 'skus:A-3']);
  });
});
