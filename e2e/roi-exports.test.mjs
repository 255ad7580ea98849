// The ROI calculator's exports of the figures alone, in the real window with no provider key: a typed product
// exported as a diagnosis card and a full report into the exports folder, the summary copied, an invalid input
// refusing them; and the marketplace and draft the calculator was last used on, back after a restart.
import assert from 'node:assert/strict';
import { existsSync, mkdtempSync, readFileSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { saveScreenshot, startApp } from './harness.mjs';
import { ok, openToolInline, ready, text, typeInto, waitForLocalStorageOnDisk, waitText } from './pageActions.mjs';

const PRODUCT = 'E2E 导出杯';
const single = (key) => `[data-roi-panel="single"] [data-roi-field="${key}"] input`;
const figure = (name) => `[data-roi-panel="single"] [data-roi-figure="${name}"]`;

describe('ROI exports without an analysis, and the last marketplace after a restart', () => {
  let app;
  let home;
  let exportsDir;

  const start = async () => {
    app = await startApp({ home, env: { MERX_TEST_DIALOG_SAVE: exportsDir } });
    await ready(app.page);
    await openToolInline(app.page, 'roi-calculator', '[data-roi-tool]');
  };

  before(async () => {
    home = mkdtempSync(join(tmpdir(), 'merx-e2e-roi-exports-'));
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
  });

  after(async () => {
    await app?.stop({ keepHome: true });
    if (home) rmSync(home, { recursive: true, force: true });
  });

  it('exports the card and the report of the typed figures and copies the summary with no provider key', async () => {
    const { page } = app;
    await page.select('[data-roi-platform-select]', '京东');
    await page.waitForSelector('[data-roi-tool][data-roi-platform="京东"] [data-roi-panel="single"]');
    await typeInto(page, '[data-roi-product]', PRODUCT);
    await typeInto(page, single('price'), '100');
    await typeInto(page, single('cost'), '40');
    await typeInto(page, single('shipping'), '10');
    // 100 - 40 - 10 with every rate at 0
    await waitText(page, figure('netProfit'), '50');
    assert.match(await text(page, '[data-roi-ai-status]'), /API Key 未就绪/);

    await page.click('[data-roi-action="card"]');
    await waitText(page, '[data-roi-notice]', '诊断卡片已保存', 20_000);
    await page.click('[data-roi-action="report"]');
    await waitText(page, '[data-roi-notice]', '完整报告已导出', 20_000);
    const card = join(exportsDir, `merx-roi-card-${PRODUCT}.png`);
    const report = join(exportsDir, `merx-roi-report-${PRODUCT}.html`);
    assert.ok(existsSync(card), `card in ${readdirSync(exportsDir)}`);
    assert.deepEqual([...readFileSync(card).subarray(0, 4)], [0x89, 0x50, 0x4e, 0x47]);
    const html = readFileSync(report, 'utf8');
    assert.ok(html.includes(`${PRODUCT} ROI 完整分析`));
    assert.ok(html.includes('<span>净利润</span><b>50</b>'), 'the report holds the net profit');
    assert.ok(html.includes('<span>利润率</span><b>50.0%</b>'), 'the report holds the margin');
    assert.ok(html.includes('费用拆解'));
    assert.ok(!html.includes('AI 完整分析原文'), 'no analysis section without an analysis');

    await page.click('[data-roi-action="copy"]');
    await waitText(page, '[data-roi-notice]', '摘要已复制');

    // An invalid input refuses the exports and says why.
    // Typed over the selected text: an emptied field shows 0, and "0-5" would not read as a number.
    await page.click(single('price'), { count: 3 });
    await page.type(single('price'), '-5');
    await page.waitForFunction(() => document.querySelector('[data-roi-action="card"]').disabled);
    assert.match(await page.$eval('[data-roi-action="report"]', (button) => button.title), /无效字段/);
    // An amount beyond the limits is refused beside the field.
    await typeInto(page, single('cost'), '1e999');
    await waitText(page, '[data-roi-field-message="cost"]', '金额超出可计算范围（最大 100,000,000）');
    await saveScreenshot(page, 'roi-exports-without-analysis');
  });

  it('opens on the marketplace last used with its draft after a restart', async () => {
    const { page } = app;
    await typeInto(page, single('price'), '321');
    await waitForLocalStorageOnDisk(app, '321');
    await app.stop({ keepHome: true });
    await start();
    await app.page.waitForSelector('[data-roi-tool][data-roi-platform="京东"] [data-roi-panel="single"]');
    assert.equal(await app.page.$eval(single('price'), (input) => input.value), '321');
    assert.equal(await app.page.$eval('[data-roi-platform-select]', (select) => select.value), '京东');
  });
});
