// The ROI calculator keeping every calculation and moving SKU rows through spreadsheets, in the real window:
// a typed calculation appears in the history without any export and is not duplicated when typed again; two
// records compared with their difference marked; a CSV sheet with an unreadable cell previewed and refused,
// the fixed sheet imported, and the rows exported back as CSV with the same figures.
import assert from 'node:assert/strict';
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import Papa from 'papaparse';
import { saveScreenshot, startApp } from './harness.mjs';
import { ok, openToolInline, ready, text, typeInto } from './pageActions.mjs';

const PRODUCT = 'E2E 保温杯';
const OTHER_PRODUCT = 'E2E 水杯';
const single = (key) => `[data-roi-panel="single"] [data-roi-field="${key}"] input`;
const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

async function history(page, predicate = () => true) {
  return (await ok(page, 'query_runtime_records', { options: { kind: 'roiHistory', limit: 500 } })).filter(predicate);
}

/** Waits until the stored history holds a record the predicate accepts; answers every such record. */
async function waitForHistory(page, predicate, timeout = 15_000) {
  const deadline = Date.now() + timeout;
  while (Date.now() < deadline) {
    const found = await history(page, predicate);
    if (found.length > 0) return found;
    await sleep(250);
  }
  throw new Error(`no history record matched within ${timeout} ms: ${JSON.stringify(await history(page))}`);
}

