#!/usr/bin/env node
// On-demand benchmark, not a test: how long a tool window takes from `open_tool_window` to its first rendered
// tool, and how much memory one open tool window adds (the PSS of the processes that appear for it), each
// beside the main window's own start. Run after a build:  node e2e/bench/toolWindow.bench.mjs [--runs N]
import { readFileSync, readdirSync } from 'node:fs';
import { attachToolWindowPage, startApp } from '../harness.mjs';

const runs = Number(process.argv[process.argv.indexOf('--runs') + 1]) || 3;
const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

function descendants(rootPid) {
  const children = new Map();
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, 'utf8');
      const parent = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (!children.has(parent)) children.set(parent, []);
      children.get(parent).push(Number(name));
    } catch {
      // gone meanwhile
    }
  }
  const found = [];
  const queue = [rootPid];
  while (queue.length > 0) {
    const pid = queue.shift();
    for (const child of children.get(pid) ?? []) {
      found.push(child);
      queue.push(child);
    }
  }
  return found;
}

function pssKiB(pid) {
  try {
    const line = readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8').split('\n').find((text) => text.startsWith('Pss:'));
    return line ? Number(line.split(/\s+/)[1]) : 0;
  } catch {
    return 0;
  }
}

const commandOf = (pid) => {
  try {
    return readFileSync(`/proc/${pid}/comm`, 'utf8').trim();
  } catch {
    return '';
  }
};

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

const results = [];
for (let run = 0; run < runs; run += 1) {
  const startedAt = performance.now();
  const app = await startApp();
  try {
    await app.page.waitForSelector('[data-runtime-ready="true"]', { timeout: 60_000 });
    const mainStartMs = performance.now() - startedAt;
    await sleep(1500);
    const appPids = descendants(app.process.pid).filter((pid) => /merx|QtWebEngine/.test(commandOf(pid)));
    const mainPss = appPids.reduce((sum, pid) => sum + pssKiB(pid), 0);

    const openedAt = performance.now();
    const answer = await app.page.evaluate(() => window.merxHost.invoke('open_tool_window', { toolId: 'roi-calculator', title: 'MERX · bench' }));
    if (answer !== true) throw new Error(`open_tool_window answered ${JSON.stringify(answer)}`);
    const toolPage = await attachToolWindowPage(app.browser, 'roi-calculator', { timeout: 60_000 });
    await toolPage.waitForSelector('[data-tool-ready="true"] .tool-window-body > *', { timeout: 60_000 });
    const firstToolMs = performance.now() - openedAt;
    await sleep(1500);
    const before = new Set(appPids);
    const after = descendants(app.process.pid).filter((pid) => /merx|QtWebEngine/.test(commandOf(pid)));
    const newPids = after.filter((pid) => !before.has(pid));
    const extraPss = newPids.reduce((sum, pid) => sum + pssKiB(pid), 0);
    const totalPss = after.reduce((sum, pid) => sum + pssKiB(pid), 0);
    results.push({ mainStartMs, firstToolMs, mainPss, extraPss, growthPss: totalPss - mainPss, newProcesses: newPids.length });
  } finally {
    await app.stop();
  }
}

const mib = (kib) => (kib / 1024).toFixed(1);
for (const [index, row] of results.entries()) {
  console.log(
    `run ${index + 1}: main window start ${row.mainStartMs.toFixed(0)} ms, open_tool_window → first tool ${row.firstToolMs.toFixed(0)} ms; ` +
      `main PSS ${mib(row.mainPss)} MiB, tool window new processes ${row.newProcesses} (${mib(row.extraPss)} MiB PSS), total growth ${mib(row.growthPss)} MiB`,
  );
}
console.log(
  `median of ${results.length}: main start ${median(results.map((row) => row.mainStartMs)).toFixed(0)} ms, tool window ${median(results.map((row) => row.firstToolMs)).toFixed(0)} ms; ` +
    `main PSS ${mib(median(results.map((row) => row.mainPss)))} MiB, tool window new-process PSS ${mib(median(results.map((row) => row.extraPss)))} MiB, total growth ${mib(median(results.map((row) => row.growthPss)))} MiB`,
);
