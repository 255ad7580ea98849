// The gallery in the real window over real files: previews through the asset scheme, the visibility rules,
// the missing-file scan, removal of a record and of its file, and relocation of moved files by name.
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, mkdtempSync, renameSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { invoke, saveScreenshot, startApp } from './harness.mjs';

// A 2×2 PNG.
const PNG = Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAIAAAACCAYAAABytg0kAAAAFklEQVR4nGP8z8DwnwEImBigAM4AAEZvAgOYJ1kbAAAAAElFTkSuQmCC', 'base64');
const minutesAgo = (minutes) => new Date(Date.now() - minutes * 60_000).toISOString();

async function ok(page, command, args) {
  const answer = await invoke(page, command, args);
  assert.equal(answer.ok, true, `${command}: ${answer.error}`);
  return answer.value;
}

async function requireCommand(page, command, args) {
  const answer = await invoke(page, command, args);
  if (!answer.ok && /not found|未知/i.test(String(answer.error))) assert.fail(`the host does not offer ${command} yet`);
}

async function clickIn(page, selector, label) {
  await page.waitForFunction(
    (scope, text) => [...document.querySelectorAll(`${scope} button`)].some((button) => button.textContent?.trim() === text && !button.disabled),
    { timeout: 10_000 },
    selector,
    label,
  );
  await page.evaluate((scope, text) => [...document.querySelectorAll(`${scope} button`)].find((button) => button.textContent?.trim() === text && !button.disabled).click(), selector, label);
}

const cardIds = (page) => page.$$eval('.gallery-card', (cards) => cards.map((card) => card.getAttribute('data-asset-id')));

async function waitForCards(page, ids) {
  await page.waitForFunction(
    (expected) => JSON.stringify([...document.querySelectorAll('.gallery-card')].map((card) => card.getAttribute('data-asset-id')).sort()) === expected,
    { timeout: 10_000 },
    JSON.stringify([...ids].sort()),
  );
}

