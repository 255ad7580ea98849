// Lint for the interface and the end-to-end scripts: type-aware TypeScript rules and the rules of hooks.
import js from '@eslint/js';
import reactHooks from 'eslint-plugin-react-hooks';
import globals from 'globals';
import tseslint from 'typescript-eslint';

export default tseslint.config(
  { ignores: ['build/**', 'build-*/**', 'dist/**', 'node_modules/**', 'e2e/artifacts/**', 'ui/core/bridge/commands.gen.ts'] },
  {
    files: ['ui/**/*.{ts,tsx}', 'vite.config.ts'],
    extends: [js.configs.recommended, ...tseslint.configs.recommendedTypeChecked],
    languageOptions: {
      parserOptions: { projectService: true, tsconfigRootDir: import.meta.dirname },
    },
    plugins: { 'react-hooks': reactHooks },
    rules: {
      ...reactHooks.configs.recommended.rules,
      '@typescript-eslint/no-unused-vars': ['error', { argsIgnorePattern: '^_', varsIgnorePattern: '^_' }],
    },
  },
  {
    // Test stubs implement async interfaces (async () => value) and drive React through async act(); neither needs an await.
    files: ['ui/**/*.test.{ts,tsx}'],
    rules: { '@typescript-eslint/require-await': 'off' },
  },
  {
    // The shared lower layer: log entries, errors and the bridge serve the shell, the providers and the tools alike.
    files: ['ui/core/**/*.{ts,tsx}'],
    rules: {
      'no-restricted-imports': ['error', { patterns: [{ regex: '^(\\.\\./)+(shell|providers|tools)(/|$)', message: 'ui/core must not depend on ui/shell, ui/providers or ui/tools' }] }],
    },
  },
  {
    // The provider layer sits below the shell: it may use the shared lower modules, never the shell itself.
    files: ['ui/providers/**/*.{ts,tsx}'],
    rules: {
      'no-restricted-imports': ['error', { patterns: [{ regex: '^(\\.\\./)+shell(/|$)', message: 'ui/providers must not depend on ui/shell' }] }],
    },
  },
  {
    // The end-to-end tests and build scripts run in Node; their page callbacks run in the browser.
    files: ['**/*.{js,mjs}'],
    extends: [js.configs.recommended],
    languageOptions: { globals: { ...globals.node, ...globals.browser } },
    rules: {
      'no-unused-vars': ['error', { argsIgnorePattern: '^_', varsIgnorePattern: '^_' }],
    },
  },
);
