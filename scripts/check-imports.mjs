#!/usr/bin/env node
// Reads every import of the interface (static, dynamic, re-exports, test mocks) and fails when one goes up a
// layer or when modules import each other in a cycle. Run: node scripts/check-imports.mjs [--graph]
// (--graph prints the edges between folders, lowest layer first).
import fs from 'node:fs';
import path from 'node:path';
import ts from 'typescript';
import { importViolation, layerOf, resolveSpecifier } from './lint/layers.mjs';

const root = path.resolve(path.dirname(new URL(import.meta.url).pathname), '..');
const files = [];
(function walk(dir) {
  for (const entry of fs.readdirSync(dir, { withFileTypes: true })) {
    const full = path.join(dir, entry.name);
    if (entry.isDirectory()) walk(full);
    else if (/\.(ts|tsx)$/.test(entry.name) && !entry.name.endsWith('.d.ts')) files.push(full);
  }
})(path.join(root, 'ui'));

const isFile = (file) => fs.existsSync(file) && fs.statSync(file).isFile();
const mockPattern = /\bvi\.(?:mock|importActual|doMock)(?:<[^>]*>)?\(\s*['"]([^'"]+)['"]/g;
const typeOnlyPattern = (specifier) =>
  new RegExp(`^\\s*(?:import|export)\\s+type\\s[^;]*?from\\s*['"]${specifier.replace(/[.*+?^${}()|[\]\\/]/g, '\\$&')}['"]`, 'm');

const graph = new Map();
const problems = [];
for (const file of files) {
  const text = fs.readFileSync(file, 'utf8');
  const specifiers = new Set(ts.preProcessFile(text, true, true).importedFiles.map((entry) => entry.fileName));
  for (const match of text.matchAll(mockPattern)) specifiers.add(match[1]);
  const edges = new Set();
  for (const specifier of specifiers) {
    const target = resolveSpecifier(file, specifier, isFile);
    if (!target) continue;
    if (!isFile(target)) {
      problems.push(`${path.relative(root, file)}: '${specifier}' names no file`);
      continue;
    }
    const why = importViolation(file, target, root, typeOnlyPattern(specifier).test(text));
    if (why) problems.push(`${path.relative(root, file)}: ${why}: '${specifier}'`);
    if (/\.(ts|tsx)$/.test(target) && target.startsWith(path.join(root, 'ui') + path.sep)) edges.add(target);
  }
  graph.set(file, edges);
}

// Cycles: the strongly connected components with more than one module (Tarjan).
let counter = 0;
const index = new Map();
const low = new Map();
const stack = [];
const onStack = new Set();
const cycles = [];
function connect(node) {
  index.set(node, counter);
  low.set(node, counter);
  counter += 1;
  stack.push(node);
  onStack.add(node);
  for (const next of graph.get(node) ?? []) {
    if (!index.has(next)) {
      connect(next);
      low.set(node, Math.min(low.get(node), low.get(next)));
    } else if (onStack.has(next)) low.set(node, Math.min(low.get(node), index.get(next)));
  }
  if (low.get(node) === index.get(node)) {
    const component = [];
    let member;
    do {
      member = stack.pop();
      onStack.delete(member);
      component.push(member);
    } while (member !== node);
    if (component.length > 1 || graph.get(node)?.has(node)) cycles.push(component);
  }
}
for (const file of graph.keys()) if (!index.has(file)) connect(file);
for (const cycle of cycles) problems.push(`import cycle: ${cycle.map((file) => path.relative(root, file)).sort().join(' ↔ ')}`);

if (process.argv.includes('--graph')) {
  const folder = (file) => {
    const layer = layerOf(file, root);
    return layer ? `${layer.rank} ${layer.name}` : path.relative(root, path.dirname(file));
  };
  const counts = new Map();
  for (const [file, targets] of graph) {
    for (const target of targets) {
      const key = `${folder(file)} → ${folder(target)}`;
      if (folder(file) !== folder(target)) counts.set(key, (counts.get(key) ?? 0) + 1);
    }
  }
  for (const [key, count] of [...counts].sort()) console.log(`${String(count).padStart(4)}  ${key}`);
}

const edgeCount = [...graph.values()].reduce((sum, targets) => sum + targets.size, 0);
if (problems.length > 0) {
  for (const problem of problems) console.error(problem);
  console.error(`check-imports: ${problems.length} problem(s) in ${files.length} files`);
  process.exit(1);
}
console.log(`check-imports: ${files.length} files, ${edgeCount} imports, no upward import, no cycle`);
