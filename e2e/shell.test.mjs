// The main window: its frame and navigation, the tasks page over the runtime database, shell state that
// survives a restart, and sync events leaving the main window.
import assert from 'node:assert/strict';
import { rmSync } from 'node:fs';
import { after, describe, it } from 'node:test';
import { invoke, saveScreenshot, startApp } from './harness.mjs';

const NAVIGATION = [
  ['首页', '首页'],
  ['电商工具箱', '电商工具箱'],
  ['任务记录', '任务记录'],
  ['画廊', '画廊'],
  ['系统日志', '系统日志'],
  ['系统设置', '系统设置'],
];

async function ready(page) {
  await page.waitForSelector('[data-runtime-ready="true"]', { timeout: 30_000 });
}

async function navigate(page, label) {
  await page.evaluate((text) => {
    const button = [...document.querySelectorAll('.nav-item')].find((item) => item.querySelector('.nav-label')?.textContent === text);
    button.click();
  }, label);
  await page.waitForFunction((text) => document.querySelector('.app-header h1')?.textContent === text, { timeout: 5_000 }, label);
}

const text = (page, selector) => page.$eval(selector, (element) => element.textContent);

function task(index) {
  const minute = String(index % 60).padStart(2, '0');
  const hour = String(Math.floor(index / 60)).padStart(2, '0');
  return {
    id: `task_e2e_${String(index).padStart(3, '0')}`,
    toolId: 'main-image',
    toolName: '电商套图生成',
    platformId: 'amazon',
    providerId: 'apimart',
    status: index % 10 === 0 ? 'failed' : 'succeeded',
    progress: 100,
    createdAt: `2025-03-01T${hour}:${minute}:00.000Z`,
    updatedAt: `2025-03-01T${hour}:${minute}:00.000Z`,
    inputSummary: `防晒衣 第 ${index} 组`,
    outputAssetIds: [],
    errorSummary: index % 10 === 0 ? 'provider_timeout: 任务超时' : undefined,
    durationMs: 61_000,
  };
}

