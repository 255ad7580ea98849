// On-demand benchmark (not a test): in the real window, the time from pressing "读取模型" to the rendered
// model pool when the provider answers 10,000 model ids (with duplicates and blank entries mixed in).
//   node e2e/bench-model-list.mjs [--runs N] [--models N]
import { startFakeProvider } from './fakeProvider.mjs';
import { startApp } from './harness.mjs';

const argument = (name, fallback) => {
  const index = process.argv.indexOf(name);
  return index > 0 ? Number(process.argv[index + 1]) : fallback;
};
const runs = argument('--runs', 5);
const modelCount = argument('--models', 10_000);
const KEY = `sk-bench-${process.pid}`;
const CARD = '[data-provider-card="apimart"]';

const kinds = ['gpt', 'gpt-image', 'sora', 'text-embedding', 'claude', 'flux', 'qwen-vl', 'rerank'];
const data = [];
for (let i = 0; i < modelCount; i += 1) data.push({ id: `${kinds[i % kinds.length]}-${i}` });
// Duplicates, blanks and entries without an id or name, which the reader drops.
for (let i = 0; i < 200; i += 1) data.push({ id: data[i].id }, { id: '  ' }, { name: data[i + 200].id }, {});

const fake = await startFakeProvider();
fake.addProvider(KEY, { modelsBody: JSON.stringify({ object: 'list', data }) });
const app = await startApp();
const { page } = app;
try {
  await page.waitForSelector('[data-runtime-ready="true"]', { timeout: 30_000 });
  await page.click('.nav-item[data-page="settings"]');
  await page.waitForSelector(`${CARD} [data-field="baseURL"]`, { timeout: 10_000 });
  await page.click(`${CARD} [data-field="baseURL"]`, { count: 3 });
  await page.keyboard.press('Backspace');
  await page.type(`${CARD} [data-field="baseURL"]`, fake.baseURL);
  await page.type(`${CARD} .secret-input input`, KEY);
  await page.click(`${CARD} [data-action="save-key"]`);
  await page.waitForFunction((card) => /已保存/.test(document.querySelector(`${card} [data-provider-status]`)?.textContent ?? ''), { timeout: 15_000 }, CARD);

  const timings = [];
  for (let run = 0; run < runs; run += 1) {
    const elapsed = await page.evaluate(
      (card) =>
        new Promise((resolve, reject) => {
          const root = document.querySelector(card);
          const button = root.querySelector('[data-action="read-models"]');
          let seenBusy = false;
          const started = performance.now();
          const observer = new MutationObserver(() => {
            if (button.textContent === '读取中') seenBusy = true;
            if (!seenBusy || button.textContent !== '读取模型') return;
            observer.disconnect();
            const text = root.querySelector('[data-provider-status]')?.textContent ?? '';
            if (!/^已读取/.test(text) || !root.querySelector('[data-model-list] li')) return reject(new Error(text));
            // One more frame so the list has been painted, not only committed.
            requestAnimationFrame(() => resolve(performance.now() - started));
          });
          observer.observe(root, { subtree: true, childList: true, characterData: true });
          button.click();
        }),
      CARD,
    );
    timings.push(elapsed);
  }
  const summary = await page.$eval(`${CARD} [data-pool-summary]`, (element) => element.textContent);
  timings.sort((a, b) => a - b);
  console.log(`models answered: ${data.length} entries (${modelCount} distinct ids + duplicates and blanks)`);
  console.log(`pool: ${summary}`);
  console.log(`read → rendered, ms: ${timings.map((ms) => ms.toFixed(0)).join(', ')}`);
  console.log(`median ${timings[Math.floor(timings.length / 2)].toFixed(0)} ms, best ${timings[0].toFixed(0)} ms`);
} finally {
  await app.stop();
  await fake.close();
}
