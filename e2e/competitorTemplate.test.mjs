// The competitor-template tool in the real main window and in its own tool window, against the loopback
// fake provider: a row built from two gallery pictures generated into the gallery and the tasks, a
// retryable failure that moves to the backup provider, a provider-reported failure that does not, and the
// rows kept across a reload.
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { startFakeProvider, TINY_PNG } from './fakeProvider.mjs';
import { attachToolWindowPage, saveScreenshot, startApp } from './harness.mjs';
import { clickButton, ok, openToolInline, ready, routeGatewaysToFake } from './pageActions.mjs';

const TOOL = '[data-testid="competitor-template-tool"]';
const NOTICE = '[data-testid="tool-notice"]';

async function notice(page, expected, timeout = 60_000) {
  await page.waitForFunction((selector, text) => document.querySelector(selector)?.textContent === text, { timeout }, NOTICE, expected);
}

const openTool = (page) => openToolInline(page, 'competitor-template', TOOL);

async function pickFromGallery(page, label, assetId) {
  await clickButton(page, TOOL, label);
  await page.waitForSelector(`.gallery-picker [data-asset-id="${assetId}"] button`, { timeout: 15_000 });
  await page.click(`.gallery-picker [data-asset-id="${assetId}"] button`);
  await clickButton(page, '.gallery-picker', '导入 1 张');
}

const templateAssets = async (page) => (await ok(page, 'query_runtime_records', { options: { kind: 'asset', limit: 100 } })).filter((asset) => asset.toolId === 'competitor-template');

describe('competitor template tool', () => {
  let app;
  let fake;
  const home = mkdtempSync(join(tmpdir(), 'merx-e2e-template-'));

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
    for (const [id, title] of [['asset_e2e_product', '自家上衣'], ['asset_e2e_competitor', '竞品模特图']]) {
      const file = join(generated, `${id}.png`);
      writeFileSync(file, TINY_PNG);
      await ok(page, 'upsert_runtime_record', { kind: 'asset', payload: { id, type: 'image', title, filePath: file, source: 'imported', assetRole: 'final', reusable: true, createdAt: new Date().toISOString() } });
    }
    await page.reload();
    await ready(page);
  });

  after(async () => {
    await app?.stop();
    await fake?.close();
  });

  it('generates a row from two gallery pictures into the gallery and the tasks', async () => {
    const { page } = app;
    await openTool(page);
    await pickFromGallery(page, '从画廊选择图一素材', 'asset_e2e_product');
    await notice(page, '已从画廊导入图一素材。', 10_000);
    await pickFromGallery(page, '从画廊选择图二竞品图', 'asset_e2e_competitor');
    await notice(page, '已从画廊导入图二竞品图。', 10_000);
    await page.click('[data-testid="template-generate-row"]');
    await notice(page, '第 1 行已生成，结果已写入画廊和任务记录。');
    await saveScreenshot(page, 'competitor-template-run');
    const created = fake.requestsFor('sk-main', '/images/generations').at(-1).json;
    assert.equal(created.image_urls.length, 2);
    assert.equal(created.size, '1:1');
    assert.match(created.prompt, /参考图角色策略：通用图一主体套入图二模板（source_subject_to_template_scene）/);
    const assets = await templateAssets(page);
    assert.equal(assets.length, 1);
    assert.equal(assets[0].title, '竞品图套版-01');
    assert.ok(existsSync(assets[0].filePath), 'the picture is on disk');
    const tasks = (await ok(page, 'query_runtime_records', { options: { kind: 'task', limit: 20 } })).filter((task) => task.toolId === 'competitor-template');
    assert.equal(tasks.length, 1);
    assert.equal(tasks[0].status, 'succeeded');
    assert.equal(tasks[0].inputSummary, '第 1 行 · 竞品图套版 Agent · 1 张');
    await page.evaluate(() => document.querySelector('.nav-item[data-page="gallery"]').click());
    await page.waitForFunction(() => [...document.querySelectorAll('.gallery-card')].some((card) => card.textContent.includes('竞品图套版-01')), { timeout: 15_000 });
  });

  it('moves a row to the backup provider after a retryable failure', async () => {
    const { page } = app;
    await openTool(page);
    const before = fake.requestsFor('sk-backup', '/images/generations').length;
    fake.fail({ key: 'sk-main', path: '/images/generations' }, { status: 503, times: 1 });
    await clickButton(page, TOOL, '重新生成');
    await notice(page, '第 1 行已生成，结果已写入画廊和任务记录。');
    assert.equal(fake.requestsFor('sk-backup', '/images/generations').length, before + 1);
    assert.ok((await templateAssets(page)).some((asset) => asset.providerId === 'apimart-mirror'));
  });

  it('keeps a provider-reported failure on the row without moving on', async () => {
    const { page } = app;
    await openTool(page);
    const before = fake.requestsFor('sk-backup', '/images/generations').length;
    fake.fail({ key: 'sk-main', path: /\/tasks\// }, { status: 200, body: { data: { status: 'failed', error: { message: '参考图不清晰' } } }, times: 1 });
    await clickButton(page, TOOL, '重新生成');
    await notice(page, '参考图不清晰');
    assert.equal(fake.requestsFor('sk-backup', '/images/generations').length, before);
    assert.equal(await page.$eval('[data-testid="template-row"]', (row) => row.getAttribute('data-state')), 'failed');
  });

  it('keeps the rows across a reload and opens in its own tool window', async () => {
    const { page, browser } = app;
    await openTool(page);
    await clickButton(page, TOOL, '新增一行');
    await page.waitForFunction(() => document.querySelectorAll('[data-testid="template-row"]').length === 2, { timeout: 10_000 });
    await page.reload();
    await ready(page);
    await openTool(page);
    assert.equal(await page.$$eval('[data-testid="template-row"]', (rows) => rows.length), 2);
    assert.equal(await page.$$eval(`${TOOL} .ref-thumb img`, (images) => images.length), 2);
    await ok(page, 'open_tool_window', { toolId: 'competitor-template', title: '竞品图套版' });
    const toolPage = await attachToolWindowPage(browser, 'competitor-template');
    await toolPage.waitForSelector(TOOL, { timeout: 30_000 });
    assert.equal(await toolPage.$$eval('[data-testid="template-row"]', (rows) => rows.length), 2);
  });
});
