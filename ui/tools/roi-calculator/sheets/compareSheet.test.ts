import { describe, expect, it } from 'vitest';
import { emptyRateBook, withRate } from '../exchangeRates';
import { compareMarketplaces, marketplaceShapes, type GivenValues } from '../marketplaceCompare';
import { compareSheetTable } from './compareSheet';
import { readSheetGrid, sheetBytes } from './sheetBytes';

const NOW = new Date('2026-12-18T12:00:00');

// Fees for the CNY marketplaces only, and a dollar rate: the yen and rouble marketplaces and the ones without
// fees stay incomplete.
function rows() {
  const fees: Partial<Record<string, GivenValues>> = {};
  for (const shape of marketplaceShapes()) {
    if (shape.currency.code !== 'CNY' && shape.profile.id !== 'amazon') continue;
    const own: GivenValues = {};
    for (const field of shape.requiredFees) own[field.key] = field.key.endsWith('Rate') ? 10 : 1;
    fees[shape.profile.id] = own;
  }
  return compareMarketplaces({
    shared: { price: 100, cost: 30, shipping: 8 },
    fees,
    book: withRate(emptyRateBook(), 'USD', 7, '2026-12-18'),
    now: NOW,
  });
}

describe('the all-marketplace table as a sheet', () => {
  it('writes the ranked rows with their figures, and what an incomplete row lacks instead of figures', async () => {
    const compared = rows();
    const table = compareSheetTable(compared, 'CNY');
    expect(table.rows).toHaveLength(compared.length);
    const ready = compared.filter((row) => row.state === 'ready');
    const incomplete = compared.filter((row) => row.state !== 'ready');
    expect(ready.length).toBeGreaterThan(1);
    expect(incomplete.length).toBeGreaterThan(0);
    expect(table.rows.slice(0, ready.length).map((row) => row.rank)).toEqual(ready.map((_, index) => index + 1));
    const best = table.rows[0];
    expect(best.netProfit).toBe(Math.round(ready[0].netProfit! * 100) / 100);
    expect(best.profitMargin).toBe(Math.round(ready[0].profitMargin! * 10000) / 100);
    expect(best.notice).toBe('');
    const lacking = table.rows[ready.length];
    expect(lacking).toMatchObject({ rank: '', netProfit: '', profitMargin: '', roi: '' });
    expect(String(lacking.notice)).toMatch(/需填写/);

    // Both formats read back to the same cells.
    for (const format of ['csv', 'xlsx'] as const) {
      const grid = await readSheetGrid(await sheetBytes(table, format), format);
      expect(grid[0]).toEqual(table.columns.map((column) => column.label));
      expect(grid).toHaveLength(table.rows.length + 1);
      expect(grid[1][2]).toBe(String(best.netProfit));
      expect(grid[ready.length + 1][10]).toBe(lacking.notice);
    }
  });
});
