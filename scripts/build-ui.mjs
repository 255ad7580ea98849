#!/usr/bin/env node
// Builds the interface into <out>/dist and writes <out>/ui.qrc listing every file, for embedding in the host.
import { execFileSync } from 'node:child_process';
import { copyFileSync, readdirSync, statSync, writeFileSync, mkdirSync } from 'node:fs';
import { dirname, join, relative, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { build } from 'vite';

const root = join(dirname(fileURLToPath(import.meta.url)), '..');
const outIndex = process.argv.indexOf('--out');
const outDir = resolve(outIndex > 0 ? process.argv[outIndex + 1] : join(root, 'build', 'ui'));
const distDir = join(outDir, 'dist');

execFileSync(process.execPath, [join(root, 'scripts', 'gen-bridge.mjs'), '--check'], { stdio: 'inherit' });
mkdirSync(outDir, { recursive: true });
await build({
  configFile: join(root, 'vite.config.ts'),
  logLevel: 'warn',
  build: { outDir: distDir, emptyOutDir: true },
});

// The native window icon, under a fixed name.
copyFileSync(join(root, 'ui', 'assets', 'icon.svg'), join(distDir, 'app-icon.svg'));

function listFiles(dir) {
  return readdirSync(dir).flatMap((name) => {
    const path = join(dir, name);
    return statSync(path).isDirectory() ? listFiles(path) : [path];
  });
}

const escapeXml = (text) => text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
const entries = listFiles(distDir)
  .sort()
  .map((file) => {
    const alias = relative(distDir, file).split('\\').join('/');
    return `    <file alias="${escapeXml(alias)}">${escapeXml(file)}</file>`;
  });
writeFileSync(
  join(outDir, 'ui.qrc'),
  `<!DOCTYPE RCC><RCC version="1.0">\n  <qresource prefix="/ui">\n${entries.join('\n')}\n  </qresource>\n</RCC>\n`,
);
console.log(`build-ui: ${entries.length} files embedded from ${relative(root, distDir)}`);
