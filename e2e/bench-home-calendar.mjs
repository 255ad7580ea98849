// On-demand benchmark: time from asking the home page for another year to its rendered month view, in the
// real window. Each round shows a year not shown before, so the year's events and lunar months are built
// from scratch (all 72 events, a lunar name for every day). Run: node e2e/bench-home-calendar.mjs [rounds]
import { startApp } from './harness.mjs';

const rounds = Number(process.argv[2] ?? 40);
const app = await startApp();
try {
  const { page } = app;
  await page.waitForSelector('[data-testid="month-grid"] .home-lunar', { timeout: 30_000 });
  await page.waitForFunction(() => !document.querySelector('[data-testid="calendar-count"]')?.textContent?.includes('正在加载'), { timeout: 30_000 });

  const samples = [];
  for (let round = 0; round < rounds; round += 1) {
    const year = 2030 + round;
    const sample = await page.evaluate(async (wanted) => {
      const input = document.querySelector('input[aria-label="跳转到年份"]');
      Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(input, String(wanted));
      input.dispatchEvent(new Event('input', { bubbles: true }));
      const grid = document.querySelector('[data-testid="month-grid"]');
      // React commits a discrete event's update in a microtask; the observer sees the grid change at commit.
      const committedAt = new Promise((resolve) => {
        const observer = new MutationObserver(() => {
          if (Number(grid.dataset.year) !== wanted) return;
          observer.disconnect();
          resolve(performance.now());
        });
        observer.observe(grid, { attributes: true, attributeFilter: ['data-year'] });
      });
      const start = performance.now();
      input.form.requestSubmit();
      const committed = await committedAt;
      const cells = grid.querySelectorAll('.home-cell:not(.blank) .home-lunar');
      const ok = Number(grid.dataset.year) === wanted && cells.length >= 28 && [...cells].every((cell) => cell.textContent !== '');
      // The frame that paints it.
      await new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
      return { commitMs: committed - start, paintedMs: performance.now() - start, ok };
    }, year);
    if (!sample.ok) throw new Error(`year ${year} did not render with lunar names`);
    samples.push(sample);
  }
  const median = (values) => {
    const sorted = [...values].sort((a, b) => a - b);
    const middle = Math.floor(sorted.length / 2);
    return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
  };
  const commit = samples.map((sample) => sample.commitMs);
  const painted = samples.map((sample) => sample.paintedMs);
  console.log(
    JSON.stringify(
      {
        rounds,
        medianRenderedMs: Number(median(commit).toFixed(2)),
        maxRenderedMs: Number(Math.max(...commit).toFixed(2)),
        medianUntilPaintedMs: Number(median(painted).toFixed(2)),
        goalMs: 50,
      },
      null,
      2,
    ),
  );
} finally {
  await app.stop();
}
