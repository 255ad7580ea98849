// Reverse solving and the comparison of all marketplaces in the real window: a price solved for a target margin
// and applied to the form, a target no price reaches, the fee template's age, the ranked comparison with one
// exchange rate entered, the jump into one marketplace with the inputs carried over, and the rate across a restart.
import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { saveScreenshot, startApp } from './harness.mjs';
import { openToolInline, ready, text, typeInto, waitForLocalStorageOnDisk, waitText } from './pageActions.mjs';

const single = (key) => `[data-roi-panel="single"] [data-roi-field="${key}"] input`;
const figure = (name) => `[data-roi-panel="single"] [data-roi-figure="${name}"]`;
const solveRow = (row) => `[data-roi-solve-row="${row}"]`;
const compareRow = (id) => `[data-roi-compare-row="${id}"]`;

const localDay = (now) =>
  `${now.getFullYear()}-${String(now.getMonth() + 1).padStart(2, '0')}-${String(now.getDate()).padStart(2, '0')}`;
const ageDays = (date) => {
  const now = new Date();
  const [year, month, day] = date.split('-').map(Number);
  return Math.round(
    (Date.UTC(now.getFullYear(), now.getMonth(), now.getDate()) - Date.UTC(year, month - 1, day)) / 86_400_000,
  );
};

