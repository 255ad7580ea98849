// Benchmark of the profit workbench in the real window (run on demand, never as a test):
//   - a sheet of N SKU rows (default 1,000) picked, previewed, imported and computed, then written back as CSV and
//     as XLSX, on each marketplace in turn: the time from picking the file to the computed rows, and from each
//     export click to its notice (the file written by the host);
//   - what-if slider moves: from the slider's input event to the redrawn net-profit bar of the waterfall, and to
//     the next animation frame after it (what the eye sees).
// Goals: the sheet flow ≤ 3 s per marketplace; a slider move ≤ 16 ms at p95.
//
//   ./scripts/build.sh && node e2e/bench/workbench.bench.mjs [--rows N] [--platforms N] [--moves N]
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { startApp } from '../harness.mjs';
import { openToolInline, ready } from '../pageActions.mjs';

const argument = (name, fallback) => {
  const at = process.argv.indexOf(name);
  return at > 0 ? Number(process.argv[at + 1]) : fallback;
};
const ROWS = argument('--rows', 1000);
const ONLY = argument('--platforms', Infinity);
const MOVES = argument('--moves', 60);

const quantile = (values, share) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(share * sorted.length))];
};
const fmt = (value) => `${value.toFixed(1)} ms`;

const home = mkdtempSync(join(tmpdir(), 'merx-bench-workbench-'));
const sheets = mkdtempSync(join(tmpdir(), 'merx-bench-sheets-'));
const exportsDir = join(home, 'exports');
const app = await startApp({ home, env: { MERX_TEST_DIALOG_SAVE: exportsDir } });
try {
  const { page } = app;
  await ready(page);
  await openToolInline(page, 'roi-calculator', '[data-roi-tool]');
  const platforms = (
    await page.$$eval('[data-roi-platform-select] option', (options) => options.map((option) => option.value))
  ).slice(0, ONLY);

  // Every row gives the fields every marketplace has; the marketplace's own fields stay at their defaults.
  const lines = ['SKU,规格名,price,cost,shipping'];
  for (let index = 1; index <= ROWS; index += 1) {
    lines.push(`S-${index},规格 ${index},${(50 + (index % 97)).toFixed(2)},${(20 + (index % 31)).toFixed(2)},${index % 9}`);
  }
  const sheet = join(sheets, 'skus.csv');
  writeFileSync(sheet, `\uFEFF${lines.join('\r\n')}\r\n`);

  const noticeAfter = async (selector) => {
    const before = await page.$eval('[data-roi-notice]', (node) => node.textContent).catch(() => '');
    const started = Date.now();
    await page.click(selector);
    await page.waitForFunction(
      (previous) => {
        const text = document.querySelector('[data-roi-notice]')?.textContent ?? '';
        return text !== previous && text.startsWith('SKU 表格已导出：');
      },
      { timeout: 60_000 },
      before,
    );
    return Date.now() - started;
  };

  const flows = [];
  for (const platformId of platforms) {
    await page.select('[data-roi-platform-select]', platformId);
    await page.waitForSelector(`[data-roi-tool][data-roi-platform="${platformId}"]`);
    await page.click('[data-roi-mode-button="multi"]');
    await page.waitForSelector('[data-roi-panel="multi"]');
    const input = await page.$('[data-roi-sheet-file]');
    const started = Date.now();
    await input.uploadFile(sheet);
    await page.waitForFunction(
      () => {
        const button = document.querySelector('[data-roi-action="sheet-import-confirm"]');
        return button && !button.disabled;
      },
      { timeout: 60_000 },
    );
    const previewed = Date.now() - started;
    await page.click('[data-roi-action="sheet-import-confirm"]');
    await page.waitForFunction(
      (count) => document.querySelectorAll('[data-roi-sku-net]').length === count,
      { timeout: 60_000 },
      ROWS,
    );
    const imported = Date.now() - started;
    const csv = await noticeAfter('[data-roi-action="sheet-export-csv"]');
    const xlsx = await noticeAfter('[data-roi-action="sheet-export-xlsx"]');
    flows.push({ platformId, previewed, imported, csv, xlsx, total: imported + csv + xlsx });
    console.log(
      `${platformId}: ${ROWS} rows previewed ${previewed} ms, imported and computed ${imported} ms, ` +
        `CSV ${csv} ms, XLSX ${xlsx} ms, in all ${imported + csv + xlsx} ms`,
    );
  }
  const totals = flows.map((flow) => flow.total);
  console.log(
    `sheet flow over ${flows.length} marketplaces: median ${fmt(quantile(totals, 0.5))}, worst ${fmt(Math.max(...totals))} (goal ≤ 3000 ms)`,
  );

  // The what-if sliders of the single view, on a product with figures.
  await page.select('[data-roi-platform-select]', 'amazon');
  await page.click('[data-roi-mode-button="single"]');
  await page.waitForSelector('[data-roi-panel="single"]');
  for (const [key, value] of [
    ['price', '100'],
    ['cost', '40'],
    ['referralFeeRate', '15'],
  ]) {
    const selector = `[data-roi-panel="single"] [data-roi-field="${key}"] input`;
    await page.click(selector, { count: 3 });
    await page.keyboard.press('Backspace');
    await page.type(selector, value);
  }
  await page.waitForSelector('[data-roi-waterfall-bar="netProfit"]', { timeout: 30_000 });
  const moves = await page.evaluate(async (count) => {
    const input = document.querySelector('[data-roi-whatif-slider="price"] input');
    const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set;
    const netAmount = () => document.querySelector('[data-roi-waterfall-bar="netProfit"]').getAttribute('data-amount');
    const redrawn = [];
    const painted = [];
    for (let index = 0; index < count; index += 1) {
      const before = netAmount();
      const start = performance.now();
      setValue.call(input, String((index % 2 === 0 ? 1 : -1) * (2 + (index % 40))));
      input.dispatchEvent(new Event('input', { bubbles: true }));
      await new Promise((resolve) => {
        if (netAmount() !== before) return resolve();
        const observer = new MutationObserver(() => {
          if (netAmount() === before) return;
          observer.disconnect();
          resolve();
        });
        observer.observe(document.querySelector('[data-roi-waterfall]'), {
          subtree: true,
          attributes: true,
          childList: true,
        });
      });
      redrawn.push(performance.now() - start);
      await new Promise((resolve) => requestAnimationFrame(() => resolve()));
      painted.push(performance.now() - start);
    }
    return { redrawn, painted };
  }, MOVES);
  console.log(
    `slider move → waterfall redrawn (${MOVES} moves): p50 ${fmt(quantile(moves.redrawn, 0.5))}, ` +
      `p95 ${fmt(quantile(moves.redrawn, 0.95))}; → next frame: p50 ${fmt(quantile(moves.painted, 0.5))}, ` +
      `p95 ${fmt(quantile(moves.painted, 0.95))} (goal ≤ 16 ms at p95)`,
  );
} finally {
  await app.stop();
  rmSync(sheets, { recursive: true, force: true });
  rmSync(home, { recursive: true, force: true });
}
