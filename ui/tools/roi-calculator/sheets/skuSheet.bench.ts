// Run with: npx vitest bench --run ui/tools/roi-calculator/sheets
// A sheet of 1,000 SKU rows read from CSV, computed, and written back as CSV and as XLSX; the whole flow in the
// window is meant to stay within 3 s.
import { bench, describe } from 'vitest';
import { getPlatformProfile, platformDefaults } from '../../../core/platformProfiles';
import { computeSkuRows, type SkuRow } from '../skuRows';
import { readSheetGrid, sheetBytes } from './sheetBytes';
import { importedSkuRows, readSkuSheet, skuSheetTable } from './skuSheet';

const ROWS = 1000;
const platform = getPlatformProfile('淘宝-天猫');
const rows: SkuRow[] = Array.from({ length: ROWS }, (_, index) => {
  const values = platformDefaults(platform);
  for (const field of platform.roiFields)
    values[field.key] = field.suffix === '%' ? 1 + (index % 5) : 0.5 + (index % 3);
  Object.assign(values, { price: 80 + index / 7, cost: 30 + (index % 7), shipping: 6, adSpend: 10, conversionRate: 2 });
  return { id: `r${index}`, sku: `SKU-${index + 1}`, title: `规格 ${index + 1}`, values };
});
const csv = await sheetBytes(skuSheetTable(platform, computeSkuRows(platform, rows)), 'csv');
let next = 0;
const newId = () => `n${next++}`;

async function importRows() {
  const reading = readSkuSheet(platform, await readSheetGrid(csv, 'csv'));
  return computeSkuRows(platform, importedSkuRows(reading.rows, newId));
}

describe(`${ROWS} SKU rows`, () => {
  bench('CSV read, checked and computed', async () => {
    await importRows();
  });
  bench('written as CSV', async () => {
    await sheetBytes(skuSheetTable(platform, computeSkuRows(platform, rows)), 'csv');
  });
  bench('written as XLSX', async () => {
    await sheetBytes(skuSheetTable(platform, computeSkuRows(platform, rows)), 'xlsx');
  });
  bench(
    'whole flow: CSV in, computed, CSV and XLSX out',
    async () => {
      const computed = await importRows();
      const table = skuSheetTable(platform, computed);
      await sheetBytes(table, 'csv');
      await sheetBytes(table, 'xlsx');
    },
    { iterations: 5 },
  );
});
