// Benchmark of the ROI calculator in the real window (run on demand, never as a test): for each of the fifteen
// marketplaces a multi-SKU sheet of 50 rows, then keystrokes into one row's price field. Two figures per
// keystroke, read over the debugging protocol from the page's own performance entries:
//   - edit → figures: the "roi:edit-to-figures" measure, from the field's change handler to the committed DOM
//     with every row, the aggregate and the summary strip recomputed;
//   - key → frame: from the keydown event to the first animation frame after that commit (what the eye sees).
// Goal: median under 16 ms. Compare with the engine alone: npx vitest bench --run ui/tools/roi-calculator
//
//   ./scripts/build.sh && node e2e/bench/roi.bench.mjs [--keys N] [--rows N] [--platforms N]
import { startApp } from '../harness.mjs';

const keysArg = process.argv.indexOf('--keys');
const KEYS = keysArg > 0 ? Number(process.argv[keysArg + 1]) : 12;
const rowsArg = process.argv.indexOf('--rows');
const ROWS = rowsArg > 0 ? Number(process.argv[rowsArg + 1]) : 50;
const onlyArg = process.argv.indexOf('--platforms');
const ONLY = onlyArg > 0 ? Number(process.argv[onlyArg + 1]) : Infinity;
const DRAFT_KEY = 'merx-tool-draft:roi-calculator:default:v1';

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const p95 = (values) => [...values].sort((a, b) => a - b)[Math.min(values.length - 1, Math.floor(values.length * 0.95))];
const fmt = (value) => `${value.toFixed(2)} ms`;

const app = await startApp();
try {
  const { page } = app;
  await page.waitForSelector('[data-runtime-ready="true"]', { timeout: 60_000 });
  await page.click('.nav-item[data-page="tools"]');
  await page.waitForSelector('[data-tool-inline="roi-calculator"]');
  await page.click('[data-tool-inline="roi-calculator"]');
  await page.waitForSelector('[data-roi-tool]', { timeout: 30_000 });
  const platforms = (await page.$$eval('[data-roi-platform-select] option', (options) => options.map((option) => option.value))).slice(0, ONLY);
  const state = await page.evaluate(() => window.merxHost.invoke('load_state', {}));
  const providerId = state.preferences?.defaultProviderId || 'apimart';

  const rows = [];
  for (const platformId of platforms) {
    // A stored draft of 50 rows for this marketplace; choosing the marketplace takes it up.
    const other = platformId === 'amazon' ? 'ebay' : 'amazon';
    await page.select('[data-roi-platform-select]', other);
    await page.waitForSelector(`[data-roi-tool][data-roi-platform="${other}"]`);
    await page.evaluate(
      (key, draft) => localStorage.setItem(key, JSON.stringify(draft)),
      DRAFT_KEY,
      {
        version: 1,
        platformId,
        providerId,
        productName: 'bench',
        skuMode: 'multi',
        values: {},
        skuRows: Array.from({ length: ROWS }, (_, index) => ({
          id: `bench-${index}`,
          sku: `SKU-${index + 1}`,
          title: `SKU ${index + 1}`,
          values: { price: 80 + index, cost: 30 + (index % 7), shipping: 6, adRebateRate: 5, refundRate: 3 },
        })),
        aiAnalysis: '',
        multiAiAnalysis: '',
        updatedAt: new Date().toISOString(),
      },
    );
    await page.select('[data-roi-platform-select]', platformId);
    await page.waitForFunction((count) => document.querySelector('[data-roi-sku-count]')?.textContent === `${count} 个 SKU 正在对比`, { timeout: 20_000 }, ROWS);

    const input = '[data-roi-sku-row="bench-25"] [data-roi-field="price"] input';
    await page.click(input, { count: 3 });
    await page.evaluate(() => {
      performance.clearMeasures('roi:edit-to-figures');
      window.__roiFrames = [];
      window.__roiKeyAt = 0;
      if (!window.__roiBenchInstalled) {
        window.__roiBenchInstalled = true;
        document.addEventListener('keydown', () => { window.__roiKeyAt = performance.now(); }, true);
        new PerformanceObserver((list) => {
          for (const entry of list.getEntries()) {
            if (entry.name !== 'roi:edit-to-figures' || !window.__roiKeyAt) continue;
            const keyAt = window.__roiKeyAt;
            requestAnimationFrame(() => window.__roiFrames.push(performance.now() - keyAt));
          }
        }).observe({ entryTypes: ['measure'] });
      }
    });
    for (let key = 0; key < KEYS; key += 1) {
      const before = await page.evaluate(() => performance.getEntriesByName('roi:edit-to-figures').length);
      await page.keyboard.press(String((key % 9) + 1));
      await page.waitForFunction((count) => performance.getEntriesByName('roi:edit-to-figures').length > count && window.__roiFrames.length > count, {}, before);
    }
    const figures = await page.evaluate(() => ({
      edit: performance.getEntriesByName('roi:edit-to-figures').map((entry) => entry.duration),
      frame: window.__roiFrames.slice(),
    }));
    rows.push({ platformId, ...figures });
    console.log(`${platformId.padEnd(12)} edit→figures median ${fmt(median(figures.edit))}  key→frame median ${fmt(median(figures.frame))}`);
  }
  const edits = rows.flatMap((row) => row.edit);
  const frames = rows.flatMap((row) => row.frame);
  console.log('');
  console.log(`${platforms.length} marketplaces × ${ROWS} SKU rows, ${KEYS} keystrokes each (${edits.length} in all)`);
  console.log(`edit → figures: median ${fmt(median(edits))}, p95 ${fmt(p95(edits))}, max ${fmt(Math.max(...edits))}`);
  console.log(`key → frame:    median ${fmt(median(frames))}, p95 ${fmt(p95(frames))}, max ${fmt(Math.max(...frames))}`);
  console.log(`goal: median under 16 ms — ${median(edits) < 16 ? 'met' : 'NOT met'} (edit → figures)`);
} finally {
  await app.stop();
}
