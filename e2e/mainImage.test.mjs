// The image-set tool in the real main window against the loopback fake provider: a photo taken from the
// gallery, a twelve-picture run with one retryable failure that moves to the backup provider and one the
// provider reports, pictures saved into the workspace and the gallery, the run on the tasks page, and the
// draft kept across a reload.
import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, writeFileSync, existsSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { startFakeProvider, TINY_PNG } from './fakeProvider.mjs';
import { saveScreenshot, startApp } from './harness.mjs';
import { clickButton, ok, openToolInline, ready, routeGatewaysToFake, setField } from './pageActions.mjs';

const TOOL = '[data-testid="main-image-tool"]';

const openTool = (page) => openToolInline(page, 'main-image', TOOL);

describe('image-set tool', () => {
  let app;
  let fake;
  const home = mkdtempSync(join(tmpdir(), 'merx-e2e-image-'));

  before(async () => {
    fake = await startFakeProvider();
    fake.addProvider('sk-main', {
      pollsUntilDone: 1,
      // The planning call: a plan whose text carries markup, and one rewritten detail recipe.
      chat: () =>
        JSON.stringify({
          strategyPlan: '<img src=x onerror="window.__pwned=1">主图抓点击，详情讲保温',
          imageRecipes: [{ outputType: 'detail', index: 0, recipeId: 'detail-scene-open', title: '露营开场', scene: '露营地折叠桌', visualTask: '清晨露营桌上的保温杯，侧光' }],
        }),
    });
    fake.addProvider('sk-backup', { pollsUntilDone: 1 });
    app = await startApp({ home });
    const { page } = app;
    await ready(page);
    // Both gateways point at the fake; the mirror is the backup route.
    await routeGatewaysToFake(page, fake);

    // A product photo already in the gallery, written where the application keeps its pictures.
    const generated = join(app.appDataDir, 'assets', 'generated');
    mkdirSync(generated, { recursive: true });
    const photo = join(generated, 'thermos.png');
    writeFileSync(photo, TINY_PNG);
    await ok(page, 'upsert_runtime_record', {
      kind: 'asset',
      payload: { id: 'asset_e2e_photo', type: 'image', title: '保温杯实拍', filePath: photo, source: 'imported', assetRole: 'final', reusable: true, createdAt: new Date().toISOString() },
    });
    await page.reload();
    await ready(page);
  });

  after(async () => {
    await app?.stop();
    await fake?.close();
  });

  it('runs twelve pictures: one fails over to the backup provider, one fails, eleven reach the gallery', async () => {
    const { page } = app;
    await openTool(page);
    await clickButton(page, TOOL, '从画廊');
    await page.waitForSelector('.gallery-picker [data-asset-id="asset_e2e_photo"] button', { timeout: 15_000 });
    await page.click('.gallery-picker [data-asset-id="asset_e2e_photo"] button');
    await clickButton(page, '.gallery-picker', '导入 1 张');
    await page.waitForFunction(() => document.querySelector('[data-testid="tool-notice"]')?.textContent === '已从画廊导入 1 张商品主体图。', { timeout: 10_000 });

    await setField(page, '[data-testid="product-name"]', '保温杯');
    await setField(page, `${TOOL} .config-table tbody tr:nth-child(1) input`, '6');
    await setField(page, `${TOOL} .config-table tbody tr:nth-child(2) input`, '6');
    await page.waitForFunction(() => document.querySelectorAll('[data-testid="slot-card"]').length === 12, { timeout: 10_000 });

    fake.fail({ key: 'sk-main', path: '/images/generations' }, { status: 503, times: 1 });
    fake.fail({ key: 'sk-main', path: /^\/tasks\// }, { status: 200, body: { data: { status: 'failed', error: { message: '内容安全审核未通过' } } }, times: 1 });
    await page.evaluate(() => {
      window.__notices = [];
      new MutationObserver(() => {
        const text = document.querySelector('[data-testid="tool-notice"]')?.textContent;
        if (text && window.__notices.at(-1) !== text) window.__notices.push(text);
      }).observe(document.querySelector('[data-testid="main-image-tool"]'), { subtree: true, childList: true, characterData: true });
    });
    // Long main-thread tasks while pictures arrive, for the report (not asserted: speed is benchmarked).
    await page.evaluate(() => {
      window.__longest = 0;
      new PerformanceObserver((list) => {
        for (const entry of list.getEntries()) window.__longest = Math.max(window.__longest, entry.duration);
      }).observe({ entryTypes: ['longtask'] });
    });
    const started = Date.now();
    // The button is enabled once the photo, the name and the counts have reached the view's state.
    await page.waitForSelector('[data-testid="run-all"]:not([disabled])', { timeout: 15_000 });
    await page.click('[data-testid="run-all"]');
    await page.waitForFunction(() => document.querySelector('[data-testid="tool-notice"]')?.textContent?.startsWith('本次完成'), { timeout: 90_000 }).catch(async (error) => {
      const cards = await page.$$eval('[data-testid="slot-card"]', (all) => all.map((card) => `${card.getAttribute('data-status')}: ${card.textContent}`));
      throw new Error(`${error.message}; pictures: ${cards.join(' | ')}; requests: ${fake.requests.map((r) => `${r.key} ${r.method} ${r.path}`).join(', ')}`);
    });
    const elapsed = Date.now() - started;
    await saveScreenshot(page, 'main-image-run');

    const failedCards = await page.$$eval('[data-testid="slot-card"][data-status="failed"]', (cards) => cards.map((card) => card.textContent));
    assert.equal(
      await page.$eval('[data-testid="tool-notice"]', (element) => element.textContent),
      '本次完成 11/12 张，成功图片已写入画廊。',
      `failed pictures: ${failedCards.join(' | ')}`,
    );
    const statuses = await page.$$eval('[data-testid="slot-card"]', (cards) => cards.map((card) => card.getAttribute('data-status')));
    assert.deepEqual(statuses.filter((status) => status === 'succeeded').length, 11);
    assert.deepEqual(statuses.filter((status) => status === 'failed').length, 1);
    assert.match(await page.$eval('[data-testid="slot-card"][data-status="failed"]', (card) => card.textContent), /内容安全审核未通过/);
    const notices = await page.evaluate(() => window.__notices);
    assert.ok(notices.includes('APIMart 调用失败，准备尝试备用 Provider。'), `failover notice shown: ${notices.join(' | ')}`);
    assert.equal(fake.requestsFor('sk-backup', '/images/generations').length, 1);
    assert.equal(await page.$eval('[data-testid="run-status"]', (element) => element.textContent.startsWith('本次有 1 张失败')), true);

    const assets = (await ok(page, 'query_runtime_records', { options: { kind: 'asset', limit: 100 } })).filter((asset) => asset.toolId === 'main-image');
    assert.equal(assets.length, 11);
    assert.ok(assets.every((asset) => existsSync(asset.filePath)), 'every recorded picture is on disk');
    assert.ok(assets.some((asset) => asset.providerId === 'apimart-mirror'), 'the failed-over picture came from the backup');
    const tasks = (await ok(page, 'query_runtime_records', { options: { kind: 'task', limit: 20 } })).filter((task) => task.toolId === 'main-image');
    assert.equal(tasks.length, 1);
    assert.equal(tasks[0].status, 'succeeded');
    assert.equal(tasks[0].outputAssetIds.length, 11);
    const longest = await page.evaluate(() => window.__longest);
    console.log(`12-picture run in the real window (default 5 s polling, fake answers at the second poll): ${elapsed} ms; longest main-thread task ${longest > 0 ? `${Math.round(longest)} ms` : 'none over 50 ms'}`);

    await page.evaluate(() => document.querySelector('.nav-item[data-page="tasks"]').click());
    await page.waitForFunction(() => [...document.querySelectorAll('.task-card')].some((card) => card.textContent.includes('电商套图生成')), { timeout: 15_000 });
    await page.evaluate(() => document.querySelector('.nav-item[data-page="gallery"]').click());
    await page.waitForFunction(() => document.querySelectorAll('.gallery-card').length >= 11, { timeout: 15_000 });
    await saveScreenshot(page, 'main-image-gallery');
  });

  it('runs one kind again and cancels one of its pictures, leaving the others', async () => {
    const { page } = app;
    await openTool(page);
    await page.waitForFunction(() => document.querySelectorAll('[data-testid="slot-card"]').length === 12, { timeout: 10_000 });
    await page.waitForSelector('[data-testid="main-image-tool"] .config-table tbody tr:nth-child(2) button:not([disabled])', { timeout: 15_000 });
    await page.evaluate(() => document.querySelector('[data-testid="main-image-tool"] .config-table tbody tr:nth-child(2) button').click());
    await page.waitForFunction(
      () => [...document.querySelectorAll('[data-testid="slot-card"][data-status="polling"]')].some((card) => card.textContent.includes('详情 2') && [...card.querySelectorAll('button')].some((button) => button.textContent === '取消')),
      { timeout: 30_000 },
    );
    await page.evaluate(() => {
      const card = [...document.querySelectorAll('[data-testid="slot-card"]')].find((item) => item.textContent.includes('详情 2'));
      [...card.querySelectorAll('button')].find((button) => button.textContent === '取消').click();
    });
    await page.waitForFunction(() => document.querySelector('[data-testid="tool-notice"]')?.textContent?.startsWith('本次完成'), { timeout: 60_000 });
    assert.equal(await page.$eval('[data-testid="tool-notice"]', (element) => element.textContent), '本次完成 5/6 张，成功图片已写入画廊。');
    const cancelled = await page.evaluate(() => [...document.querySelectorAll('[data-testid="slot-card"]')].find((card) => card.textContent.includes('详情 2')).textContent);
    assert.match(cancelled, /图片任务已取消。/);
    // The view was opened afresh, so its main slots wait; running the details alone leaves them waiting.
    const mainIdle = await page.$$eval('[data-testid="slot-card"][data-status="idle"]', (cards) => cards.filter((card) => card.textContent.startsWith('主图')).length);
    assert.equal(mainIdle, 6, 'running one kind leaves the other kind alone');
  });

  it('keeps the draft across a reload', async () => {
    const { page } = app;
    await page.reload();
    await ready(page);
    await openTool(page);
    assert.equal(await page.$eval('[data-testid="product-name"]', (input) => input.value), '保温杯');
    assert.equal(await page.$$eval(`${TOOL} .photo-tile img`, (images) => images.length), 1);
    assert.equal(await page.$eval(`${TOOL} .config-table tbody tr:nth-child(1) input`, (input) => input.value), '6');
  });

  it('plans the set with the text model and shows its plan as text', async () => {
    const { page } = app;
    await openTool(page);
    await clickButton(page, TOOL, '查看策略');
    await clickButton(page, '.strategy-dialog', '智能优化策略');
    await page.waitForFunction(() => document.querySelector('[data-testid="tool-notice"]')?.textContent === 'AI 模型策略已生成，可检查每张图的 recipe 后生成图片。', { timeout: 30_000 });
    const chat = fake.requestsFor('sk-main', '/chat/completions').at(-1);
    assert.equal(chat.json.temperature, 0.25);
    // The system message is the tool's planning brief with the bound agent's preferences folded in.
    const system = chat.json.messages[0];
    assert.equal(system.role, 'system');
    assert.ok(system.content.startsWith('你是资深电商视觉投放与商品套图生成顾问。'), system.content.slice(0, 80));
    assert.match(system.content, /以下 Agent 信息只作为智能优化阶段的轻量偏好参考：\nAgent 名称：/);
    assert.ok(JSON.parse(chat.json.messages.at(-1).content).imageRecipeSlots.length > 0);
    const titles = await page.$$eval('.strategy-dialog input[aria-label="Recipe 标题"]', (inputs) => inputs.map((input) => input.value));
    assert.ok(titles.includes('露营开场'), titles.join(','));
    assert.match(await page.$eval('.strategy-dialog', (element) => element.textContent), /<img src=x onerror=/);
    assert.equal(await page.evaluate(() => window.__pwned), undefined);
    await saveScreenshot(page, 'main-image-strategy');
  });
});
