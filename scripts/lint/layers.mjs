// The interface's layers, lowest first, and which imports they allow. Shared by the ESLint rule (one import at
// a time, in the editor and in the test command) and by check-imports.mjs (the whole graph, for cycles).
//
//   core → runtime → providers → tools/shared → tools/<tool id> → shell → the entry (ui/main.tsx)
//
// A file may import its own layer and the layers below it; a tool imports its own folder and tools/shared,
// never another tool; tools reach the host through ToolRuntimeContext, so they import the bridge for its
// types only. ui/assets serves every layer; e2e/ (the fake provider) serves tests, benchmarks and their
// fixtures only.
import path from 'node:path';

export const LAYERS = ['core', 'runtime', 'providers', 'tools/shared', 'tools/<tool>', 'shell', 'entry'];

/** Where a file sits: its layer's rank and name, and for a tool its id; null outside the layered folders. */
export function layerOf(file, root) {
  const rel = path.relative(root, file).split(path.sep).join('/');
  if (rel === 'ui/main.tsx') return { rank: 6, name: 'entry' };
  const match = /^ui\/(core|runtime|providers|shell|assets)\//.exec(rel);
  if (match) {
    const name = match[1];
    if (name === 'assets') return { rank: -1, name: 'assets' };
    return { rank: LAYERS.indexOf(name), name };
  }
  const tool = /^ui\/tools\/([^/]+)\//.exec(rel);
  if (tool) return tool[1] === 'shared' ? { rank: 3, name: 'tools/shared' } : { rank: 4, name: `tools/${tool[1]}`, tool: tool[1] };
  if (rel.startsWith('e2e/')) return { rank: -2, name: 'e2e' };
  return null;
}

// Tests, benchmarks and their fixtures (a testing/ folder) may reach the fake provider and the bridge directly.
const isTestOrBench = (file) => /\.(test|bench)\.[cm]?[jt]sx?$/.test(file) || /[\\/]testing[\\/]/.test(file);

/**
 * Why `from` may not import `to` (both absolute paths), or null when it may. `typeOnly` marks an import that
 * brings types only.
 */
export function importViolation(from, to, root, typeOnly = false) {
  const source = layerOf(from, root);
  const target = layerOf(to, root);
  if (!source || !target || source.rank < 0) return null;
  if (target.name === 'assets') return null;
  if (target.name === 'e2e') return isTestOrBench(from) ? null : `${source.name} must not import e2e/ outside tests`;
  if (target.rank > source.rank) return `${source.name} must not import ${target.name} (a higher layer)`;
  if (source.tool && target.tool && source.tool !== target.tool) {
    return `${source.name} must not import ${target.name}: tools share code through tools/shared`;
  }
  const rel = path.relative(root, to).split(path.sep).join('/');
  if (source.name.startsWith('tools/') && rel.startsWith('ui/core/bridge/') && !typeOnly && !isTestOrBench(from)) {
    return `${source.name} must not call the bridge: tools reach the host through ToolRuntimeContext`;
  }
  return null;
}

const EXTENSIONS = ['', '.ts', '.tsx', '.js', '.mjs', '/index.ts', '/index.tsx'];

/** The file a relative specifier names, as Vite and TypeScript resolve it here; null for packages. */
export function resolveSpecifier(from, specifier, exists) {
  if (!specifier.startsWith('.')) return null;
  const base = path.resolve(path.dirname(from), specifier);
  for (const extension of EXTENSIONS) {
    if (exists(base + extension)) return base + extension;
  }
  return base;
}
