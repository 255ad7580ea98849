import { describe, expect, it } from 'vitest';
import type { RoiHistoryRecord } from '../../runtime/records';
import { autosaveStep, inputSignature, keepable, storedProductName, type Calculation } from './roiAutosave';
import { readHistoryRecord, type RoiHistoryView } from './roiHistory';

const view = (patch: Partial<RoiHistoryRecord>): RoiHistoryView =>
  readHistoryRecord({
    id: 'x',
    mode: 'single',
    productName: '保温杯',
    platformId: '京东',
    inputValues: { price: 100, cost: 40 },
    ...patch,
  });

const calc = (values: Record<string, number>, productName = '保温杯', platformId = '京东'): Calculation => ({
  mode: 'single',
  platformId,
  productName,
  signature: inputSignature('single', values),
});

describe('what a pause in editing does', () => {
  const auto = view({ id: 'a1', origin: 'auto' });
  const analysed = view({ id: 'ai1', inputValues: { price: 90, cost: 40 } });
  it.each([
    [
      'nothing when the newest record of the product holds the same inputs',
      calc({ cost: 40, price: 100 }),
      [auto],
      'a1',
      'unchanged',
    ],
    [
      'an update of the record this sitting keeps for the product',
      calc({ price: 120, cost: 40 }),
      [auto],
      'a1',
      'update',
    ],
    [
      'a new record when this sitting keeps none for the product',
      calc({ price: 120, cost: 40 }),
      [auto],
      undefined,
      'create',
    ],
    ['a new record for another product name', calc({ price: 120, cost: 40 }, '水杯'), [auto], 'a1', 'create'],
    [
      'a new record for another marketplace',
      calc({ price: 100, cost: 40 }, '保温杯', '拼多多'),
      [auto],
      'a1',
      'create',
    ],
    ['never an update of an analysed record', calc({ price: 120, cost: 40 }), [analysed], 'ai1', 'create'],
    // Only the newest record of the product counts: going back to an older calculation keeps it again.
    ['a save when only an older record matches', calc({ price: 100, cost: 40 }), [analysed, auto], 'a1', 'update'],
  ])('%s', (_name, calculation, history, keptId, kind) => {
    expect(autosaveStep(calculation, history, keptId).kind).toBe(kind);
  });

  it('compares multi rows by code, name and values, not by row id or key order', () => {
    const rows = [{ id: 'r1', sku: 'A', title: '大杯', values: { price: 10, cost: 4 } }];
    const stored = view({ mode: 'multi', productName: storedProductName('杯', 'multi'), skuRows: rows });
    const same = inputSignature('multi', [{ sku: 'A', title: '大杯', values: { cost: 4, price: 10 } }]);
    const other = inputSignature('multi', [{ sku: 'A', title: '大杯', values: { cost: 4, price: 11 } }]);
    const base = { mode: 'multi' as const, platformId: '京东', productName: '杯 · 多 SKU' };
    expect(autosaveStep({ ...base, signature: same }, [stored], undefined).kind).toBe('unchanged');
    expect(autosaveStep({ ...base, signature: other }, [stored], undefined).kind).toBe('create');
  });
});

describe('which calculations are kept', () => {
  const ok = { values: {}, issues: [] };
  it.each([
    ['single with a price', 'single', { values: { price: 9 }, issueCount: 0 }, [], true],
    ['single without a price', 'single', { values: { price: 0 }, issueCount: 0 }, [], false],
    ['single failing a check', 'single', { values: { price: 9 }, issueCount: 1 }, [], false],
    [
      'multi with one priced row',
      'multi',
      { values: {}, issueCount: 0 },
      [ok, { values: { price: 5 }, issues: [] }],
      true,
    ],
    ['multi with no price', 'multi', { values: {}, issueCount: 0 }, [ok], false],
    [
      'multi with a failing row',
      'multi',
      { values: {}, issueCount: 0 },
      [{ values: { price: 5 }, issues: [{}] }],
      false,
    ],
  ] as const)('%s: %s', (_name, mode, single, rows, expected) => {
    expect(keepable(mode, single, rows)).toBe(expected);
  });
});
