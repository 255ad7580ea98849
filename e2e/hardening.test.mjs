// The real window against hostile page input: new-window requests are handled by the host without
// freezing the page, and path arguments holding a NUL are refused on the way in.
import assert from 'node:assert/strict';
import { chmodSync, existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { invoke, saveScreenshot, startApp } from './harness.mjs';

const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

// Answers within `ms` or rejects: a frozen page must fail the test, not hang it.
function within(ms, promise, what) {
  return Promise.race([
    promise,
    new Promise((_, reject) => setTimeout(() => reject(new Error(`${what}: no answer within ${ms} ms`)), ms)),
  ]);
}

async function responsive(page, what) {
  const sum = await within(5_000, page.evaluate(() => 40 + 2), `${what}: script`);
  assert.equal(sum, 42);
  const answer = await within(5_000, invoke(page, 'init_app_storage', {}), `${what}: host command`);
  assert.deepEqual(answer, { ok: true, value: true });
}

describe('hardening', () => {
  let app;
  let openerDir;
  let openerLog;

  before(async () => {
    // A stand-in for the desktop opener: records what it was asked to open instead of starting a browser.
    openerDir = mkdtempSync(join(tmpdir(), 'merx-e2e-opener-'));
    openerLog = join(openerDir, 'opened.log');
    const opener = join(openerDir, 'xdg-open');
    writeFileSync(opener, `#!/bin/sh\nprintf '%s\\n' "$*" >> '${openerLog}'\n`);
    chmodSync(opener, 0o755);
    app = await startApp({ env: { PATH: `${openerDir}:${process.env.PATH}` } });
  });

  after(async () => {
    await app?.stop();
    if (openerDir) rmSync(openerDir, { recursive: true, force: true });
  });

  const opened = () => (existsSync(openerLog) ? readFileSync(openerLog, 'utf8').split('\n').filter(Boolean) : []);
  const pageTargets = () => app.browser.targets().filter((target) => target.type() === 'page').length;

  it('window.open leaves the page running and sends web addresses to the desktop browser', async () => {
    const { page } = app;
    const pagesBefore = pageTargets();
    const results = await within(
      5_000,
      page.evaluate(() => {
        const calls = [
          () => window.open('https://example.com/help?q=1', '_blank', 'noopener,noreferrer'),
          () => window.open('/?toolId=roi-calculator', 'tool-roi-calculator', 'width=1280,height=820'),
          () => window.open('file:///etc/passwd'),
          () => window.open('javascript:void(0)'),
        ];
        return calls.map((call) => {
          call();
          return 'returned';
        });
      }),
      'window.open',
    );
    assert.deepEqual(results, ['returned', 'returned', 'returned', 'returned']);
    await responsive(page, 'after window.open');

    // A link with a target goes the same way.
    await page.evaluate(() => {
      const link = document.createElement('a');
      link.href = 'https://example.com/linked';
      link.target = '_blank';
      link.textContent = 'link';
      document.body.append(link);
      link.click();
      link.remove();
    });
    await responsive(page, 'after a link with a target');

    for (let i = 0; i < 50 && opened().length < 2; i += 1) await sleep(100);
    assert.deepEqual(opened(), ['https://example.com/help?q=1', 'https://example.com/linked']);
    // The interface's tool page became that tool's own window, opened by the host; no other page is left for
    // any of the requests: the host closes the pages that took them over within a second.
    const listed = await invoke(page, 'list_open_tool_windows', {});
    assert.equal(listed.ok, true);
    assert.deepEqual(
      listed.value.map((window) => window.toolId),
      ['roi-calculator'],
    );
    await sleep(1_500);
    assert.equal(pageTargets(), pagesBefore + 1);
    await invoke(page, 'close_tool_windows', {});
    await saveScreenshot(page, 'hardening-window-open');
  });

  it('refuses path arguments holding a NUL', async () => {
    const { page } = app;
    for (const [command, args] of [
      ['file_exists', { path: '/etc/passwd\u0000.png' }],
      ['reveal_path', { path: `${app.home}\u0000/../../etc` }],
      ['get_app_storage_info', { workspaceDir: `${app.home}/ws\u0000x` }],
    ]) {
      const key = Object.keys(args)[0];
      const answer = await invoke(page, command, args);
      assert.deepEqual(answer, {
        ok: false,
        error: `invalid args \`${key}\` for command \`${command}\`: invalid value: a path must not contain a NUL character`,
      });
    }
    await responsive(page, 'after NUL paths');
  });
});
