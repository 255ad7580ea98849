// The settings page's desktop and storage sections in the real window: diagnostics from the host, the
// cleanup with its result sentence, a workspace migration through the folder picker's test answer, and the
// tasks export through the save dialog's test answer.
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { invoke, saveScreenshot, startApp } from './harness.mjs';

async function navigate(page, label) {
  await page.evaluate((text) => {
    const button = [...document.querySelectorAll('.nav-item')].find((item) => item.querySelector('.nav-label')?.textContent === text);
    button.click();
  }, label);
  await page.waitForFunction((text) => document.querySelector('.app-header h1')?.textContent === text, { timeout: 5_000 }, label);
}

async function openSection(page, id) {
  // The settings page is loaded on first use: wait for its section tabs before clicking one.
  await page.waitForSelector(`.settings-sections button[data-section="${id}"]`, { timeout: 10_000 });
  await page.click(`.settings-sections button[data-section="${id}"]`);
  await page.waitForSelector(`section[data-section="${id}"] .panel-header`, { timeout: 10_000 });
}

async function storedEvents(page) {
  const answer = await invoke(page, 'query_runtime_records', { options: { kind: 'log', limit: 500 } });
  assert.ok(answer.ok, answer.error);
  return answer.value.map((entry) => entry.event);
}

async function waitForEvent(page, event) {
  const deadline = Date.now() + 10_000;
  while (Date.now() < deadline) {
    if ((await storedEvents(page)).includes(event)) return;
    await new Promise((done) => setTimeout(done, 200));
  }
  assert.fail(`no ${event} in the runtime log`);
}

