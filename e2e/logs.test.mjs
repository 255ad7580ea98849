// The logs page in the real window over the runtime database: searches through the full-text table (and typed
// wildcards as text), the detail dialog of an oversized entry, export, prune and clear.
import assert from 'node:assert/strict';
import { existsSync, mkdtempSync, readFileSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { invoke, saveScreenshot, startApp } from './harness.mjs';

const pad = (n, width = 3) => String(n).padStart(width, '0');
const minutesAgo = (minutes) => new Date(Date.now() - minutes * 60_000).toISOString();

function seedLogs() {
  const entries = [];
  // 260 routine debug entries: more than the 200 a prune keeps.
  for (let n = 0; n < 260; n += 1) {
    entries.push({ id: `log_e2e_debug_${pad(n)}`, createdAt: minutesAgo(100 + n), level: 'debug', category: 'ui', event: 'ui.tick', scope: '界面', message: `界面刷新 ${n}` });
  }
  // Only the stored metadata names this SKU; nothing the page holds does, and the LIKE fallback does not read metadata.
  entries.push({ id: 'log_e2e_meta', createdAt: minutesAgo(900), level: 'warning', category: 'provider', event: 'provider.slow', scope: '电商套图', message: '供应商响应较慢', metadata: { sku: 'SKU-QX9-778', errorCode: 'E42' } });
  entries.push({ id: 'log_e2e_percent', createdAt: minutesAgo(30), level: 'info', category: 'app', event: 'app.progress', scope: '电商套图', message: '上传完成 100% 成功' });
  entries.push({ id: 'log_e2e_quote', createdAt: minutesAgo(31), level: 'error', category: 'provider', event: 'provider.failed', scope: '电商套图', message: '模型返回 "NEAR * 违规" 提示' });
  entries.push({
    id: 'log_e2e_huge',
    createdAt: minutesAgo(5),
    level: 'error',
    category: 'storage',
    event: 'storage.huge_context',
    scope: '本地存储',
    message: '超长上下文测试',
    // Texts are capped when entries are read back, so the size comes from many members.
    metadata: { ...Object.fromEntries(Array.from({ length: 40 }, (_, n) => [`part${n}`, 'x'.repeat(500)])), nested: { a: { b: { c: { d: { e: { f: { g: 'deep' } } } } } } } },
  });
  return entries;
}

async function ok(page, command, args) {
  const answer = await invoke(page, command, args);
  assert.equal(answer.ok, true, `${command}: ${answer.error}`);
  return answer.value;
}

async function clickButton(page, label) {
  await page.waitForFunction((text) => [...document.querySelectorAll('button')].some((button) => button.textContent?.trim() === text && !button.disabled), { timeout: 10_000 }, label);
  await page.evaluate((text) => [...document.querySelectorAll('button')].find((button) => button.textContent?.trim() === text && !button.disabled).click(), label);
}

async function search(page, text) {
  await page.click('[data-page-search]', { clickCount: 3 });
  await page.keyboard.press('Backspace');
  if (text) await page.type('[data-page-search]', text);
}

const shownIds = (page) => page.$$eval('.logs-row', (rows) => rows.map((row) => row.getAttribute('data-log-id')));
const counter = (page) => page.$eval('[data-testid="logs-counter"]', (element) => element.textContent);

async function waitForShown(page, ids) {
  await page.waitForFunction(
    (expected) => JSON.stringify([...document.querySelectorAll('.logs-row')].map((row) => row.getAttribute('data-log-id'))) === expected,
    { timeout: 10_000 },
    JSON.stringify(ids),
  );
}

async function waitForCounter(page, expected) {
  await page.waitForFunction((text) => document.querySelector('[data-testid="logs-counter"]')?.textContent?.endsWith(text), { timeout: 10_000 }, expected);
}

describe('logs page', () => {
  let app;
  // The save dialog answers this folder (test-only switch of the host).
  const exportsDir = mkdtempSync(join(tmpdir(), 'merx-e2e-exports-'));

  before(async () => {
    app = await startApp({ env: { MERX_TEST_DIALOG_SAVE: exportsDir } });
    const { page } = app;
    await page.waitForSelector('[data-runtime-ready="true"]', { timeout: 30_000 });
    await ok(page, 'append_runtime_logs', { entries: seedLogs() });
    await page.evaluate(() => [...document.querySelectorAll('.nav-item')].find((item) => item.getAttribute('data-page') === 'logs').click());
    await page.waitForSelector('.logs-page', { timeout: 10_000 });
  });

  after(async () => {
    await app?.stop();
    rmSync(exportsDir, { recursive: true, force: true });
  });

  it('searches through the full-text table, paged', async () => {
    const { page } = app;
    await search(page, 'QX9-778');
    await waitForShown(page, ['log_e2e_meta']);
    await waitForCounter(page, '本地匹配 1 条。');
    // Held in the page: no more than the main window's own list (a few pages), never the whole log.
    const held = await page.evaluate(() => document.querySelectorAll('.logs-row').length);
    assert.ok(held <= 30);
  });

  it('searches typed quotes, NEAR, * and % as text', async () => {
    const { page } = app;
    await search(page, '"NEAR *');
    await waitForShown(page, ['log_e2e_quote']);
    await search(page, '%');
    await waitForShown(page, ['log_e2e_percent']);
    await waitForCounter(page, '本地匹配 1 条。');
    // As a wildcard "_" would match every entry; as text only those with an underscore (event codes of the page's own entries).
    const all = await ok(page, 'count_runtime_records', { options: { kind: 'log' } });
    const underscored = await ok(page, 'query_runtime_records', { options: { kind: 'log', query: '_', limit: 500 } });
    assert.ok(underscored.length < all, `${underscored.length} of ${all}`);
    assert.ok(underscored.every((entry) => JSON.stringify([entry.level, entry.category, entry.event, entry.scope, entry.message, entry.detail, entry.source]).includes('_')));
  });

  it('shows an oversized entry truncated in its detail dialog', async () => {
    const { page } = app;
    await search(page, '超长上下文');
    await page.waitForFunction(() => document.querySelector('.logs-row')?.getAttribute('data-log-id') === 'log_e2e_huge', { timeout: 10_000 });
    await page.click('.logs-row');
    await page.waitForSelector('[aria-label="定位详情"]');
    await clickButton(page, '展开调试详情');
    const block = await page.$eval('pre[data-block="元数据"]', (element) => element.textContent);
    assert.ok(block.endsWith('\n\n... 内容较长，已截断预览。复制详情可获取完整日志。'), block.slice(-80));
    assert.equal(block.length, 8000 + '\n\n... 内容较长，已截断预览。复制详情可获取完整日志。'.length);
    await saveScreenshot(page, 'logs-detail');
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => !document.querySelector('[aria-label="定位详情"]'), { timeout: 5_000 });
  });

  it('exports every match sanitised', async () => {
    const { page } = app;
    await search(page, '电商套图');
    await waitForShown(page, ['log_e2e_percent', 'log_e2e_quote', 'log_e2e_meta']);
    await clickButton(page, '导出全部匹配');
    await page.waitForFunction(() => [...document.querySelectorAll('button')].some((button) => button.textContent === '导出全部匹配'), { timeout: 10_000 });
    const files = existsSync(exportsDir) ? readdirSync(exportsDir).filter((name) => name.startsWith('merx-logs-all-')) : [];
    assert.equal(files.length, 1, `one export in ${exportsDir}`);
    const exported = JSON.parse(readFileSync(join(exportsDir, files[0]), 'utf8'));
    assert.equal(exported.exportScope, 'all_matching');
    assert.equal(exported.exportedLogCount, 3);
    assert.deepEqual(exported.logs.map((entry) => entry.id).sort(), ['log_e2e_meta', 'log_e2e_percent', 'log_e2e_quote']);
    assert.deepEqual(exported.filters, { query: '电商套图', level: 'all', category: 'all' });
    // Sanitised: a metadata key naming a code is redacted in the file, other members stay.
    assert.deepEqual(exported.logs.find((entry) => entry.id === 'log_e2e_meta').metadata, { sku: 'SKU-QX9-778', errorCode: '[redacted]' });
  });

  it('prunes old routine entries and clears the log, leaving the audit entry', async () => {
    const { page } = app;
    await search(page, '');
    const before = await ok(page, 'count_runtime_records', { options: { kind: 'log', level: 'debug' } });
    assert.ok(before >= 260);
    await clickButton(page, '清理旧日志');
    await page.waitForSelector('[role="alertdialog"]');
    await clickButton(page, '确认');
    await page.waitForFunction(() => [...document.querySelectorAll('.logs-row .logs-message')].some((cell) => /^已清理 \d+ 条旧日志，当前剩余 \d+ 条$/.test(cell.textContent ?? '')), { timeout: 15_000 });
    assert.equal(await ok(page, 'count_runtime_records', { options: { kind: 'log', level: 'debug' } }), 200);

    await clickButton(page, '清空本地日志');
    await page.waitForSelector('[role="alertdialog"]');
    await clickButton(page, '确认');
    await page.waitForFunction(() => document.querySelector('.logs-row .logs-message')?.textContent === '已清空本地系统日志记录', { timeout: 15_000 });
    const left = await ok(page, 'query_runtime_records', { options: { kind: 'log', limit: 500 } });
    assert.ok(left.some((entry) => entry.event === 'logs.local_records_cleared'));
    assert.ok(!left.some((entry) => String(entry.id).startsWith('log_e2e_')), 'no seeded entry survives the clear');
    assert.ok(!(await shownIds(page)).some((id) => id.startsWith('log_e2e_')));
    await saveScreenshot(page, 'logs-cleared');
    assert.match(await counter(page), /^当前显示 \d+ 条日志/);
  });
});
