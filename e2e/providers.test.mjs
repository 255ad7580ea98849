// Provider keys live in the system credential store and survive a restart; the relay adds them to provider
// requests on the host side. A key never shows up in any process's argument list.
import assert from 'node:assert/strict';
import { execFile, execFileSync } from 'node:child_process';
import { join } from 'node:path';
import { promisify } from 'node:util';
import { rmSync } from 'node:fs';
import { createServer } from 'node:http';
import { after, before, describe, it } from 'node:test';
import { invoke, saveScreenshot, startApp } from './harness.mjs';

const KEY_REF = 'provider:e2e-openai';
const API_KEY = `sk-e2e-${process.pid}-${Date.now()}-secret`;

const run = promisify(execFile);

async function processArguments() {
  const { stdout } = await run('ps', ['-eo', 'args', '--no-headers']);
  return stdout;
}

describe('provider keys and relay', () => {
  let app;
  let home;
  let server;
  const seen = [];

  before(async () => {
    server = createServer((request, response) => {
      let body = '';
      request.on('data', (chunk) => {
        body += chunk;
      });
      request.on('end', () => {
        seen.push({ method: request.method, url: request.url, headers: request.headers, body });
        response.writeHead(404, { 'Content-Type': 'text/html', 'X-Request-Id': 'req-e2e' });
        response.end('<html>not here</html>');
      });
    });
    await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
    app = await startApp();
    home = app.home;
  });

  after(async () => {
    await app?.stop();
    if (home) rmSync(home, { recursive: true, force: true });
    server?.close();
  });

  it('saves a key without placing it in any process argument list', async () => {
    assert.deepEqual(await invoke(app.page, 'has_provider_key', { keyRef: KEY_REF }), { ok: true, value: false });
    const saving = invoke(app.page, 'save_provider_key', { keyRef: KEY_REF, apiKey: API_KEY });
    let done = false;
    saving.finally(() => {
      done = true;
    });
    let samples = 0;
    while (!done || samples < 3) {
      assert.ok(!(await processArguments()).includes(API_KEY), 'the key appeared in a process argument list');
      samples += 1;
    }
    assert.deepEqual(await saving, { ok: true, value: true });
    assert.deepEqual(await invoke(app.page, 'has_provider_key', { keyRef: KEY_REF }), { ok: true, value: true });
    const pageText = await app.page.evaluate(() => JSON.stringify(localStorage) + document.body.innerText);
    assert.ok(!pageText.includes(API_KEY), 'the key must not stay in the page');
  });

  it('relays a request with the stored key and returns an error status as an answer', async () => {
    const { port } = server.address();
    const answer = await invoke(app.page, 'provider_request', {
      keyRef: KEY_REF,
      url: `http://127.0.0.1:${port}/v1/models`,
      method: 'GET',
    });
    assert.equal(answer.ok, true, JSON.stringify(answer));
    assert.equal(answer.value.status, 404);
    assert.equal(answer.value.body, '<html>not here</html>');
    assert.equal(answer.value.headers['x-request-id'], 'req-e2e');
    assert.equal(seen.at(-1).headers.authorization, `Bearer ${API_KEY}`);
    assert.equal(seen.at(-1).headers['content-type'], undefined);
  });

  it('still finds the key after the application restarts', async () => {
    await app.stop({ keepHome: true });
    app = await startApp({ home });
    assert.deepEqual(await invoke(app.page, 'has_provider_key', { keyRef: KEY_REF }), { ok: true, value: true });
    await saveScreenshot(app.page, 'providers-after-restart');
    assert.deepEqual(await invoke(app.page, 'clear_provider_key', { keyRef: KEY_REF }), { ok: true, value: true });
    assert.deepEqual(await invoke(app.page, 'has_provider_key', { keyRef: KEY_REF }), { ok: true, value: false });
    const missing = await invoke(app.page, 'provider_request', { keyRef: KEY_REF, url: 'http://127.0.0.1:9/', method: 'GET' });
    assert.equal(missing.ok, false);
    assert.match(missing.error, /^provider_key_missing: 请先保存 Provider API Key。keyring:/);
  });

  it('finds the saved key of the selected provider when the window starts without a stored presence map', async () => {
    assert.deepEqual(await invoke(app.page, 'save_provider_key', { keyRef: 'provider:apimart', apiKey: API_KEY }), { ok: true, value: true });
    await app.stop({ keepHome: true });
    // Forget the shell state (and with it the presence map) so the start-up refresh must ask the credential store.
    execFileSync('sqlite3', [join(app.appDataDir, 'merx-toolbox.sqlite'), 'DELETE FROM app_state']);
    app = await startApp({ home });
    await app.page.waitForSelector('[data-runtime-ready="true"]', { timeout: 30_000 });
    await app.page.waitForFunction(() => document.querySelector('.key-status')?.textContent === 'Key 已保存', { timeout: 10_000 });
    assert.deepEqual(await invoke(app.page, 'clear_provider_key', { keyRef: 'provider:apimart' }), { ok: true, value: true });
  });
});