describe('gallery', () => {
  let app;
  let generated;
  const files = {};
  // The folder picker answers this folder (test-only switch of the host); inside the home folder, so the
  // asset scheme may show the pictures found there.
  const home = mkdtempSync(join(tmpdir(), 'merx-e2e-gallery-'));
  const movedRoot = join(home, 'moved-pictures');

  before(async () => {
    mkdirSync(movedRoot, { recursive: true });
    app = await startApp({ home, env: { MERX_TEST_DIALOG_FOLDER: movedRoot } });
    const { page } = app;
    await page.waitForSelector('[data-runtime-ready="true"]', { timeout: 30_000 });
    generated = join(app.appDataDir, 'assets', 'generated');
    mkdirSync(generated, { recursive: true });
    for (const name of ['alpha.png', 'beta.png', 'gamma.png']) {
      files[name] = join(generated, name);
      writeFileSync(files[name], PNG);
    }
    const base = { type: 'image', source: 'generated', assetRole: 'final', reusable: true, toolId: 'main-image', providerId: 'apimart' };
    const assets = [
      { ...base, id: 'asset_e2e_alpha', title: '主图 Alpha', filePath: files['alpha.png'], createdAt: minutesAgo(1) },
      { ...base, id: 'asset_e2e_beta', title: '主图 Beta', filePath: files['beta.png'], createdAt: minutesAgo(2) },
      { ...base, id: 'asset_e2e_gamma', title: '主图 Gamma', filePath: files['gamma.png'], createdAt: minutesAgo(3) },
      { ...base, id: 'asset_e2e_gone', title: '丢失的图', filePath: join(generated, 'gone.png'), createdAt: minutesAgo(4) },
      { ...base, id: 'asset_e2e_draft', title: '草稿', assetRole: 'draft', filePath: files['alpha.png'], createdAt: minutesAgo(5) },
      { ...base, id: 'asset_e2e_old', title: '旧图', filePath: files['alpha.png'], createdAt: minutesAgo(60 * 24 * 40) },
    ];
    for (const asset of assets) await ok(page, 'upsert_runtime_record', { kind: 'asset', payload: asset });
    // The main window loads its first pages of records when it starts.
    await page.reload();
    await page.waitForSelector('[data-runtime-ready="true"]', { timeout: 30_000 });
    await page.evaluate(() => [...document.querySelectorAll('.nav-item')].find((item) => item.getAttribute('data-page') === 'gallery').click());
    await page.waitForSelector('.gallery-page', { timeout: 10_000 });
  });

  after(async () => {
    await app?.stop();
    rmSync(home, { recursive: true, force: true });
  });

  it('shows visible assets with their pictures and browses them in the preview', async () => {
    const { page } = app;
    // Drafts never show; the 40-day-old asset is outside the range the gallery opens with.
    await page.select('.gallery-choice:nth-of-type(2) select', '30');
    await waitForCards(page, ['asset_e2e_alpha', 'asset_e2e_beta', 'asset_e2e_gamma', 'asset_e2e_gone']);
    await page.waitForFunction(() => {
      const image = document.querySelector('[data-asset-id="asset_e2e_alpha"] .gallery-thumb img');
      return image instanceof HTMLImageElement && image.complete && image.naturalWidth === 2;
    }, { timeout: 10_000 });
    const broken = await page.$eval('[data-asset-id="asset_e2e_gone"] .gallery-thumb', (thumb) => thumb.textContent);
    assert.equal(broken, '无法显示');
    await saveScreenshot(page, 'gallery-grid');

    await page.click('[data-asset-id="asset_e2e_alpha"] .gallery-thumb');
    await page.waitForSelector('.gallery-preview');
    const position = () => page.$eval('.gallery-preview .modal-header p', (element) => element.textContent.split(' · ').at(-1));
    assert.equal(await position(), '1/4');
    await clickIn(page, '.gallery-preview', '上一张');
    assert.equal(await position(), '4/4');
    await clickIn(page, '.gallery-preview', '下一张');
    assert.equal(await position(), '1/4');
    await page.waitForFunction(() => document.querySelector('.gallery-preview-media img')?.naturalWidth === 2, { timeout: 10_000 });
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => !document.querySelector('.gallery-preview'), { timeout: 5_000 });
  });

  it('marks a missing file and removes a record while keeping its file', async () => {
    const { page } = app;
    await clickIn(page, '.gallery-categories', '检测缺失');
    await page.waitForFunction(() => document.querySelector('[data-asset-id="asset_e2e_gone"] .file-label')?.textContent === '文件缺失', { timeout: 10_000 });
    assert.equal(await page.$eval('[data-testid="gallery-path-warnings"]', (element) => element.textContent), '临时/缺失路径 1');

    await clickIn(page, '[data-asset-id="asset_e2e_beta"]', '移除');
    await page.waitForSelector('[aria-label="移除画廊产物"]');
    await clickIn(page, '[aria-label="移除画廊产物"]', '仅移除记录');
    await waitForCards(page, ['asset_e2e_alpha', 'asset_e2e_gamma', 'asset_e2e_gone']);
    const left = await ok(page, 'query_runtime_records', { options: { kind: 'asset', limit: 50 } });
    assert.ok(!left.some((asset) => asset.id === 'asset_e2e_beta'));
    assert.ok(existsSync(files['beta.png']), 'the file stays when only the record is removed');
  });

  it('removes a record together with its file, confined to the workspace', async () => {
    const { page } = app;
    await requireCommand(page, 'delete_local_file', { path: join(generated, 'nothing-here.png') });
    await clickIn(page, '[data-asset-id="asset_e2e_gamma"]', '移除');
    await page.waitForSelector('[aria-label="移除画廊产物"]');
    await page.click('.gallery-remove-files input');
    await clickIn(page, '[aria-label="移除画廊产物"]', '移除并删除文件');
    await waitForCards(page, ['asset_e2e_alpha', 'asset_e2e_gone']);
    assert.ok(!existsSync(files['gamma.png']), 'the file is deleted');
  });

  it('relocates moved files by name', async () => {
    const { page } = app;
    await requireCommand(page, 'find_files_by_names', { rootDir: generated, fileNames: ['x.png'] });
    // The files the records name turn up below the folder the picker answers.
    const moved = join(movedRoot, 'nested');
    mkdirSync(moved, { recursive: true });
    writeFileSync(join(moved, 'gone.png'), PNG);
    renameSync(files['alpha.png'], join(moved, 'alpha.png'));
    await clickIn(page, '.gallery-categories', '检测缺失');
    // Alpha, the older record of the same file (outside the shown range) and the one that was never there.
    await page.waitForFunction(() => document.querySelector('[data-testid="gallery-path-warnings"]')?.textContent === '临时/缺失路径 3', { timeout: 10_000 });
    await clickIn(page, '.gallery-categories', '批量定位');
    await page.waitForFunction(() => [...document.querySelectorAll('.gallery-card .file-label')].every((label) => label.textContent === '本地文件'), { timeout: 15_000 });
    const stored = await ok(page, 'query_runtime_records', { options: { kind: 'asset', limit: 50 } });
    const byId = Object.fromEntries(stored.map((asset) => [asset.id, asset]));
    assert.equal(byId.asset_e2e_alpha.filePath, join(moved, 'alpha.png'));
    assert.equal(byId.asset_e2e_gone.filePath, join(moved, 'gone.png'));
    assert.equal(byId.asset_e2e_old.filePath, join(moved, 'alpha.png'));
    assert.equal(byId.asset_e2e_gone.metadata.previousFilePath, join(generated, 'gone.png'));
    assert.equal(byId.asset_e2e_gone.metadata.batchRelocateRootDir, movedRoot);
    await page.waitForFunction(() => document.querySelector('[data-asset-id="asset_e2e_gone"] .gallery-thumb img')?.naturalWidth === 2, { timeout: 10_000 });
    await saveScreenshot(page, 'gallery-relocated');
    assert.deepEqual((await cardIds(page)).sort(), ['asset_e2e_alpha', 'asset_e2e_gone']);
  });
});
