// Run with: npx vitest bench --run ui/tools/roi
// The whole multi-SKU pass for every marketplace must stay well inside one frame (16 ms).
import { bench, describe } from 'vitest';
import { platformDefaults, platformProfiles, type RoiValues } from '../../core/platformProfiles';
import { computeRoi } from './roi';
import { aggregateSkuRows, computeSkuRows, diagnoseMultiSku, summarizeSkuValues, type SkuRow } from './skuRows';

const ROWS_PER_PLATFORM = 50;

// Every input filled with a small, row-dependent value so that each fee model charges all its items.
const fixtures = platformProfiles.map((platform) => {
  const rows: SkuRow[] = Array.from({ length: ROWS_PER_PLATFORM }, (_, index) => {
    const values: RoiValues = platformDefaults(platform);
    for (const field of platform.roiFields)
      values[field.key] = field.suffix === '%' ? 1 + (index % 5) : 0.5 + (index % 3);
    Object.assign(values, {
      price: 80 + index,
      cost: 30 + (index % 7),
      shipping: 6,
      adSpend: 10 + (index % 4),
      conversionRate: 2,
    });
    return { id: `row-${index}`, sku: `SKU-${index + 1}`, title: `SKU ${index + 1}`, values };
  });
  return { platform, rows };
});

describe('fifteen marketplaces × 50 SKU rows', () => {
  bench('rows, aggregate, summary and diagnosis', () => {
    for (const { platform, rows } of fixtures) {
      const computed = computeSkuRows(platform, rows);
      const aggregate = aggregateSkuRows(computed);
      summarizeSkuValues(aggregate, computed);
      diagnoseMultiSku('夏季防晒衣', platform, computed);
    }
  });

  bench('computeRoi only', () => {
    for (const { platform, rows } of fixtures) {
      for (const row of rows) computeRoi(platform, row.values);
    }
  });
});