describe('ROI calculations kept, compared, and SKU sheets in and out', () => {
  let app;
  let home;
  let exportsDir;
  let sheetsDir;

  before(async () => {
    home = mkdtempSync(join(tmpdir(), 'merx-e2e-roi-sheets-'));
    sheetsDir = mkdtempSync(join(tmpdir(), 'merx-e2e-sheets-in-'));
    exportsDir = join(home, '.local', 'share', 'com.merx.ecommerce-toolbox', 'workspace', 'assets', 'exports');
    app = await startApp({ home, env: { MERX_TEST_DIALOG_SAVE: exportsDir } });
    const info = await ok(app.page, 'get_app_storage_info', {});
    if (info.exportsDir !== exportsDir) {
      // The save dialog answers into the workspace's own exports folder, where cards and reports go.
      exportsDir = info.exportsDir;
      await app.stop({ keepHome: true });
      app = await startApp({ home, env: { MERX_TEST_DIALOG_SAVE: exportsDir } });
    }
    await ready(app.page);
    await openToolInline(app.page, 'roi-calculator', '[data-roi-tool]');
    await app.page.select('[data-roi-platform-select]', '京东');
    await app.page.waitForSelector('[data-roi-tool][data-roi-platform="京东"] [data-roi-panel="single"]');
  });

  after(async () => {
    await app?.stop({ keepHome: true });
    if (home) rmSync(home, { recursive: true, force: true });
    if (sheetsDir) rmSync(sheetsDir, { recursive: true, force: true });
  });

  it('keeps a typed calculation in the history without an export, once', async () => {
    const { page } = app;
    await typeInto(page, '[data-roi-panel="single"] [data-roi-product]', PRODUCT);
    await typeInto(page, single('price'), '199');
    await typeInto(page, single('cost'), '80');
    const typedAt = Date.now();
    const [record] = await waitForHistory(page, (item) => item.productName === PRODUCT);
    assert.ok(Date.now() - typedAt >= 1500, 'saved only after the pause');
    assert.equal(record.origin, 'auto');
    assert.equal(record.inputValues.price, 199);
    assert.equal(record.inputValues.cost, 80);
    assert.equal(record.cardExportName, undefined);
    await page.waitForSelector(`[data-roi-history-item="${record.id}"]`);
    assert.match(await text(page, `[data-roi-history-item="${record.id}"]`), /自动保存/);
    const runs = await ok(page, 'query_runtime_records', { options: { kind: 'toolRun', limit: 500 } });
    assert.ok(
      runs.some((run) => run.id === `toolrun_${record.id}`),
      'recorded as a tool run like the other records',
    );

    // The same values typed again: no second record, and the record is not rewritten.
    await typeInto(page, single('price'), '199');
    await sleep(3000);
    const again = await history(page, (item) => item.productName === PRODUCT);
    assert.equal(again.length, 1);
    assert.equal(again[0].updatedAt, record.updatedAt);

    // Another value of the same product updates that record rather than adding one.
    await typeInto(page, single('cost'), '90');
    await waitForHistory(page, (item) => item.id === record.id && item.inputValues.cost === 90);
    assert.equal((await history(page, (item) => item.productName === PRODUCT)).length, 1);

    // An invalid input is not kept.
    await typeInto(page, single('refundRate'), '150');
    await sleep(3000);
    const [kept] = await history(page, (item) => item.id === record.id);
    assert.equal(kept.inputValues.refundRate ?? 0, 0);
    await typeInto(page, single('refundRate'), '0');
  });

  it('compares two records with the difference marked', async () => {
    const { page } = app;
    const [first] = await history(page, (item) => item.productName === PRODUCT);
    await typeInto(page, '[data-roi-panel="single"] [data-roi-product]', OTHER_PRODUCT);
    await typeInto(page, single('cost'), '70');
    const [second] = await waitForHistory(
      page,
      (item) => item.productName === OTHER_PRODUCT && item.inputValues.cost === 70,
    );
    await page.waitForSelector(`[data-roi-history-item="${second.id}"]`);
    await page.click(`[data-roi-history-pick="${first.id}"]`);
    await page.click(`[data-roi-history-pick="${second.id}"]`);
    await page.waitForFunction(() => !document.querySelector('[data-roi-action="compare"]').disabled);
    await page.click('[data-roi-action="compare"]');
    await page.waitForSelector('[data-roi-dialog="history-compare"]');
    const marked = await page.$$eval('[data-roi-dialog="history-compare"] [data-roi-compare-diff]', (rows) =>
      rows.map((row) => row.getAttribute('data-roi-compare-line')),
    );
    assert.ok(marked.includes('facts:productName'), marked.join());
    assert.ok(marked.includes('inputs:cost'), marked.join());
    assert.ok(marked.includes('results:netProfit'), marked.join());
    assert.ok(!marked.includes('inputs:price'), 'an equal input is not marked');
    const cost = await text(page, '[data-roi-compare-line="inputs:cost"]');
    assert.equal(cost, '商品成本不同9070-20');
    await saveScreenshot(page, 'roi-history-compare');
    await page.click('[data-roi-dialog="history-compare"] header button');
    await page.waitForFunction(() => !document.querySelector('[data-roi-dialog="history-compare"]'));
  });

  it('refuses a sheet with an unreadable cell, imports the fixed sheet, and exports the same figures as CSV', async () => {
    const { page } = app;
    await page.click('[data-roi-mode-button="multi"]');
    await page.waitForSelector('[data-roi-panel="multi"]');
    const rowsBefore = await page.$$eval('[data-roi-sku-code]', (inputs) => inputs.map((input) => input.value));
    const header = 'SKU,规格名,售价,商品成本,物流履约成本（含包材）,交易服务费率 (%),库存';
    const badSheet = join(sheetsDir, 'skus-bad.csv');
    writeFileSync(badSheet, `${header}\nA-1,大杯,199,80,12,5,30\nA-2,小杯,abc,40,8,5,12\n`);
    const input = await page.$('[data-roi-sheet-file]');
    await input.uploadFile(badSheet);
    await page.waitForSelector('[data-roi-dialog="sheet-import"] [data-roi-sheet-problems]');
    assert.equal(await text(page, '[data-roi-sheet-problems]'), '第 3 行 · 售价：abc 不是有效数字');
    assert.match(await text(page, '[data-roi-sheet-ignored]'), /库存/);
    assert.equal(await page.$eval('[data-roi-action="sheet-import-confirm"]', (button) => button.disabled), true);
    await saveScreenshot(page, 'roi-sheet-import-refused');
    await page.evaluate(() =>
      [...document.querySelectorAll('[data-roi-dialog="sheet-import"] footer button')]
        .find((button) => button.textContent.trim() === '取消')
        .click(),
    );
    await page.waitForFunction(() => !document.querySelector('[data-roi-dialog="sheet-import"]'));
    assert.deepEqual(
      await page.$$eval('[data-roi-sku-code]', (inputs) => inputs.map((item) => item.value)),
      rowsBefore,
    );

    // The fixed sheet, picked again from the same field.
    const goodSheet = join(sheetsDir, 'skus.csv');
    writeFileSync(goodSheet, `\uFEFF${header}\r\nA-1,大杯,199,80,12,5,30\r\nA-2,小杯,99,40,8,5,12\r\n`);
    await input.uploadFile(goodSheet);
    await page.waitForSelector('[data-roi-dialog="sheet-import"] [data-roi-sheet-summary]');
    assert.match(await text(page, '[data-roi-sheet-summary]'), /共 2 行，0 个单元格无法识别/);
    await page.waitForFunction(() => !document.querySelector('[data-roi-action="sheet-import-confirm"]').disabled);
    await page.click('[data-roi-action="sheet-import-confirm"]');
    await page.waitForFunction(() => !document.querySelector('[data-roi-dialog="sheet-import"]'));
    await page.waitForFunction(
      () => document.querySelector('[data-roi-sku-count]')?.textContent === '2 个 SKU 正在对比',
    );
    assert.deepEqual(await page.$$eval('[data-roi-sku-code]', (inputs) => inputs.map((item) => item.value)), [
      'A-1',
      'A-2',
    ]);
    // 199 − 80 − 12 − 9.95 and 99 − 40 − 8 − 4.95.
    const nets = await page.$$eval('[data-roi-sku-net]', (cells) => cells.map((cell) => cell.textContent));
    assert.deepEqual(nets, ['97.05', '46.05']);

    await page.click('[data-roi-action="sheet-export-csv"]');
    await page.waitForFunction(
      () => document.querySelector('[data-roi-notice]')?.textContent.startsWith('SKU 表格已导出：'),
      {
        timeout: 20_000,
      },
    );
    const path = (await text(page, '[data-roi-notice]')).slice('SKU 表格已导出：'.length);
    assert.equal(path, join(exportsDir, `merx-roi-sku-${OTHER_PRODUCT}.csv`));
    assert.ok(existsSync(path));
    const bytes = readFileSync(path);
    assert.deepEqual([...bytes.subarray(0, 3)], [0xef, 0xbb, 0xbf], 'UTF-8 with a byte order mark');
    const exported = Papa.parse(bytes.toString('utf8').slice(1), { header: true, skipEmptyLines: true }).data;
    const imported = [
      { sku: 'A-1', title: '大杯', price: 199, cost: 80, shipping: 12, rate: 5 },
      { sku: 'A-2', title: '小杯', price: 99, cost: 40, shipping: 8, rate: 5 },
    ];
    assert.equal(exported.length, imported.length);
    imported.forEach((row, index) => {
      const line = exported[index];
      assert.equal(line.SKU, row.sku);
      assert.equal(line['SKU/规格名'], row.title);
      assert.equal(Number(line['商品售价 (元)']), row.price);
      assert.equal(Number(line['商品成本 (元)']), row.cost);
      assert.equal(Number(line['物流履约成本（含包材） (元)']), row.shipping);
      assert.equal(Number(line['交易服务费率 (%)']), row.rate);
      assert.equal(Number(line['净利润']).toFixed(2), nets[index]);
    });
    const [asset] = (await ok(page, 'query_runtime_records', { options: { kind: 'asset', limit: 100 } })).filter(
      (item) => item.filePath === path,
    );
    assert.ok(asset, 'the sheet is recorded in the gallery like the other exports');
    await page.waitForSelector(`[data-roi-sheet-saved="${path}"]`);
    await saveScreenshot(page, 'roi-sheet-exported');
  });
});
