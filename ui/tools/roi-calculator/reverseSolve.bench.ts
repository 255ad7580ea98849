// Run with: npx vitest bench --run ui/tools/roi-calculator/reverseSolve.bench.ts
// One solve must stay under 1 ms; the comparison of all marketplaces well under one frame (16 ms).
import { bench, describe } from 'vitest';
import { getPlatformProfile, platformDefaults, platformProfiles, type RoiValues } from '../../core/platformProfiles';
import { emptyRateBook, marketplaceCurrency, withRate } from './exchangeRates';
import { compareMarketplaces, marketplaceShapes, type GivenValues } from './marketplaceCompare';
import { solveMaxCost, solvePrice } from './reverseSolve';

// Every fee field at a modest rate or amount, so each model charges all it can.
function sampleValues(id: string): RoiValues {
  const values = platformDefaults(getPlatformProfile(id));
  for (const key of Object.keys(values)) values[key] = key.endsWith('Rate') ? 2 : 0.5;
  return { ...values, price: 100, cost: 30, shipping: 8, adSpend: 6, conversionRate: 2 };
}
const cases = platformProfiles.map((platform) => ({
  platform,
  values: sampleValues(platform.id),
  step: marketplaceCurrency(platform).step,
}));
let index = 0;
const next = () => cases[index++ % cases.length];

describe('reverse solving, one solve per iteration, marketplaces in turn', () => {
  bench('price for a 20 % margin', () => {
    const { platform, values, step } = next();
    solvePrice(platform, values, { kind: 'margin', value: 20 }, step);
  });
  bench('price for a profit of 15 per unit', () => {
    const { platform, values, step } = next();
    solvePrice(platform, values, { kind: 'profit', value: 15 }, step);
  });
  bench('highest cost for a 20 % margin', () => {
    const { platform, values, step } = next();
    solveMaxCost(platform, values, { kind: 'margin', value: 20 }, step);
  });
  bench('unreachable margin (the search runs to the end)', () => {
    const { platform, values, step } = next();
    solvePrice(platform, values, { kind: 'margin', value: 99 }, step);
  });
});

// The comparison is recomputed on every edit of the shared inputs; it must stay well inside one frame.
const compareBook = withRate(
  withRate(withRate(emptyRateBook(), 'USD', 7.2, '2026-12-18'), 'JPY', 0.048, '2026-12-18'),
  'RUB',
  0.08,
  '2026-12-18',
);
const compareFees: Partial<Record<string, GivenValues>> = Object.fromEntries(
  marketplaceShapes().map((shape) => [
    shape.profile.id,
    Object.fromEntries(shape.feeFields.map((field) => [field.key, 2])),
  ]),
);
let price = 100;

describe('all fifteen marketplaces side by side', () => {
  bench('ranked rows for one edit of the price', () => {
    price = price >= 200 ? 100 : price + 1;
    compareMarketplaces({
      shared: { price, cost: 30, shipping: 8, adSpend: 5, refundRate: 3 },
      fees: compareFees,
      book: compareBook,
      now: new Date(2026, 11, 18),
    });
  });
});
