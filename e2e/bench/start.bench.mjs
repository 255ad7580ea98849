#!/usr/bin/env node
// On-demand benchmark, not a test: the main window's daily start, from spawning the program to the shell's
// ready state (`data-runtime-ready="true"`), the size of the script loaded at start, and the memory the window
// holds 10 s after ready. The first start in a fresh home creates the database and is not counted; the counted
// starts reuse that home.
// Run after a build:  node e2e/bench/start.bench.mjs [--runs N]
import { mkdtempSync, readFileSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { gzipSync } from 'node:zlib';
import { startApp } from '../harness.mjs';

const repoRoot = resolve(dirname(fileURLToPath(import.meta.url)), '..', '..');

const runsIndex = process.argv.indexOf('--runs');
const runs = (runsIndex > 0 && Number(process.argv[runsIndex + 1])) || 7;
const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};

// What is loaded at start as built into the application (build/ui/dist, embedded by the build): the entry
// script and style sheet named by the page, and the first page's chunk, fetched by the entry script.
function entryAssets() {
  const dir = join(repoRoot, 'build', 'ui', 'dist', 'assets');
  const html = readFileSync(join(repoRoot, 'build', 'ui', 'dist', 'index.html'), 'utf8');
  const all = readdirSync(dir).filter((name) => name.endsWith('.js'));
  const named = [...html.matchAll(/assets\/([^"']+\.(?:js|css))/g)].map((match) => match[1]);
  named.push(...all.filter((name) => name.startsWith('HomePage-')));
  return {
    entry: named.map((name) => {
      const bytes = readFileSync(join(dir, name));
      return { name, bytes: bytes.length, gzip: gzipSync(bytes, { level: 9 }).length };
    }),
    lazyChunks: all.filter((name) => !named.includes(name)).length,
  };
}

async function oneStart(home) {
  // Wall clock on both sides: the page's time origin is wall time too.
  const spawnedAt = Date.now();
  const app = await startApp({ home });
  try {
    await app.page.waitForSelector('[data-runtime-ready="true"]', { timeout: 60_000 });
    const page = await app.page.evaluate(() => {
      const mark = performance.getEntriesByName('merx-runtime-ready')[0];
      const paint = performance.getEntriesByName('first-contentful-paint')[0];
      const navigation = performance.getEntriesByType('navigation')[0];
      return {
        origin: performance.timeOrigin,
        ready: mark ? mark.startTime : null,
        fcp: paint ? paint.startTime : null,
        domInteractive: navigation ? navigation.domInteractive : null,
      };
    });
    if (page.ready === null) throw new Error('the page set no ready mark');
    return {
      spawnToReadyMs: page.origin + page.ready - spawnedAt,
      navigationToReadyMs: page.ready,
      navigationToFcpMs: page.fcp,
      navigationToDomInteractiveMs: page.domInteractive,
    };
  } finally {
    await app.stop({ keepHome: true });
  }
}

// Resident memory by mapping of one process, in KiB: '[heap]', '[anon]', or the mapped file's name.
function residentByMapping(pid) {
  const sizes = new Map();
  let mapping = null;
  for (const line of readFileSync(`/proc/${pid}/smaps`, 'utf8').split('\n')) {
    const header = /^[0-9a-f]+-[0-9a-f]+ \S+ \S+ \S+ \S+\s*(.*)$/.exec(line);
    if (header) {
      mapping = (header[1] || '[anon]').split('/').pop();
      continue;
    }
    const rss = /^Rss:\s+(\d+) kB/.exec(line);
    if (rss) sizes.set(mapping, (sizes.get(mapping) ?? 0) + Number(rss[1]));
  }
  return sizes;
}

function parentOf(pid) {
  try {
    return Number(readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' ')[1]);
  } catch {
    return 0;
  }
}

// The program's process and its renderer, a web engine process below it.
function programProcesses(mainPid) {
  const all = readdirSync('/proc').filter((name) => /^\d+$/.test(name)).map(Number);
  const descends = (pid) => pid > 1 && (pid === mainPid || descends(parentOf(pid)));
  const isRenderer = (pid) => {
    try {
      return readFileSync(`/proc/${pid}/cmdline`, 'utf8').includes('--type=renderer');
    } catch {
      return false;
    }
  };
  return { main: mainPid, renderer: all.find((pid) => isRenderer(pid) && descends(pid)) };
}

// What the window holds once idle: each process's resident memory, and in the renderer the web engine's ICU
// data (touched by Intl and locale comparison) and the Chinese font faces (touched by the first Chinese text).
async function idleMemory(home) {
  const app = await startApp({ home });
  try {
    await app.page.waitForSelector('[data-runtime-ready="true"]', { timeout: 60_000 });
    await new Promise((done) => setTimeout(done, 10_000));
    const { main, renderer } = programProcesses(app.pid);
    const mib = (kib) => `${(kib / 1024).toFixed(1)} MiB`;
    const total = (sizes) => [...sizes.values()].reduce((sum, size) => sum + size, 0);
    const mainSizes = residentByMapping(main);
    console.log(`${'idle, main process resident'.padEnd(36)} ${mib(total(mainSizes))} (heap ${mib(mainSizes.get('[heap]') ?? 0)})`);
    if (renderer === undefined) {
      console.log(`${'idle, renderer'.padEnd(36)} not found`);
      return;
    }
    const sizes = residentByMapping(renderer);
    const matching = (pattern) => [...sizes].filter(([name]) => pattern.test(name)).reduce((sum, [, size]) => sum + size, 0);
    console.log(`${'idle, renderer resident'.padEnd(36)} ${mib(total(sizes))} (anon ${mib(sizes.get('[anon]') ?? 0)}, heap ${mib(sizes.get('[heap]') ?? 0)})`);
    console.log(`${'idle, renderer ICU data'.padEnd(36)} ${mib(matching(/^libicudata/))}`);
    console.log(`${'idle, renderer Chinese fonts'.padEnd(36)} ${mib(matching(/CJK/))}`);
    console.log(`${'idle, JS heap used'.padEnd(36)} ${mib(((await app.page.metrics()).JSHeapUsedSize ?? 0) / 1024)}`);
  } finally {
    await app.stop({ keepHome: true });
  }
}

const home = mkdtempSync(join(tmpdir(), 'merx-start-bench-'));
try {
  await oneStart(home);
  const results = [];
  for (let run = 0; run < runs; run += 1) {
    const result = await oneStart(home);
    results.push(result);
    console.error(`start ${run + 1}/${runs}: ${result.spawnToReadyMs.toFixed(0)} ms to ready`);
  }
  const row = (label, key) => {
    const values = results.map((result) => result[key]).filter((value) => typeof value === 'number');
    if (values.length === 0) return `${label.padEnd(36)} n/a`;
    return `${label.padEnd(36)} median ${median(values).toFixed(0)} ms  (min ${Math.min(...values).toFixed(0)}, max ${Math.max(...values).toFixed(0)}, n ${values.length})`;
  };
  console.log(row('spawn → runtime ready', 'spawnToReadyMs'));
  console.log(row('navigation → DOM interactive', 'navigationToDomInteractiveMs'));
  console.log(row('navigation → first contentful paint', 'navigationToFcpMs'));
  console.log(row('navigation → runtime ready', 'navigationToReadyMs'));
  const assets = entryAssets();
  for (const asset of assets.entry) console.log(`${`loaded at start: ${asset.name}`.padEnd(36)} ${asset.bytes} bytes (gzip ${asset.gzip})`);
  console.log(`${'lazy script chunks'.padEnd(36)} ${assets.lazyChunks}`);
  await idleMemory(home);
} finally {
  rmSync(home, { recursive: true, force: true });
}
