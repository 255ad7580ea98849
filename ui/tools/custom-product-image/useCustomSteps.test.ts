// @vitest-environment jsdom
// The step runner: a step without an image route is refused, a running step is marked busy until it ends,
// the notice says how it ended, and uploaded reference addresses are written back to the pictures.
import { act, createElement, useState } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { builtInProviders } from '../../providers/catalog';
import type { ProviderRoute, RoutingContext } from '../../providers/routing';
import type { AppStorageInfo } from '../../core/bridge/types';
import { testToolHost } from '../shared/testing/testHost';
import type { ToolRuntimeContext } from '../shared/toolRuntimeContext';
import type { KindReference } from './customDraft';
import { printPreviewSlot } from './customModel';
import type { CustomStepInput, CustomStepResult } from './customRun';
import { PROVIDER_MISSING, useCustomSteps } from './useCustomSteps';

const runCustomStep = vi.hoisted(() => vi.fn<(input: CustomStepInput) => Promise<CustomStepResult>>());
vi.mock('./customRun', () => ({ runCustomStep }));

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let root: Root | undefined;
let steps: ReturnType<typeof useCustomSteps>;
let references: KindReference[];
let notices: string[];

const reference: KindReference = {
  id: 'ref-1',
  kind: 'print-product',
  name: 'cup.png',
  mime: 'image/png',
  size: 10,
  localPath: '/ws/cup.png',
  previewUrl: 'merx-asset://local/ws/cup.png',
};
const context = {
  host: testToolHost(),
  storageInfo: { workspaceDir: '/ws', appDataDir: '/data' } as AppStorageInfo,
  log: () => undefined,
} as unknown as ToolRuntimeContext;
const provider = builtInProviders()[0];
const route = { provider, model: 'image-model', kind: 'image' } as ProviderRoute;

function render(imageRoute: ProviderRoute | undefined) {
  function Probe() {
    const [current, setReferences] = useState<KindReference[]>([reference]);
    references = current;
    steps = useCustomSteps({
      context,
      routing: {} as RoutingContext,
      imageRoute,
      notify: (message) => notices.push(message),
      setReferences,
    });
    return null;
  }
  root = createRoot(document.createElement('div'));
  act(() => root?.render(createElement(Probe)));
}

const options = {
  productName: '贴纸',
  summary: '贴纸 · 白底预览',
  prompt: 'prompt',
  slots: [printPreviewSlot()],
  references: [reference],
  sources: [],
  onSlot: () => undefined,
  success: '白底预览已生成，结果已写入画廊。',
};

beforeEach(() => {
  notices = [];
  runCustomStep.mockReset();
});
afterEach(() => act(() => root?.unmount()));

describe('useCustomSteps', () => {
  it('refuses a step without an image route', async () => {
    render(undefined);
    let ok: boolean | undefined;
    await act(async () => {
      ok = await steps.runStep('print_preview', 'print_preview', options);
    });
    expect(ok).toBe(false);
    expect(notices).toEqual([PROVIDER_MISSING]);
    expect(runCustomStep).not.toHaveBeenCalled();
  });

  it('marks the step busy while it runs and writes uploaded addresses back', async () => {
    let finish: (result: CustomStepResult) => void = () => undefined;
    runCustomStep.mockImplementation((input) => {
      input.onReferences?.([{ ...reference, remoteUrl: 'https://cdn.example/cup.png' }]);
      return new Promise((resolve) => (finish = resolve));
    });
    render(route);
    let running: Promise<boolean> | undefined;
    act(() => {
      running = steps.runStep('print_preview', 'print_preview', options);
    });
    expect(steps.busySteps.has('print_preview')).toBe(true);
    expect(references[0].remoteUrl).toBe('https://cdn.example/cup.png');
    expect(runCustomStep).toHaveBeenCalledWith(
      expect.objectContaining({ provider, model: 'image-model', ownedRoots: ['/ws', '/data'], type: 'print_preview' }),
    );
    await act(async () => {
      finish({ saved: 1, status: 'succeeded' });
      expect(await running).toBe(true);
    });
    expect(steps.busySteps.size).toBe(0);
    expect(notices).toEqual([options.success]);
  });

  it.each([
    ['its message', '上游超时。', '上游超时。'],
    ['the default message', undefined, '定制品生图失败。'],
  ])('a failed step clears its busy mark and notices %s', async (_name, message, notice) => {
    runCustomStep.mockResolvedValue({ saved: 0, status: 'failed', message });
    render(route);
    let ok: boolean | undefined;
    await act(async () => {
      ok = await steps.runStep('print_4k', 'print_4k', options);
    });
    expect(ok).toBe(false);
    expect(steps.busySteps.size).toBe(0);
    expect(notices).toEqual([notice]);
  });
});
