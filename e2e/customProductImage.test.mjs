// The custom-product tool in the real main window and in its own tool window, against the loopback fake
// provider: the print flow's white-background preview and 4K upscale into the gallery and the tasks, a
// retryable failure that moves to the backup provider, a provider-reported failure that does not, and the
// draft kept across a reload.
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { startFakeProvider, TINY_PNG } from './fakeProvider.mjs';
import { attachToolWindowPage, saveScreenshot, startApp } from './harness.mjs';
import { clickButton, ok, openToolInline, ready, routeGatewaysToFake, setField } from './pageActions.mjs';

const TOOL = '[data-testid="custom-product-tool"]';
const NOTICE = '[data-testid="tool-notice"]';

async function notice(page, expected, timeout = 60_000) {
  await page.waitForFunction((selector, text) => document.querySelector(selector)?.textContent === text, { timeout }, NOTICE, expected);
}

const openTool = (page) => openToolInline(page, 'custom-product-image', TOOL);

const customAssets = async (page) => (await ok(page, 'query_runtime_records', { options: { kind: 'asset', limit: 100 } })).filter((asset) => asset.toolId === 'custom-product-image');

describe('custom product image tool', () => {
  let app;
  let fake;
  const home = mkdtempSync(join(tmpdir(), 'merx-e2e-custom-'));

  before(async () => {
    fake = await startFakeProvider();
    fake.addProvider('sk-main', { pollsUntilDone: 1 });
    fake.addProvider('sk-backup', { pollsUntilDone: 1 });
    app = await startApp({ home });
    const { page } = app;
    await ready(page);
    // Both gateways point at the fake; the mirror is the backup route.
    await routeGatewaysToFake(page, fake);
    const generated = join(app.appDataDir, 'assets', 'generated');
    mkdirSync(generated, { recursive: true });
    const file = join(generated, 'standee.png');
    writeFileSync(file, TINY_PNG);
    await ok(page, 'upsert_runtime_record', { kind: 'asset', payload: { id: 'asset_e2e_standee', type: 'image', title: '立牌实拍', filePath: file, source: 'imported', assetRole: 'final', reusable: true, createdAt: new Date().toISOString() } });
    await page.reload();
    await ready(page);
  });

  after(async () => {
    await app?.stop();
    await fake?.close();
  });

  it('makes the white-background preview and its 4K upscale into the gallery and the tasks', async () => {
    const { page } = app;
    await openTool(page);
    await clickButton(page, `${TOOL} [data-kind="print-product"]`, '从画廊');
    await page.waitForSelector('.gallery-picker [data-asset-id="asset_e2e_standee"] button', { timeout: 15_000 });
    await page.click('.gallery-picker [data-asset-id="asset_e2e_standee"] button');
    await clickButton(page, '.gallery-picker', '导入 1 张');
    await notice(page, '已从画廊导入产品图片。', 10_000);
    await setField(page, '[data-testid="print-name"]', '亚克力立牌');
    await page.click('[data-testid="print-preview-run"]');
    await notice(page, '白底预览已生成，结果已写入画廊。');
    const preview = fake.requestsFor('sk-main', '/images/generations').at(-1).json;
    assert.match(preview.prompt, /^任务模式：print_preview。产品名称：亚克力立牌。/);
    assert.equal(preview.size, '1:1');

    await page.click('[data-testid="print-4k-run"]');
    await notice(page, '4K 高清图已生成，结果已写入画廊。');
    await saveScreenshot(page, 'custom-product-print');
    const upscale = fake.requestsFor('sk-main', '/images/generations').at(-1).json;
    assert.equal(upscale.resolution, '4K');
    assert.ok(upscale.image_urls.length === 1 && upscale.image_urls[0].startsWith('http'), 'the preview is handed on by its web address');
    const assets = await customAssets(page);
    assert.deepEqual(assets.map((asset) => asset.title).sort(), ['亚克力立牌-4K 高清图', '亚克力立牌-白底正视图预览']);
    assert.ok(assets.every((asset) => existsSync(asset.filePath)));
    const tasks = (await ok(page, 'query_runtime_records', { options: { kind: 'task', limit: 20 } })).filter((task) => task.toolId === 'custom-product-image');
    assert.deepEqual(tasks.map((task) => task.inputSummary).sort(), ['亚克力立牌 · 4K 高清', '亚克力立牌 · 白底预览']);
    assert.ok(tasks.every((task) => task.status === 'succeeded'));
    assert.ok(tasks.some((task) => task.resolution === '4k'));
  });

  it('moves to the backup provider after a retryable failure', async () => {
    const { page } = app;
    await openTool(page);
    const before = fake.requestsFor('sk-backup', '/images/generations').length;
    fake.fail({ key: 'sk-main', path: '/images/generations' }, { status: 503, times: 1 });
    await page.click('[data-testid="print-preview-run"]');
    await notice(page, '白底预览已生成，结果已写入画廊。');
    assert.equal(fake.requestsFor('sk-backup', '/images/generations').length, before + 1);
    assert.ok((await customAssets(page)).some((asset) => asset.providerId === 'apimart-mirror'));
  });

  it('keeps a provider-reported failure without moving on', async () => {
    const { page } = app;
    await openTool(page);
    const before = fake.requestsFor('sk-backup', '/images/generations').length;
    fake.fail({ key: 'sk-main', path: /\/tasks\// }, { status: 200, body: { data: { status: 'failed', error: { message: '主体无法识别' } } }, times: 1 });
    await page.click('[data-testid="print-preview-run"]');
    await notice(page, '主体无法识别');
    assert.equal(fake.requestsFor('sk-backup', '/images/generations').length, before);
    assert.equal(await page.$eval('[data-testid="custom-slot"][data-slot-title="白底正视图预览"]', (slot) => slot.getAttribute('data-state')), 'failed');
  });

  it('keeps the draft across a reload and opens in its own tool window', async () => {
    const { page, browser } = app;
    await page.reload();
    await ready(page);
    await openTool(page);
    assert.equal(await page.$eval('[data-testid="print-name"]', (input) => input.value), '亚克力立牌');
    assert.equal(await page.$eval('[data-testid="custom-slot"][data-slot-title="4K 高清图"]', (slot) => slot.getAttribute('data-state')), 'empty');
    await ok(page, 'open_tool_window', { toolId: 'custom-product-image', title: '定制类产品生图' });
    const toolPage = await attachToolWindowPage(browser, 'custom-product-image');
    await toolPage.waitForSelector(TOOL, { timeout: 30_000 });
    assert.equal(await toolPage.$eval('[data-testid="print-name"]', (input) => input.value), '亚克力立牌');
  });
});
