import { bench, describe } from 'vitest';
import { getPlatformProfile, platformDefaults, platformProfiles, type RoiValues } from '../../core/platformProfiles';
import { marketplaceCurrency } from './exchangeRates';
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
