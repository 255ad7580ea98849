import { defineConfig } from 'vitest/config';
import react from '@vitejs/plugin-react';

// The web view is QtWebEngine 6.4 (Chromium 102); the bundle must not use newer syntax.
export default defineConfig({
  root: 'ui',
  base: './',
  plugins: [react()],
  build: {
    target: 'chrome102',
    outDir: '../dist/ui',
    emptyOutDir: true,
    assetsInlineLimit: 0,
  },
  test: {
    root: '.',
    include: ['ui/**/*.test.ts', 'ui/**/*.test.tsx'],
    environment: 'node',
  },
});
