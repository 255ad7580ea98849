// Start-up as a desktop program: one instance per data folder (a second start brings the running window
// forward and ends), recovery from a crash, a root start without any sandbox variable, and one data folder
// whatever the working directory.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { mkdirSync, mkdtempSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, describe, it } from 'node:test';
import { invoke, onDisplay, saveScreenshot, startAgain, startApp } from './harness.mjs';

const BUNDLE = 'com.merx.ecommerce-toolbox';
const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

async function ready(page) {
  await page.waitForSelector('[data-runtime-ready="true"]', { timeout: 30_000 });
}

async function until(read, expected, timeoutMs = 5_000) {
  const deadline = Date.now() + timeoutMs;
  let value = await read();
  while (value !== expected && Date.now() < deadline) {
    await sleep(100);
    value = await read();
  }
  return value;
}

const sockets = (app) => readdirSync(app.runtimeDir).filter((name) => name.endsWith('.socket'));

function processGone(pid) {
  try {
    process.kill(pid, 0);
    return false;
  } catch {
    return true;
  }
}

describe('desktop start-up', () => {
  const cleanup = [];
  after(async () => {
    for (const step of cleanup.reverse()) await step();
  });

  it('names its window after the desktop entry, and a second start brings it forward and exits 0', async () => {
    const app = await startApp({ keyring: false });
    cleanup.push(() => app.stop());
    await ready(app.page);

    const windowId = await onDisplay(app, 'xdotool', ['search', '--onlyvisible', '--class', `^${BUNDLE.replaceAll('.', '\\.')}$`]);
    assert.match(windowId, /^\d+$/, 'exactly one visible window of the application class');
    assert.equal(
      await onDisplay(app, 'xprop', ['-id', windowId, 'WM_CLASS']),
      `WM_CLASS(STRING) = "merx-toolbox", "${BUNDLE}"`,
    );

    // Someone else has the keyboard now.
    const root = /Window id: (0x[0-9a-f]+)/.exec(await onDisplay(app, 'xwininfo', ['-root']))[1];
    await onDisplay(app, 'xdotool', ['windowfocus', '--sync', String(Number(root))]);
    assert.notEqual(await onDisplay(app, 'xdotool', ['getwindowfocus']), windowId);
    assert.equal(await until(() => app.page.evaluate(() => document.hasFocus()), false), false);

    // Started from a launcher: the launch feedback it began is ended by the running instance
    // (X startup notification "remove: ID=…", sent in 20-byte pieces to the root window).
    const startupId = 'launcher-1234-merx_TIME987654';
    const watcher = spawn('xev', ['-root', '-event', 'property'], { env: { ...process.env, ...app.display } });
    cleanup.push(() => watcher.kill());
    let seen = '';
    watcher.stdout.on('data', (chunk) => { seen += chunk; });
    // The watcher listens once it reports a property change of our own on the root window.
    const listening = async () => {
      await onDisplay(app, 'xprop', ['-root', '-f', 'MERX_E2E_PROBE', '8s', '-set', 'MERX_E2E_PROBE', 'ready']);
      return seen.includes('MERX_E2E_PROBE');
    };
    assert.equal(await until(listening, true), true, 'xev never reported the probe');

    const second = await startAgain(app, { cwd: '/', env: { DESKTOP_STARTUP_ID: startupId } });
    assert.equal(second.code, 0, second.stderr);
    assert.match(second.stderr, /already running; brought its window to the front/);
    const pieces = Math.ceil((`remove: ID=${startupId}`.length + 1) / 20);
    const messageTypes = () => [...seen.matchAll(/message_type 0x[0-9a-f]+ \((\w+)\)/g)].map((match) => match[1]);
    await until(() => messageTypes().length, pieces);
    assert.deepEqual(messageTypes(), ['_NET_STARTUP_INFO_BEGIN', ...Array(pieces - 1).fill('_NET_STARTUP_INFO')]);
    watcher.kill();

    assert.equal(await until(() => onDisplay(app, 'xdotool', ['getwindowfocus']), windowId), windowId);
    assert.equal(await until(() => app.page.evaluate(() => document.hasFocus()), true), true);
    // Still the one instance, still answering.
    assert.equal(app.process.exitCode, null);
    assert.deepEqual(await invoke(app.page, 'init_app_storage', {}), { ok: true, value: true });
    assert.equal((await onDisplay(app, 'xdotool', ['search', '--onlyvisible', '--class', BUNDLE])).split('\n').length, 1);
    await saveScreenshot(app.page, 'instance-brought-forward');
  });

  it('starts normally after a crash left its socket behind', async () => {
    const home = mkdtempSync(join(tmpdir(), 'merx-e2e-home-'));
    cleanup.push(() => rmSync(home, { recursive: true, force: true }));
    const crashed = await startApp({ home, keyring: false });
    cleanup.push(() => crashed.stop());
    await ready(crashed.page);
    const [socket] = sockets(crashed);
    assert.ok(socket, 'the running instance listens in its runtime folder');

    process.kill(crashed.pid, 'SIGKILL');
    assert.equal(await until(() => processGone(crashed.pid), true, 10_000), true);
    assert.deepEqual(sockets(crashed), [socket], 'the crash leaves the socket file behind');
    await crashed.stop({ keepHome: true });

    const restarted = await startApp({ home, keyring: false });
    cleanup.push(() => restarted.stop());
    await ready(restarted.page);
    assert.deepEqual(sockets(restarted), [socket]);
    // The fresh socket is a live one: the next start is handed over to this instance.
    const again = await startAgain(restarted);
    assert.equal(again.code, 0, again.stderr);
    assert.equal(restarted.process.exitCode, null);
  });

  it('as root, starts without any sandbox variable and says once why the sandbox is off', { skip: process.getuid?.() !== 0 && 'needs root' }, async () => {
    const app = await startApp({ keyring: false, sandboxVariable: false });
    cleanup.push(() => app.stop());
    assert.equal(app.env.QTWEBENGINE_DISABLE_SANDBOX, undefined);
    await ready(app.page);
    const lines = app.output.join('').split('\n').filter((line) => line.includes('sandbox is turned off'));
    assert.deepEqual(lines, [
      "merx-toolbox: running as root, so the web engine's sandbox is turned off (it cannot run as root); start the program as a normal user to keep it on",
    ]);
  });

  it('keeps one data folder whatever the working directory', async () => {
    const home = mkdtempSync(join(tmpdir(), 'merx-e2e-home-'));
    cleanup.push(() => rmSync(home, { recursive: true, force: true }));
    const project = join(home, 'projects', 'shop');
    mkdirSync(project, { recursive: true });
    const seen = [];
    // As a desktop launcher starts it: no XDG_DATA_HOME, working directory HOME; and from a terminal elsewhere.
    for (const cwd of ['/', home, project]) {
      const app = await startApp({ home, cwd, keyring: false, env: { XDG_DATA_HOME: undefined } });
      try {
        const info = await invoke(app.page, 'get_app_storage_info', {});
        assert.equal(info.ok, true, info.error);
        seen.push(info.value.appDataDir);
      } finally {
        await app.stop({ keepHome: true });
      }
    }
    assert.deepEqual(seen, Array(3).fill(join(home, '.local', 'share', BUNDLE)));
  });
});