describe('main window shell', () => {
  let app;
  let home;

  after(async () => {
    await app?.stop({ keepHome: true });
    if (home) rmSync(home, { recursive: true, force: true });
  });

  it('renders the frame with the six pages and becomes ready', async () => {
    app = await startApp();
    home = app.home;
    await ready(app.page);
    const labels = await app.page.$$eval('.nav-item .nav-label', (items) => items.map((item) => item.textContent));
    assert.deepEqual(labels, NAVIGATION.map(([label]) => label));
    assert.equal(await text(app.page, '.app-header h1'), '首页');
    assert.equal(await text(app.page, '.runtime-badge'), 'RELEASE');
    assert.equal(await text(app.page, '.key-status'), '未配置 Key');
    assert.equal(await text(app.page, '.brand-text strong'), 'MERX v1.0.4');
    await saveScreenshot(app.page, 'shell-frame');
  });

  it('navigates between the pages', async () => {
    for (const [label, title] of [...NAVIGATION].reverse()) {
      await navigate(app.page, label);
      assert.equal(await text(app.page, '.app-header h1'), title);
      assert.equal(await app.page.$eval('.nav-item.active .nav-label', (item) => item.textContent), label);
    }
    assert.equal(await app.page.$eval('.app-shell', (shell) => shell.classList.contains('sidebar-collapsed')), true);
  });

  it('sends a sync event from the main window to a second listener', async () => {
    await navigate(app.page, '任务记录');
    await app.page.evaluate(() => {
      window.__syncReceived = [];
      return window.merxHost.listen('runtime-logs-created', (payload) => window.__syncReceived.push(payload));
    });
    await app.page.evaluate(() => [...document.querySelectorAll('button')].find((button) => button.textContent === '检测缺失').click());
    await app.page.waitForFunction(
      () => window.__syncReceived.some((payload) => payload.origin === 'main' && payload.record.some((entry) => entry.event === 'task.file_integrity_scanned')),
      { timeout: 10_000 },
    );
    const stored = await invoke(app.page, 'count_runtime_records', { options: { kind: 'log', query: 'task.file_integrity_scanned' } });
    assert.equal(stored.ok, true);
    assert.ok(stored.value >= 1, JSON.stringify(stored));
  });

  it('keeps preferences and key presence received from another window after a restart', async () => {
    await app.page.evaluate(async () => {
      await window.merxHost.emit('runtime-preferences-updated', { defaultProviderId: 'openai', logRetentionDays: 30 });
      await window.merxHost.emit('runtime-key-presence-updated', { openai: true });
    });
    await app.page.waitForFunction(() => document.querySelector('.key-status')?.textContent === 'Key 已保存', { timeout: 5_000 });
    // the shell state is written 180 ms after the last change
    await app.page.waitForFunction(
      () => window.merxHost.invoke('load_state', {}).then((state) => state.preferences?.defaultProviderId === 'openai'),
      { timeout: 5_000, polling: 200 },
    );
    const state = await invoke(app.page, 'load_state', {});
    assert.equal(state.value.preferences.logRetentionDays, 7);
    assert.deepEqual(state.value.keyPresence, { openai: true });
    // the built-in catalog is merged in at start-up and written back with the shell state
    assert.ok(state.value.providers.some((provider) => provider.id === 'apimart' && provider.apiKeyRef === 'provider:apimart'));
  });

  it('shows stored tasks after a restart, paged 30 at a time with the page field', async () => {
    for (let index = 1; index <= 150; index += 1) {
      const written = await invoke(app.page, 'upsert_runtime_record', { kind: 'task', payload: task(index) });
      assert.deepEqual(written, { ok: true, value: true });
    }
    await app.stop({ keepHome: true });
    app = await startApp({ home });
    await ready(app.page);
    assert.equal(await text(app.page, '.key-status'), 'Key 已保存');

    await navigate(app.page, '任务记录');
    await app.page.waitForFunction(() => document.querySelector('[data-testid="tasks-counter"]')?.textContent === '120 已加载 / 150 匹配', {
      timeout: 10_000,
    });
    assert.equal(await text(app.page, '.pagination-range'), '1-30 / 150');
    assert.equal(await app.page.$eval('.pagination-field', (field) => field.textContent.replace(/\s+/g, '')), '页码/5');
    assert.equal(await app.page.$$eval('.task-card', (cards) => cards.length), 30);
    assert.equal(await app.page.$eval('.task-card h3', (title) => title.textContent), '防晒衣 第 150 组');
    const failed = await app.page.$eval('[data-task-id="task_e2e_150"]', (card) => card.textContent);
    // A transport code reads as its sentence with the next step; the raw text stays in the log's detail.
    assert.match(failed, /失败原因：服务响应超时：请检查网络或代理是否通畅，稍后重试；持续超时可切换到备用 Provider。 · 可重试/);
    assert.doesNotMatch(failed, /provider_timeout/);
    assert.match(failed, /耗时：1m 1s/);
    await saveScreenshot(app.page, 'shell-tasks');

    // Page 5 starts beyond the 120 held tasks: the shell loads more from offset 120 first.
    const field = await app.page.$('.pagination-field input');
    await field.click({ clickCount: 3 });
    await field.type('9');
    await field.press('Enter');
    await app.page.waitForFunction(() => document.querySelector('.pagination-range')?.textContent === '121-150 / 150', { timeout: 10_000 });
    await app.page.waitForFunction(() => document.querySelector('.task-card h3')?.textContent === '防晒衣 第 30 组', { timeout: 10_000 });
    assert.equal(await app.page.$eval('.pagination-field input', (input) => input.value), '5');
    assert.equal(await app.page.$$eval('.task-card', (cards) => cards.length), 30);
    await app.page.waitForFunction(() => document.querySelector('[data-testid="tasks-counter"]')?.textContent === '150 已加载 / 150 匹配', {
      timeout: 10_000,
    });
  });
});