describe('ROI reverse solving and all-marketplace comparison', () => {
  let app;
  let home;
  // Where the test-only save dialog answers.
  let saved;

  before(async () => {
    home = mkdtempSync(join(tmpdir(), 'merx-e2e-roi-solve-'));
    saved = join(home, 'exports');
    mkdirSync(saved);
    app = await startApp({ home, env: { MERX_TEST_DIALOG_SAVE: saved } });
  });

  after(async () => {
    await app?.stop({ keepHome: true });
    if (home) rmSync(home, { recursive: true, force: true });
  });

  it('solves the price for a target margin and applies it to the form', async () => {
    const { page } = app;
    await ready(page);
    await openToolInline(page, 'roi-calculator', '[data-roi-tool]');
    await page.select('[data-roi-platform-select]', '京东');
    await page.waitForSelector('[data-roi-tool][data-roi-platform="京东"] [data-roi-panel="single"]');
    await typeInto(page, single('price'), '100');
    await typeInto(page, single('cost'), '40');
    await typeInto(page, single('shipping'), '10');
    await typeInto(page, single('transactionServiceFeeRate'), '5');
    await typeInto(page, single('categoryCommissionRate'), '3');
    // 100 − 40 − 10 − 8 = 42.
    await waitText(page, figure('netProfit'), '42');
    // Break-even: 0.92 p = 50 → 54.35; the break-even ad spend is the profit before ads.
    await waitText(page, `${solveRow('breakEvenPrice')} [data-roi-solve-amount]`, '54.35 元');
    assert.match(await text(page, solveRow('breakEvenAdSpend')), /42 元/);

    await typeInto(page, '[data-roi-solve-target]', '30');
    // 0.92 p − 50 = 0.3 p → p = 80.645…, the first cent reaching 30 % is 80.65.
    await waitText(page, `${solveRow('price')} [data-roi-solve-amount]`, '80.65 元');
    assert.match(await text(page, solveRow('price')), /利润率 30\.0%/);
    // At the current price of 100: 100 − c − 10 − 8 = 30 → c = 52.
    await waitText(page, `${solveRow('cost')} [data-roi-solve-amount]`, '52 元');
    await saveScreenshot(page, 'roi-solve-target');

    await page.click('[data-roi-solve-apply]');
    await page.waitForFunction(
      (sel) => document.querySelector(sel)?.value === '80.65',
      { timeout: 10_000 },
      single('price'),
    );
    await waitText(page, figure('profitMargin'), '30.0%');
    await waitText(page, figure('netProfit'), '24.2');
    assert.equal(await page.$eval('[data-roi-solve-apply]', (button) => button.disabled), true);

    // 8 % of every price goes to the platform: no price gives 95 %.
    await typeInto(page, '[data-roi-solve-target]', '95');
    await waitText(page, `${solveRow('price')} [data-roi-solve-message]`, '该平台费率下利润率最高约 92.0%。');
    assert.equal(await page.$('[data-roi-solve-apply]'), null);
  });

  it('shows how old the fee template check is, with the warning once it is past 180 days', async () => {
    const { page } = app;
    const days = ageDays('2026-05-21');
    const notice = await text(page, '[data-roi-template] [data-roi-freshness]');
    assert.ok(notice.includes(`核验于 2026-05-21 · ${days === 0 ? '今天' : `${days} 天前`}`), notice);
    assert.equal(Boolean(await page.$('[data-roi-template] [data-roi-freshness-warning]')), days > 180);
  });

  it('ranks all marketplaces with one exchange rate entered and opens one with the inputs carried', async () => {
    const { page } = app;
    await page.click('[data-roi-mode-button="compare"]');
    await page.waitForSelector('[data-roi-panel="compare"]');
    assert.equal(await page.$eval('[data-roi-tool]', (tool) => tool.getAttribute('data-roi-mode')), 'single');
    // Nothing is invented: no rate, so every dollar marketplace asks for one.
    assert.equal(await page.$eval('[data-roi-rate="USD"]', (input) => input.value), '');
    await page.click('[data-roi-compare-take]');
    await typeInto(page, '[data-roi-compare-field="price"]', '100');
    await waitText(page, `${compareRow('京东')} [data-roi-compare-net]`, '42 元');
    assert.match(await text(page, `${compareRow('amazon')} [data-roi-compare-notice]`), /需填写 USD 汇率/);

    await typeInto(page, '[data-roi-rate="USD"]', '7');
    await waitText(page, '[data-roi-rate-date="USD"]', `录入于 ${localDay(new Date())}`);
    await page.click('[data-roi-compare-fees-toggle="amazon"]');
    await typeInto(page, '[data-roi-compare-fee="amazon:referralFeeRate"]', '15');
    await typeInto(page, '[data-roi-compare-fee="amazon:referralFeeMinimum"]', '0.3');
    // In dollars: 14.29 − 5.71 − 1.43 − 2.1435 = 5.0065, at 7 yuan a dollar 35.05 yuan.
    await waitText(page, `${compareRow('amazon')} [data-roi-compare-net]`, '35.05 元');
    const ranked = await page.$$eval('[data-roi-compare-row]', (rows) =>
      rows.map((row) => [
        row.getAttribute('data-roi-compare-row'),
        row.querySelector('[data-roi-compare-rank]').textContent,
      ]),
    );
    assert.deepEqual(ranked.slice(0, 2), [
      ['京东', '1'],
      ['amazon', '2'],
    ]);
    // Without its own fees, or without a yen rate, a marketplace says what is missing instead of a figure.
    assert.match(await text(page, `${compareRow('rakuten')} [data-roi-compare-notice]`), /需填写 JPY 汇率/);
    assert.match(await text(page, `${compareRow('shopee')} [data-roi-compare-notice]`), /需填写 佣金费率/);
    assert.match(await text(page, `${compareRow('amazon')} [data-roi-freshness]`), /核验于 2026-05-21/);
    await saveScreenshot(page, 'roi-compare-ranked');

    // The table as it stands, written as CSV: the ranked rows first, readable by spreadsheet programs.
    // Clicked in the page: scrolled to it, the button would sit under the window's sticky header.
    await page.$eval('[data-roi-compare-export="csv"]', (button) => button.click());
    let exported = '';
    for (let attempt = 0; attempt < 80 && !exported; attempt += 1) {
      const file = readdirSync(saved).find((name) => name.startsWith('merx-roi-compare-') && name.endsWith('.csv'));
      if (file) exported = join(saved, file);
      else await new Promise((done) => setTimeout(done, 250));
    }
    assert.ok(exported, 'the comparison was written where the save dialog answered');
    await page.waitForSelector(`[data-roi-compare-saved="${exported}"]`);
    const bytes = readFileSync(exported);
    assert.deepEqual([...bytes.subarray(0, 3)], [0xef, 0xbb, 0xbf], 'UTF-8 with a byte order mark');
    const lines = bytes.subarray(3).toString('utf8').trim().split('\r\n');
    assert.match(lines[0], /^排名,平台,净利润 \/ 单（CNY）/);
    assert.match(lines[1], /^1,京东,42,/);
    assert.match(lines[2], /^2,Amazon,35.05,/);
    assert.equal(lines.length, 16, 'a header and the fifteen marketplaces');

    await page.click('[data-roi-compare-open="amazon"]');
    await page.waitForSelector(
      '[data-roi-tool][data-roi-platform="amazon"][data-roi-view="work"] [data-roi-panel="single"]',
    );
    await page.waitForFunction(
      (sel) => document.querySelector(sel)?.value === '14.29',
      { timeout: 10_000 },
      single('price'),
    );
    assert.equal(await page.$eval(single('cost'), (input) => input.value), '5.71');
    assert.equal(await page.$eval(single('shipping'), (input) => input.value), '1.43');
    assert.equal(await page.$eval(single('referralFeeRate'), (input) => input.value), '15');
    await waitText(page, figure('netProfit'), '5.01');
  });

  it('keeps the entered rate across a restart', async () => {
    await waitForLocalStorageOnDisk(app, 'exchange-rates');
    await app.stop({ keepHome: true });
    app = await startApp({ home, env: { MERX_TEST_DIALOG_SAVE: saved } });
    const { page } = app;
    await ready(page);
    await openToolInline(page, 'roi-calculator', '[data-roi-tool]');
    await page.click('[data-roi-mode-button="compare"]');
    await page.waitForSelector('[data-roi-panel="compare"]');
    assert.equal(await page.$eval('[data-roi-rate="USD"]', (input) => input.value), '7');
    await waitText(page, '[data-roi-rate-date="USD"]', `录入于 ${localDay(new Date())}`);
    assert.equal(await page.$eval('[data-roi-compare-field="price"]', (input) => input.value), '100');
  });
});
