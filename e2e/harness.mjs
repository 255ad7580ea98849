// Starts the real application under Xvfb with remote debugging on loopback and a throw-away HOME,
// and connects to its main page with puppeteer-core. Builds nothing itself.
import { execFile, spawn } from 'node:child_process';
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

// The shell that starts the application tells the harness its process id and display, then becomes it.
const ANNOUNCE = 'printf "merx-e2e-app %s %s %s\\n" "$$" "$DISPLAY" "$XAUTHORITY";';

/**
 * Starts the application. Options: `home` (reuse a HOME from an earlier start), `env` (extra variables; a
 * variable set to undefined is removed), `keyring` (start a Secret Service for the run; default true),
 * `cwd` (working directory; default a fresh empty folder), `binary` (default the built one),
 * `sandboxVariable` (as root, set QTWEBENGINE_DISABLE_SANDBOX; default true; false starts without it).
 * Every start gets a private runtime folder under its HOME, so concurrent runs never meet.
 * Returns { browser, page, home, dataHome, appDataDir, runtimeDir, env, display, pid, output, stop() }.
 */
export async function startApp(options = {}) {
  const binary = options.binary ?? appBinary;
  if (!existsSync(binary)) throw new Error(`application not built: ${binary}`);
  const home = options.home ?? mkdtempSync(join(tmpdir(), 'merx-e2e-home-'));
  const dataHome = join(home, '.local', 'share');
  const runtimeDir = join(home, '.runtime');
  const ownWorkDir = options.cwd ? null : mkdtempSync(join(tmpdir(), 'merx-e2e-cwd-'));
  const workDir = options.cwd ?? ownWorkDir;
  mkdirSync(dataHome, { recursive: true });
  mkdirSync(runtimeDir, { recursive: true, mode: 0o700 });
  mkdirSync(artifactsDir, { recursive: true });
  const port = await freePort();
  const env = {
    ...process.env,
    HOME: home,
    XDG_DATA_HOME: dataHome,
    XDG_CONFIG_HOME: join(home, '.config'),
    XDG_CACHE_HOME: join(home, '.cache'),
    XDG_RUNTIME_DIR: runtimeDir,
    QTWEBENGINE_REMOTE_DEBUGGING: `127.0.0.1:${port}`,
    QT_QPA_PLATFORM: 'xcb',
    ...options.env,
  };
  // As root the harness switches Chromium's sandbox off itself unless a test checks that the program does.
  if (options.sandboxVariable === false) delete env.QTWEBENGINE_DISABLE_SANDBOX;
  else if (process.getuid?.() === 0) env.QTWEBENGINE_DISABLE_SANDBOX = '1';
  for (const [key, value] of Object.entries(env)) if (value === undefined) delete env[key];

  const keyring = options.keyring !== false;
  const inner = keyring
    ? ['dbus-run-session', '--', 'sh', '-c',
       `${ANNOUNCE} echo -n merx | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1; exec "$0"`, binary]
    : ['sh', '-c', `${ANNOUNCE} exec "$0"`, binary];
  const child = spawn('xvfb-run', ['-a', '-s', '-screen 0 1400x900x24', ...inner], {
    cwd: workDir,
    env,
    detached: true,
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  const output = [];
  let announced = null;
  child.stdout.on('data', (chunk) => {
    const text = chunk.toString();
    const match = /merx-e2e-app (\d+) (\S*) (\S*)/.exec(text);
    if (match && !announced) announced = { pid: Number(match[1]), DISPLAY: match[2], XAUTHORITY: match[3] };
    output.push(text);
  });
  child.stderr.on('data', (chunk) => output.push(chunk.toString()));

  const stopProcess = async () => {
    if (child.exitCode === null) {
      try { process.kill(-child.pid, 'SIGTERM'); } catch { /* already gone */ }
      for (let i = 0; i < 50 && child.exitCode === null; i += 1) await sleep(100);
      if (child.exitCode === null) {
        try { process.kill(-child.pid, 'SIGKILL'); } catch { /* already gone */ }
      }
    }
    if (ownWorkDir) rmSync(ownWorkDir, { recursive: true, force: true });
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
      runtimeDir,
      env,
      binary,
      display: announced && { DISPLAY: announced.DISPLAY, XAUTHORITY: announced.XAUTHORITY },
      pid: announced?.pid,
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
 * Starts the program once more beside a running one: same HOME, variables and display, plus `env`. Answers how
 * it ended: { code, stdout, stderr }. `cwd` defaults to HOME.
 */
export function startAgain(app, { cwd = app.home, env = {}, timeoutMs = 60_000 } = {}) {
  return new Promise((resolveRun) => {
    execFile(app.binary, [], { cwd, env: { ...app.env, ...app.display, ...env }, timeout: timeoutMs }, (error, stdout, stderr) => {
      resolveRun({ code: error ? (error.code ?? error.signal) : 0, stdout, stderr });
    });
  });
}

/** Runs an X client (xdotool, xprop) on the application's display and answers its standard output. */
export function onDisplay(app, command, args) {
  return new Promise((resolveRun, reject) => {
    execFile(command, args, { env: { ...process.env, ...app.display }, timeout: 15_000 }, (error, stdout, stderr) => {
      if (error) reject(new Error(`${command} ${args.join(' ')}: ${stderr || error.message}`));
      else resolveRun(stdout.trim());
    });
  });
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
