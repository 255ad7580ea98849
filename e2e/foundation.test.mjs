// The host starts, serves the interface from its own scheme, answers commands over the bridge, owns the
// runtime database and serves local files only inside its scope.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync, symlinkSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { invoke, saveScreenshot, startApp } from './harness.mjs';

// A 1×1 PNG, so the page can tell a served picture from a refused one.
const PIXEL = Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==',
  'base64',
);

function sqlite(db, sql) {
  return execFileSync('sqlite3', ['-readonly', db, sql], { encoding: 'utf8' }).trim().split('\n');
}

describe('foundation', () => {
  let app;
  let outside;

  before(async () => {
    app = await startApp();
    outside = mkdtempSync(join(tmpdir(), 'merx-e2e-outside-'));
  });

  after(async () => {
    await app?.stop();
    if (outside) rmSync(outside, { recursive: true, force: true });
  });

  it('loads the interface from the application scheme', async () => {
    assert.equal(app.page.url(), 'merx://localhost/index.html');
    assert.equal(await app.page.title(), 'MERX 电商工具箱 v1.0.4');
    assert.equal(await app.page.evaluate(() => window.isSecureContext && typeof crypto.randomUUID()), 'string');
  });

  it('initialises the runtime database', async () => {
    assert.deepEqual(await invoke(app.page, 'init_app_storage', {}), { ok: true, value: true });
    const db = join(app.appDataDir, 'merx-toolbox.sqlite');
    const tables = sqlite(db, "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE '%fts%' AND name NOT LIKE 'sqlite_%' ORDER BY name");
    assert.deepEqual(tables, ['app_logs', 'app_state', 'generated_assets', 'roi_history_records', 'schema_migrations', 'task_records', 'tool_runs']);
    assert.deepEqual(sqlite(db, 'SELECT version || \'|\' || name FROM schema_migrations WHERE version <= 5 ORDER BY version'), [
      '1|initial_structured_runtime',
      '2|runtime_time_indexes',
      '3|runtime_filter_indexes',
      '4|app_logs_fts_trigram',
      '5|task_asset_records_fts_trigram',
    ]);
  });

  it('rejects bad calls with a message naming command and key', async () => {
    assert.deepEqual(await invoke(app.page, 'reveal_path', {}), {
      ok: false,
      error: 'invalid args `path` for command `reveal_path`: missing required key path',
    });
    assert.deepEqual(await invoke(app.page, 'open_external_url', { url: 'ftp://files.example' }), {
      ok: false,
      error: '只允许打开 http 或 https 链接',
    });
    assert.deepEqual(await invoke(app.page, 'no_such_command', {}), { ok: false, error: 'command no_such_command not found' });
  });

  it('relays events to all windows and to one window by label', async () => {
    const seen = await app.page.evaluate(async () => {
      const received = [];
      const pause = () => new Promise((resolve) => setTimeout(resolve, 300));
      const unlisten = await window.merxHost.listen('probe-event', (payload) => received.push(payload));
      await window.merxHost.emit('probe-event', { n: 1, text: '你好' });
      await window.merxHost.emitTo('main', 'probe-event', { n: 2 });
      await window.merxHost.emitTo('tool-absent', 'probe-event', { n: 3 });
      await pause();
      unlisten();
      await window.merxHost.emit('probe-event', { n: 4 });
      await pause();
      return received;
    });
    assert.deepEqual(seen, [{ n: 1, text: '你好' }, { n: 2 }]);
  });

  it('serves local files through the asset scheme only inside the scope', async () => {
    const pictures = join(app.home, 'pictures');
    mkdirSync(pictures, { recursive: true });
    writeFileSync(join(pictures, '主图.png'), PIXEL);
    writeFileSync(join(outside, 'secret.png'), PIXEL);
    symlinkSync(join(outside, 'secret.png'), join(pictures, 'link.png'));
    const asset = (path) => `asset://localhost/${encodeURIComponent(path)}`;
    const cases = [
      [asset(join(pictures, '主图.png')), true],
      [asset(join(app.appDataDir, '..', '..', '..', 'pictures', '主图.png')), true],
      [asset(join(outside, 'secret.png')), false],
      [asset(`${app.home}/../${outside.split('/').pop()}/secret.png`), false],
      [asset(join(pictures, 'link.png')), false],
      [`asset://localhost${pictures}/%2E%2E/%2E%2E/${outside.split('/').pop()}/secret.png`, false],
    ];
    const loaded = await app.page.evaluate(
      (urls) =>
        Promise.all(
          urls.map(
            (url) =>
              new Promise((resolve) => {
                const image = new Image();
                image.onload = () => resolve(true);
                image.onerror = () => resolve(false);
                image.src = url;
              }),
          ),
        ),
      cases.map(([url]) => url),
    );
    assert.deepEqual(loaded, cases.map(([, allowed]) => allowed), JSON.stringify(cases));
  });

  it('shows the ready state of the local runtime', async () => {
    await app.page.waitForSelector('[data-runtime-ready="true"]', { timeout: 30_000 });
    const text = await app.page.evaluate(() => document.body.innerText);
    assert.doesNotMatch(text, /初始化失败/);
    await saveScreenshot(app.page, 'foundation-ready');
  });
});
