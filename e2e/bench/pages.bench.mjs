// Benchmark of the gallery and logs pages in the real window over a large database (run on demand, never as a
// test): 200,000 logs and 100,000 assets filled by host/bench/pages_fill.cpp.
//
//   cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DMERX_BUILD_APP=OFF -DMERX_BUILD_TESTS=OFF -DMERX_BUILD_BENCHMARKS=ON
//   cmake --build build-bench --target pages_fill
//   ./scripts/build.sh
//   node e2e/bench/pages.bench.mjs [--home DIR]
//
// With --home the filled folder is kept and reused; otherwise a temporary one is filled and removed.
// Reports: the gallery's first screen (click to 30 cards with the match count shown), pictures requested,
// the JS heap before and after 20 log searches, and each search's time from the end of the debounce to the
// shown answer.
import { spawnSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { invoke, startApp } from '../harness.mjs';

const repoRoot = resolve(dirname(fileURLToPath(import.meta.url)), '..', '..');
const homeArg = process.argv.indexOf('--home');
const home = homeArg > 0 ? resolve(process.argv[homeArg + 1]) : mkdtempSync(join(tmpdir(), 'merx-pages-bench-'));
const DEBOUNCE_MS = 250;

const fill = spawnSync(join(repoRoot, 'build-bench', 'host', 'pages_fill'), ['--home', home], { stdio: 'inherit' });
if (fill.status !== 0) throw new Error('pages_fill failed (build it first, see the header of this file)');

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const mb = (bytes) => `${(bytes / 1024 / 1024).toFixed(1)} MB`;

const app = await startApp({ home });
try {
  const { page } = app;
  await page.waitForSelector('[data-runtime-ready="true"]', { timeout: 120_000 });
  const client = await page.createCDPSession();
  const heap = async () => {
    await client.send('HeapProfiler.collectGarbage');
    return (await client.send('Runtime.getHeapUsage')).usedSize;
  };

  // ---------------------------------------------------------------------------------------------------
  // Gallery: first screen

  const firstScreen = await page.evaluate(
    () =>
      new Promise((done) => {
        const started = performance.now();
        [...document.querySelectorAll('.nav-item')].find((item) => item.getAttribute('data-page') === 'gallery').click();
        let cardsMs;
        const check = () => {
          const cards = document.querySelectorAll('.gallery-card').length;
          const counter = document.querySelector('[data-testid="gallery-counter"]')?.textContent ?? '';
          if (cardsMs === undefined && cards >= 30) cardsMs = performance.now() - started;
          if (cards >= 30 && counter.includes('本地匹配')) done({ cardsMs, ms: performance.now() - started, cards, counter });
          else requestAnimationFrame(check);
        };
        check();
      }),
  );
  await new Promise((wait) => setTimeout(wait, 1500));
  const pictures = await page.evaluate(() => {
    const images = [...document.querySelectorAll('.gallery-card img')];
    return { images: images.length, loaded: images.filter((image) => image.complete && image.naturalWidth > 0).length, requested: images.filter((image) => image.complete).length };
  });
  await page.evaluate(() => window.scrollTo(0, document.body.scrollHeight));
  await new Promise((wait) => setTimeout(wait, 1500));
  const afterScroll = await page.evaluate(() => {
    const images = [...document.querySelectorAll('.gallery-card img')];
    return { loaded: images.filter((image) => image.complete && image.naturalWidth > 0).length, requested: images.filter((image) => image.complete).length };
  });
  const nextPage = await page.evaluate(
    () =>
      new Promise((done) => {
        const first = document.querySelector('.gallery-card')?.getAttribute('data-asset-id');
        const started = performance.now();
        [...document.querySelectorAll('.pagination button')].find((button) => button.textContent === '下一页').click();
        const check = () => {
          const now = document.querySelector('.gallery-card')?.getAttribute('data-asset-id');
          if (now && now !== first && document.querySelectorAll('.gallery-card').length >= 30) done(performance.now() - started);
          else requestAnimationFrame(check);
        };
        check();
      }),
  );

  console.log('\nGallery (100,000 assets)');
  console.log(`  first screen: ${firstScreen.cardsMs.toFixed(0)} ms to ${firstScreen.cards} cards, ${firstScreen.ms.toFixed(0)} ms to "${firstScreen.counter}" (goal < 300 ms)`);
  console.log(`  pictures on the first screen: ${pictures.images} cards with a picture, ${pictures.requested} fetched, ${pictures.loaded} shown; after scrolling: ${afterScroll.requested} fetched`);
  console.log(`  next page: ${nextPage.toFixed(0)} ms`);

  // ---------------------------------------------------------------------------------------------------
  // Logs: 20 searches

  await page.evaluate(() => [...document.querySelectorAll('.nav-item')].find((item) => item.getAttribute('data-page') === 'logs').click());
  await page.waitForFunction(() => /本地匹配/.test(document.querySelector('[data-testid="logs-counter"]')?.textContent ?? ''), { timeout: 60_000 });
  const heapBefore = await heap();

  const terms = [
    '主图详情', '夏季爆款', 'request_failed', 'apimart', 'siliconflow', '白底场景', 'MainImageTool', '模特质感', 'douyin', '包装细节',
    'provider.request', '颜色尺寸', 'ozon', '店铺活动', '高清促销', '光影背景', 'custom-provider', '卖点构图', 'pinduoduo', '材质平台',
  ];
  const rows = [];
  for (const term of terms) {
    const expected = (await invoke(page, 'count_runtime_records', { options: { kind: 'log', query: term } })).value;
    const ms = await page.evaluate(
      (text, count, debounce) =>
        new Promise((done) => {
          const input = document.querySelector('[data-page-search]');
          const ids = () => [...document.querySelectorAll('.logs-row')].map((row) => row.getAttribute('data-log-id')).join();
          const before = ids();
          const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set;
          setter.call(input, text);
          const started = performance.now();
          input.dispatchEvent(new Event('input', { bubbles: true }));
          let rows;
          const check = () => {
            const counter = document.querySelector('[data-testid="logs-counter"]')?.textContent ?? '';
            const now = performance.now() - started - debounce;
            // Rows: the page query answered and its entries are on screen.
            if (rows === undefined && !counter.includes('分页读取中') && (ids() !== before || count === 0) && now > 0) rows = now;
            // Count: the match count of this search is shown.
            if (rows !== undefined && counter.endsWith(`本地匹配 ${count} 条。`)) done({ rows, count: now });
            else if (now > 20_000) done({ rows: rows ?? NaN, count: NaN });
            else requestAnimationFrame(check);
          };
          check();
        }),
      term,
      expected,
      DEBOUNCE_MS,
    );
    rows.push({ term, expected, ms });
  }
  const heapAfter = await heap();
  const held = await page.evaluate(() => document.querySelectorAll('.logs-row').length);

  console.log('\nLogs (200,000 entries), 20 searches through the full-text table');
  console.log('  term                  matches   rows shown   count shown (ms after the debounce)');
  for (const row of rows) console.log(`  ${row.term.padEnd(20)} ${String(row.expected).padStart(7)}  ${row.ms.rows.toFixed(0).padStart(10)}  ${row.ms.count.toFixed(0).padStart(12)}`);
  const rowsMs = rows.map((row) => row.ms.rows);
  const countMs = rows.map((row) => row.ms.count);
  console.log(`  rows: median ${median(rowsMs).toFixed(0)} ms, slowest ${Math.max(...rowsMs).toFixed(0)} ms; count: median ${median(countMs).toFixed(0)} ms, slowest ${Math.max(...countMs).toFixed(0)} ms (goal < 100 ms)`);
  console.log(`  JS heap: ${mb(heapBefore)} before, ${mb(heapAfter)} after (rows shown: ${held})`);
} finally {
  await app.stop({ keepHome: true });
  if (homeArg < 0) rmSync(home, { recursive: true, force: true });
}
