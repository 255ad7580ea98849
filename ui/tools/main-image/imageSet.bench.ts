// Run with: npx vitest bench --run ui/tools/image
// A twelve-picture set against the loopback fake provider, whose tasks take a fixed L = 3 s to finish.
// With six tasks in flight the set needs two waves: the goal is the last picture saved within 2·L + 2 s.
// Printed per case: wall time from the start to the last saved picture, and the longest stall of the
// event loop while pictures arrive (the engine's share of a main-thread long task; goal under 50 ms).
// Each case is measured once; the bench runner's repeat calls reuse that measurement, so read the printed
// lines, not the table.
import { afterAll, bench, describe } from 'vitest';
import { startFakeProvider } from '../../../e2e/fakeProvider.mjs';
import { builtInProviders } from '../../providers/catalog';
import { getPlatformProfile } from '../../core/platformProfiles';
import { createLoopbackPort } from '../shared/testing/loopbackPort';
import { OUTPUT_KINDS } from '../shared/outputKinds';
import { runSuiteChunks, type SuiteSlot, type SuiteUnit } from './suiteRun';

const LATENCY_MS = 3_000;
const fake = await startFakeProvider();
fake.addProvider('sk-bench', { pollsUntilDone: 0, taskLatencyMs: LATENCY_MS });
const providers = builtInProviders()
  .filter((provider) => provider.id === 'apimart')
  .map((provider) => ({ ...provider, baseURL: fake.baseURL }));

const counts = { main: 5, detail: 5, sku: 1, whiteBackground: 1 };
const slots: SuiteSlot[] = OUTPUT_KINDS.flatMap((kind) =>
  Array.from({ length: counts[kind] }, (_, index) => ({
    id: `${kind}-${index}`,
    outputType: kind,
    index,
    size: '1:1',
  })),
);
const units: SuiteUnit[] = slots.map((slot) => ({
  slotId: slot.id,
  id: slot.id,
  prompt: `prompt ${slot.id}`,
  blueprintId: 'b',
  blueprintName: 'B',
  promptJson: {},
}));

const measured = new Map<number, Promise<void>>();
function runOnce(intervalMs: number): Promise<void> {
  let pending = measured.get(intervalMs);
  if (!pending) {
    pending = measure(intervalMs);
    measured.set(intervalMs, pending);
  }
  return pending;
}

async function measure(intervalMs: number): Promise<void> {
  const port = createLoopbackPort({ keys: { 'provider:apimart': 'sk-bench' } });
  let stall = 0;
  let last = performance.now();
  const sampler = setInterval(() => {
    const now = performance.now();
    stall = Math.max(stall, now - last - 5);
    last = now;
  }, 5);
  const started = performance.now();
  let lastSaved = 0;
  const outcome = await runSuiteChunks({
    port,
    routing: { providers, provider: providers[0], preferences: {}, providerKeyPresence: { apimart: true } },
    provider: providers[0],
    model: 'gpt-image-2',
    runId: 'bench',
    taskId: 'bench',
    slots,
    units,
    references: [],
    ownedRoots: [],
    base: {
      productName: '基准',
      brandName: '',
      sellingPoints: '',
      language: '简体中文',
      platform: getPlatformProfile('amazon'),
      resolution: '1k',
    },
    polling: { intervalMs },
    recordAsset: (asset) => {
      lastSaved = performance.now();
      return asset;
    },
  });
  clearInterval(sampler);
  const saved = outcome.results.filter((result) => result.status === 'succeeded').length;
  console.log(
    `12-picture set, L=${LATENCY_MS} ms, poll interval ${intervalMs} ms: ${saved}/12 saved, last picture at ${Math.round(lastSaved - started)} ms ` +
      `(goal ≤ ${2 * LATENCY_MS + 2000} ms), longest event-loop stall ${Math.round(stall)} ms`,
  );
}

afterAll(() => fake.close());

describe('twelve pictures, six at a time, L = 3 s', () => {
  bench('poll every 250 ms', () => runOnce(250), { iterations: 1, warmupIterations: 0, time: 0, warmupTime: 0 });
  bench('default poll interval (5 s)', () => runOnce(5_000), {
    iterations: 1,
    warmupIterations: 0,
    time: 0,
    warmupTime: 0,
  });
});
