// The layer rule on a table of imports: what each layer may and may not import.
import assert from 'node:assert/strict';
import path from 'node:path';
import { test } from 'node:test';
import { importViolation, resolveSpecifier } from './layers.mjs';

const root = '/repo';
const at = (file) => path.join(root, file);

test('imports follow the layers', () => {
  const cases = [
    // from, to, type only, allowed
    ['ui/runtime/records.ts', 'ui/core/bridge/index.ts', false, true],
    ['ui/providers/catalog.ts', 'ui/runtime/preferences.ts', false, true],
    ['ui/tools/shared/pipeline.ts', 'ui/providers/routing.ts', false, true],
    ['ui/tools/main-image/MainImageTool.tsx', 'ui/tools/shared/intake.ts', false, true],
    ['ui/tools/main-image/panels/Plan.tsx', 'ui/tools/main-image/planning.ts', false, true],
    ['ui/shell/MainApp.tsx', 'ui/tools/roi-calculator/RoiTool.tsx', false, true],
    ['ui/main.tsx', 'ui/shell/MainApp.tsx', false, true],
    ['ui/shell/MainApp.tsx', 'ui/assets/app.css', false, true],
    ['ui/tools/shared/hostPort.ts', 'ui/core/bridge/providerRelay.ts', true, true],
    ['ui/tools/main-image/MainImageTool.test.tsx', 'e2e/fakeProvider.mjs', false, true],
    ['ui/core/errors.ts', 'ui/runtime/records.ts', false, false],
    ['ui/core/bridge/index.ts', 'ui/shell/startup.ts', true, false],
    ['ui/runtime/preferences.ts', 'ui/providers/catalog.ts', false, false],
    ['ui/providers/agentCenter.ts', 'ui/tools/shared/drafts.ts', false, false],
    ['ui/tools/shared/intake.ts', 'ui/tools/main-image/planning.ts', false, false],
    ['ui/tools/text-to-image/marketingRun.ts', 'ui/tools/main-image/planning.ts', false, false],
    ['ui/tools/roi-calculator/RoiTool.tsx', 'ui/shell/tools/toolHost.ts', false, false],
    ['ui/tools/roi-calculator/roiPorts.ts', 'ui/core/bridge/index.ts', false, false],
    ['ui/tools/main-image/imageSetRun.ts', 'e2e/fakeProvider.mjs', false, false],
    ['ui/tools/shared/testing/loopbackPort.ts', 'ui/core/bridge/providerRelay.ts', false, true],
  ];
  for (const [from, to, typeOnly, allowed] of cases) {
    const why = importViolation(at(from), at(to), root, typeOnly);
    assert.equal(why === null, allowed, `${from} → ${to}: ${why ?? 'allowed'}`);
  }
});

test('relative specifiers resolve as the bundler resolves them', () => {
  const files = new Set([at('ui/core/bridge/index.ts'), at('ui/runtime/records.ts'), at('ui/shell/App.tsx')]);
  const exists = (file) => files.has(file);
  assert.equal(resolveSpecifier(at('ui/runtime/a.ts'), '../core/bridge', exists), at('ui/core/bridge/index.ts'));
  assert.equal(resolveSpecifier(at('ui/runtime/a.ts'), './records', exists), at('ui/runtime/records.ts'));
  assert.equal(resolveSpecifier(at('ui/shell/b.ts'), './App', exists), at('ui/shell/App.tsx'));
  assert.equal(resolveSpecifier(at('ui/shell/b.ts'), 'react', exists), null);
});