describe('settings: desktop and storage sections', () => {
  let app;
  let scratch;
  let target;
  let saves;
  let dialogLog;

  before(async () => {
    scratch = mkdtempSync(join(tmpdir(), 'merx-e2e-storage-'));
    target = join(scratch, '新 工作区');
    saves = join(scratch, 'saves');
    mkdirSync(saves);
    dialogLog = join(scratch, 'dialogs.jsonl');
    app = await startApp({
      env: { MERX_TEST_DIALOG_FOLDER: target, MERX_TEST_DIALOG_SAVE: saves, MERX_TEST_DIALOG_LOG: dialogLog },
    });
    await app.page.waitForSelector('[data-runtime-ready="true"]', { timeout: 30_000 });
  });

  after(async () => {
    await app?.stop();
    if (scratch) rmSync(scratch, { recursive: true, force: true });
  });

  it('logs the runtime diagnostics at start-up and shows them in the desktop section', async () => {
    const { page } = app;
    await waitForEvent(page, 'system.runtime_diagnostics_loaded').catch(() => waitForEvent(page, 'system.runtime_diagnostics_warning'));
    assert.ok(!(await storedEvents(page)).includes('system.runtime_diagnostics_unavailable'));
    await navigate(page, '系统设置');
    await openSection(page, 'desktop');
    await page.waitForFunction(() => document.querySelector('[data-diagnostic="sqlite"] strong')?.textContent === '可用', { timeout: 15_000 });
    const tiles = await page.$$eval('[data-group="diagnostics"] .storage-tile', (nodes) =>
      Object.fromEntries(nodes.map((node) => [node.querySelector('span').textContent, node.querySelector('strong').textContent])),
    );
    assert.equal(tiles['应用版本'], '1.0.4');
    assert.equal(tiles['WebView2'], '不适用');
    assert.match(tiles['窗口尺寸'], /^\d+x\d+$/);
    assert.equal(tiles['系统凭据'], '写入/读取可用');
    assert.equal(tiles['目录可写'], '全部可写');
    await saveScreenshot(page, 'settings-desktop');
  });

  it('cleans up and reports the result sentence', async () => {
    const { page } = app;
    await openSection(page, 'storage');
    await page.waitForFunction(() => document.querySelector('[data-usage="total"] strong')?.textContent.includes('个文件'), { timeout: 15_000 });
    await page.click('button[data-action="cleanup"]');
    await page.waitForSelector('.storage-cleanup-dialog', { timeout: 5_000 });
    await page.click('button[data-action="confirm-cleanup"]');
    await page.waitForFunction(() => document.querySelector('[data-field="cleanup-notice"]')?.textContent.startsWith('已清理'), { timeout: 15_000 });
    const notice = await page.$eval('[data-field="cleanup-notice"]', (node) => node.textContent);
    assert.match(notice, /^已清理 \d+ 条记录、\d+ 个文件，释放 \d+(\.\d)? (B|KB|MB|GB)。$/);
    await waitForEvent(page, 'storage.cleanup_completed');
  });

  it('migrates the workspace into a folder chosen through the picker and rewrites record paths', async () => {
    const { page } = app;
    const source = app.appDataDir;
    const file = join(source, 'assets', 'generated', '主图.png');
    writeFileSync(file, 'png-bytes');
    const asset = { id: 'asset_e2e_move', type: 'image', title: '主图', filePath: file, createdAt: new Date().toISOString() };
    assert.ok((await invoke(page, 'upsert_runtime_record', { kind: 'asset', payload: asset })).ok);
    // The held records come from start-up; reload so the page holds the new asset.
    await page.reload();
    await page.waitForSelector('[data-runtime-ready="true"]', { timeout: 30_000 });
    await navigate(page, '系统设置');
    await openSection(page, 'storage');
    await page.click('.storage-card button:nth-of-type(1)'); // 刷新路径: the section then holds the storage info
    await page.waitForFunction(() => !document.querySelector('.storage-card button:nth-of-type(3)').disabled, { timeout: 10_000 });
    // The web view shows window.confirm as a native message box that the debugging protocol cannot answer.
    await page.evaluate(() => {
      window.confirm = () => true;
    });
    await page.click('.storage-card button:nth-of-type(3)');
    await page.waitForFunction((dir) => document.querySelector('[data-field="workspace-dir"]')?.textContent === dir, { timeout: 15_000 }, target);
    assert.equal(readFileSync(join(target, 'assets', 'generated', '主图.png'), 'utf8'), 'png-bytes');
    assert.ok(existsSync(file), 'the source stays');
    await waitForEvent(page, 'storage.migration_completed');
    const stored = await invoke(page, 'query_runtime_records', { options: { kind: 'asset', limit: 50 } });
    const moved = stored.value.find((record) => record.id === 'asset_e2e_move');
    assert.equal(moved.filePath, join(target, 'assets', 'generated', '主图.png'));
    const requests = readFileSync(dialogLog, 'utf8').trim().split('\n').map((line) => JSON.parse(line));
    assert.ok(requests.some((request) => request.kind === 'folder' && request.title === '选择 MERX 工作区目录'));
    await saveScreenshot(page, 'settings-storage');
  });

  it('logs a task export only once the file is saved, into the workspace exports folder first', async () => {
    const { page } = app;
    await navigate(page, '任务记录');
    // The tasks page is loaded on first use: wait for its toolbar.
    const exportButton = await page.waitForFunction(
      () => [...document.querySelectorAll('button')].find((button) => button.textContent === '导出匹配'),
      { timeout: 10_000 },
    );
    await exportButton.evaluate((button) => button.click());
    await waitForEvent(page, 'tasks.exported');
    const saved = readdirSync(saves).filter((name) => name.startsWith('merx-tasks-all-') && name.endsWith('.json'));
    assert.equal(saved.length, 1);
    assert.equal(JSON.parse(readFileSync(join(saves, saved[0]), 'utf8')).exportScope, 'all_matching');
    const requests = readFileSync(dialogLog, 'utf8').trim().split('\n').map((line) => JSON.parse(line));
    const save = requests.find((request) => request.kind === 'save');
    assert.equal(save.filter, 'MERX task records (*.json)');
    assert.equal(save.startDir, join(target, 'assets', 'exports'));
  });
});
