// Starts the real application under Xvfb with remote debugging on loopback and a throw-away HOME,
// and connects to its main page with puppeteer-core. Builds nothing itself.
import { spawn } from 'node:child_process';
import { mkdtempSync, mkdirSync, rmSync, existsSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import puppeteer from 'puppeteer-core';

const repoRoot = resolve(dirname(fileURLToPath(import.meta.url)), '..');
export const artifactsDir = join(repoRoot, 'e2e', 'artifacts');
export const appBinary = process.env.MERX_APP_BINARY ?? join(repoRoot, 'build', 'bin', 'merx-toolbox');

function freePort() {
  return new Promise((resolvePort, reject) => {
    const server = createServer();
    server.unref();
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolvePort(port));
    });
  });
}

const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

async function waitForDebugger(port, child, output, timeoutMs) {
  const deadline = Date.now() + timeoutMs;
  while (Date.now() < deadline) {
    if (child.exitCode !== null) {
      throw new Error(`application exited with ${child.exitCode} before it was ready:\n${output.join('')}`);
    }
    try {
      const response = await fetch(`http://127.0.0.1:${port}/json/version`);
      if (response.ok) return;
    } catch {
      // not listening yet
    }
    await sleep(200);
  }
  throw new Error(`no remote debugging endpoint on port ${port} after ${timeoutMs} ms:\n${output.join('')}`);
}

/**
 * Starts the application. Options: `home` (reuse a HOME from an earlier start), `env` (extra variables),
 * `keyring` (start a Secret Service for the run; default true).
 * Returns { browser, page, home, dataHome, appDataDir, output, stop() }.
 */
export async function startApp(options = {}) {
  if (!existsSync(appBinary)) throw new Error(`application not built: ${appBinary}`);
  const home = options.home ?? mkdtempSync(join(tmpdir(), 'merx-e2e-home-'));
  const dataHome = join(home, '.local', 'share');
  const workDir = mkdtempSync(join(tmpdir(), 'merx-e2e-cwd-'));
  mkdirSync(dataHome, { recursive: true });
  mkdirSync(artifactsDir, { recursive: true });
  const port = await freePort();
  const env = {
    ...process.env,
    HOME: home,
    XDG_DATA_HOME: dataHome,
    XDG_CONFIG_HOME: join(home, '.config'),
    XDG_CACHE_HOME: join(home, '.cache'),
    QTWEBENGINE_REMOTE_DEBUGGING: `127.0.0.1:${port}`,
    QT_QPA_PLATFORM: 'xcb',
    ...options.env,
  };
  // Chromium's sandbox cannot run as root; only the test harness switches it off.
  if (process.getuid?.() === 0) env.QTWEBENGINE_DISABLE_SANDBOX = '1';

  const keyring = options.keyring !== false;
  const inner = keyring
    ? ['dbus-run-session', '--', 'sh', '-c',
       'echo -n merx | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1; exec "$0"', appBinary]
    : [appBinary];
  const child = spawn('xvfb-run', ['-a', '-s', '-screen 0 1400x900x24', ...inner], {
    cwd: workDir,
    env,
    detached: true,
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  const output = [];
  child.stdout.on('data', (chunk) => output.push(chunk.toString()));
  child.stderr.on('data', (chunk) => output.push(chunk.toString()));

  const stopProcess = async () => {
    if (child.exitCode === null) {
      try { process.kill(-child.pid, 'SIGTERM'); } catch { /* already gone */ }
      for (let i = 0; i < 50 && child.exitCode === null; i += 1) await sleep(100);
      if (child.exitCode === null) {
        try { process.kill(-child.pid, 'SIGKILL'); } catch { /* already gone */ }
      }
    }
    rmSync(workDir, { recursive: true, force: true });
  };

  try {
    await waitForDebugger(port, child, output, 60_000);
    const browser = await puppeteer.connect({ browserURL: `http://127.0.0.1:${port}`, defaultViewport: null });
    const target = await browser.waitForTarget((t) => t.type() === 'page' && t.url().startsWith('merx://localhost/') && !t.url().includes('toolId='), {
      timeout: 30_000,
    });
    const page = await target.page();
    await page.waitForFunction(() => document.readyState === 'complete' && typeof window.merxHost === 'object', {
      timeout: 30_000,
    });
    return {
      browser,
      page,
      home,
      dataHome,
      appDataDir: join(dataHome, 'com.merx.ecommerce-toolbox'),
      output,
      process: child,
      async stop({ keepHome = false } = {}) {
        try { browser.disconnect(); } catch { /* already disconnected */ }
        await stopProcess();
        if (!keepHome && !options.home) rmSync(home, { recursive: true, force: true });
      },
    };
  } catch (error) {
    await stopProcess();
    throw error;
  }
}

/** Saves a screenshot of the page under e2e/artifacts. */
export async function saveScreenshot(page, name) {
  mkdirSync(artifactsDir, { recursive: true });
  const path = join(artifactsDir, `${name}.png`);
  await page.screenshot({ path });
  return path;
}

/** Calls a host command from the page, answering { ok, value } or { ok: false, error }. */
export function invoke(page, command, args) {
  return page.evaluate(
    (name, callArgs) =>
      window.merxHost.invoke(name, callArgs).then(
        (value) => ({ ok: true, value }),
        (error) => ({ ok: false, error }),
      ),
    command,
    args,
  );
}

/**
 * Attaches to the page of a tool window (the window whose address carries ?toolId=<toolId>) once its
 * bridge is ready. Answers the puppeteer page.
 */
export async function attachToolWindowPage(browser, toolId, { timeout = 30_000 } = {}) {
  const target = await browser.waitForTarget(
    (t) => t.type() === 'page' && t.url().startsWith('merx://localhost/') && new URL(t.url()).searchParams.get('toolId') === toolId,
    { timeout },
  );
  const page = await target.page();
  await page.waitForFunction(() => document.readyState === 'complete' && typeof window.merxHost === 'object', { timeout });
  return page;
}

/** The addresses of every open tool-window page, as the debugging protocol lists them. */
export async function toolWindowTargets(browser) {
  return browser
    .targets()
    .filter((t) => t.type() === 'page' && t.url().includes('toolId='))
    .map((t) => t.url());
}
