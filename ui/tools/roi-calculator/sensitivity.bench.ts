// Run with: npx vitest bench --run ui/tools/roi-calculator/sensitivity.bench.ts
// One slider move of the what-if panel recomputes the adjusted inputs, their result and the waterfall steps
// (the figures and the chart beside them); the ±10 % ranking follows. Together with the chart's redraw a move
// must stay inside one frame (16 ms); this is the computation's share, per marketplace.
import { bench, describe } from 'vitest';
import { platformDefaults, platformProfiles, type RoiValues } from '../../core/platformProfiles';
import { computeRoi } from './roi';
import { applyOffsets, rankSensitivity, sensitivityInputs } from './sensitivity';
import { buildWaterfall } from './waterfall';

// Every input filled so that each fee model charges all of its lines.
const fixtures = platformProfiles.map((platform) => {
  const values: RoiValues = platformDefaults(platform);
  for (const field of platform.roiFields) values[field.key] = field.suffix === '%' ? 4 : 1.5;
  Object.assign(values, { price: 129, cost: 42, shipping: 9, adSpend: 14, adRebateRate: 10, conversionRate: 2 });
  return { platform, values, inputs: sensitivityInputs(platform) };
});

// Enough runs before timing for the engine to settle on optimised code.
const OPTIONS = { warmupIterations: 500, time: 1000 };

let offset = -50;
const nextOffset = () => (offset = offset >= 50 ? -50 : offset + 1);

describe('one slider move, fifteen marketplaces', () => {
  bench(
    'adjusted values, result and waterfall steps',
    () => {
      const step = nextOffset();
      for (const { platform, values, inputs } of fixtures) {
        const adjusted = applyOffsets(values, inputs, { price: step });
        buildWaterfall(computeRoi(platform, adjusted));
      }
    },
    OPTIONS,
  );

  bench(
    '±10 % ranking of the adjusted values',
    () => {
      const step = nextOffset();
      for (const { platform, values, inputs } of fixtures) {
        rankSensitivity(platform, applyOffsets(values, inputs, { price: step }), inputs);
      }
    },
    OPTIONS,
  );
});
