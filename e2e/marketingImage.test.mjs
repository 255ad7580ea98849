// The marketing-image tool in the real main window and in its own tool window, against the loopback fake
// provider: the brief optimised and captioned by the text model, a picture generated into the gallery and
// the tasks, a retryable failure that moves to the backup provider, a provider-reported failure that does
// not, and the draft kept across a reload.
import assert from 'node:assert/strict';
import { existsSync, mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { startFakeProvider } from './fakeProvider.mjs';
import { attachToolWindowPage, saveScreenshot, startApp } from './harness.mjs';
import { clickButton, ok, openToolInline, ready, routeGatewaysToFake, setField } from './pageActions.mjs';

const TOOL = '[data-testid="marketing-image-tool"]';
const NOTICE = '[data-testid="tool-notice"]';

async function notice(page, expected, timeout = 60_000) {
  await page.waitForFunction((selector, text) => document.querySelector(selector)?.textContent === text, { timeout }, NOTICE, expected);
}

const openTool = (page) => openToolInline(page, 'text-to-image', TOOL);

const marketingAssets = async (page) => (await ok(page, 'query_runtime_records', { options: { kind: 'asset', limit: 100 } })).filter((asset) => asset.toolId === 'text-to-image');

describe('marketing image tool', () => {
  let app;
  let fake;
  const home = mkdtempSync(join(tmpdir(), 'merx-e2e-marketing-'));

  before(async () => {
    fake = await startFakeProvider();
    fake.addProvider('sk-main', {
      pollsUntilDone: 1,
      // The two text calls, told apart by their system message; the caption carries markup to be shown as text.
      chat: (body) =>
        body.messages[0].content.startsWith('你是 MERX 电商工具箱的营销生图配文助手。')
          ? JSON.stringify({ caption: '<b onmouseover="window.__pwned=1">通勤防晒</b> 轻薄不闷 #防晒衣' })
          : JSON.stringify({ prompt: '清晨海边通勤的防晒衣，侧逆光，干净留白' }),
    });
    fake.addProvider('sk-backup', { pollsUntilDone: 1 });
    app = await startApp({ home });
    const { page } = app;
    await ready(page);
    // Both gateways point at the fake; the mirror is the backup route.
    await routeGatewaysToFake(page, fake);
    await page.reload();
    await ready(page);
  });

  after(async () => {
    await app?.stop();
    await fake?.close();
  });

  it('optimises and captions the brief, then generates one picture into the gallery and the tasks', async () => {
    const { page } = app;
    await openTool(page);
    await setField(page, '[data-testid="marketing-brief"]', '商品：防晒衣\n轻薄透气，通勤骑行');
    await clickButton(page, TOOL, '智能优化');
    await notice(page, 'AI 已优化画面要求，可继续编辑或写入草稿。', 30_000);
    assert.equal(await page.$eval('[data-testid="marketing-optimized"]', (element) => element.textContent), '清晨海边通勤的防晒衣，侧逆光，干净留白');
    const optimise = fake.requestsFor('sk-main', '/chat/completions').at(-1).json;
    assert.equal(optimise.temperature, 0.25);
    assert.ok(optimise.messages[0].content.startsWith('你是 MERX 电商工具箱的营销生图智能优化器。'));
    assert.match(optimise.messages[0].content, /以下是 Agent 中心里当前营销生图 Agent 的补充约束。/);
    const document = JSON.parse(optimise.messages[1].content);
    assert.equal(document.task, '根据营销生图工具参数优化用户卖点与画面要求，只返回严格 JSON。');
    assert.equal(document.userBrief, '商品：防晒衣\n轻薄透气，通勤骑行');
    assert.equal(document.platform, '小红书');

    await clickButton(page, TOOL, '生成配文');
    await notice(page, 'AI 已生成平台发布配文，可直接复制使用。', 30_000);
    assert.equal(await page.$eval('[data-testid="marketing-caption"]', (element) => element.textContent), '<b onmouseover="window.__pwned=1">通勤防晒</b> 轻薄不闷 #防晒衣');
    assert.equal(fake.requestsFor('sk-main', '/chat/completions').at(-1).json.temperature, 0.45);

    await page.click('[data-testid="marketing-generate"]');
    await notice(page, '营销生图完成 1/1 张，结果已写入画廊。');
    await saveScreenshot(page, 'marketing-image-run');
    const created = fake.requestsFor('sk-main', '/images/generations').at(-1).json;
    assert.equal(created.size, '3:4');
    assert.match(created.prompt, /核心画面：清晨海边通勤的防晒衣，侧逆光，干净留白/);
    const assets = await marketingAssets(page);
    assert.equal(assets.length, 1);
    assert.ok(existsSync(assets[0].filePath), 'the picture is on disk');
    assert.equal(assets[0].title, '小红书营销图片-防晒衣-01');
    assert.equal(assets[0].prompt, undefined);
    assert.equal(assets[0].remoteUrl, undefined);
    const tasks = (await ok(page, 'query_runtime_records', { options: { kind: 'task', limit: 20 } })).filter((task) => task.toolId === 'text-to-image');
    assert.equal(tasks.length, 1);
    assert.equal(tasks[0].status, 'succeeded');
    assert.equal(tasks[0].inputSummary, '防晒衣 · 小红书营销图片 · 1 张');
    assert.equal(await page.$$eval('[data-testid="marketing-slot"][data-state="ready"] img', (images) => images.length), 1);

    await page.evaluate(() => document.querySelector('.nav-item[data-page="gallery"]').click());
    await page.waitForFunction(() => [...document.querySelectorAll('.gallery-card')].some((card) => card.textContent.includes('小红书营销图片-防晒衣-01')), { timeout: 15_000 });
    await page.evaluate(() => document.querySelector('.nav-item[data-page="tasks"]').click());
    await page.waitForFunction(() => [...document.querySelectorAll('.task-card')].some((card) => card.textContent.includes('营销生图')), { timeout: 15_000 });
    assert.equal(await page.evaluate(() => window.__pwned), undefined);
  });

  it('moves to the backup provider after a retryable failure', async () => {
    const { page } = app;
    await openTool(page);
    const backupBefore = fake.requestsFor('sk-backup', '/images/generations').length;
    fake.fail({ key: 'sk-main', path: '/images/generations' }, { status: 503, times: 1 });
    await setField(page, '[data-testid="marketing-brief"]', '商品：保温杯\n露营');
    await page.click('[data-testid="marketing-generate"]');
    await notice(page, '营销生图完成 1/1 张，结果已写入画廊。');
    assert.equal(fake.requestsFor('sk-backup', '/images/generations').length, backupBefore + 1);
    const assets = await marketingAssets(page);
    assert.ok(assets.some((asset) => asset.providerId === 'apimart-mirror' && asset.productName === '保温杯'), 'the picture came from the backup');
    const logs = await ok(page, 'query_runtime_records', { options: { kind: 'log', limit: 300 } });
    assert.ok(logs.some((entry) => entry.event === 'marketing_image.provider_failover_retry'));
  });

  it('does not move on when the provider itself fails the task', async () => {
    const { page } = app;
    await openTool(page);
    const backupBefore = fake.requestsFor('sk-backup', '/images/generations').length;
    fake.fail({ key: 'sk-main', path: /\/tasks\// }, { status: 200, body: { data: { status: 'failed', error: { message: '内容安全审核未通过' } } }, times: 1 });
    await setField(page, '[data-testid="marketing-brief"]', '商品：保温杯\n失败的一次');
    await page.click('[data-testid="marketing-generate"]');
    await notice(page, '营销生图失败，请查看系统日志。');
    assert.equal(fake.requestsFor('sk-backup', '/images/generations').length, backupBefore);
    assert.match(await page.$eval('[data-testid="marketing-slot"][data-state="failed"]', (slot) => slot.textContent), /内容安全审核未通过/);
    const tasks = (await ok(page, 'query_runtime_records', { options: { kind: 'task', limit: 20 } })).filter((task) => task.toolId === 'text-to-image');
    assert.ok(tasks.some((task) => task.status === 'failed' && task.inputSummary.startsWith('保温杯')));
  });

  it('switches platform defaults and keeps the draft across a reload', async () => {
    const { page } = app;
    await openTool(page);
    await setField(page, '[data-testid="marketing-platform"]', 'douyin');
    await notice(page, '已切换到抖音，语言和比例已同步。', 10_000);
    assert.equal(await page.$eval('[data-testid="marketing-ratio"]', (select) => select.value), '9:16');
    await setField(page, '[data-testid="marketing-count"]', '3');
    await page.waitForFunction(() => document.querySelectorAll('[data-testid="marketing-slot"]').length === 3, { timeout: 10_000 });
    await page.reload();
    await ready(page);
    await openTool(page);
    assert.equal(await page.$eval('[data-testid="marketing-platform"]', (select) => select.value), 'douyin');
    assert.equal(await page.$eval('[data-testid="marketing-ratio"]', (select) => select.value), '9:16');
    assert.equal(await page.$eval('[data-testid="marketing-count"]', (input) => input.value), '3');
    assert.equal(await page.$eval('[data-testid="marketing-brief"]', (area) => area.value), '商品：保温杯\n失败的一次');
  });

  it('opens in its own tool window', async () => {
    const { page, browser } = app;
    await ok(page, 'open_tool_window', { toolId: 'text-to-image', title: '营销生图' });
    const toolPage = await attachToolWindowPage(browser, 'text-to-image');
    await toolPage.waitForSelector(TOOL, { timeout: 30_000 });
    assert.equal(await toolPage.$eval('[data-testid="marketing-brief"]', (area) => area.value), '商品：保温杯\n失败的一次');
    await saveScreenshot(toolPage, 'marketing-image-window');
  });
});
