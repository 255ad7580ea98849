// @vitest-environment jsdom
import { act } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { builtInProviders } from '../../providers/catalog';
import { defaultAppPreferences } from '../../runtime/preferences';
import { toolDraftConfigs, toolDraftKey } from '../shared/drafts';
import { getPlatformProfile } from '../../core/platformProfiles';
import { testToolHost } from '../shared/testing/testHost';
import type { ToolRuntimeContext } from '../shared/toolRuntimeContext';
import { CompetitorTemplateTool } from './CompetitorTemplateTool';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let root: Root | undefined;
let container: HTMLDivElement;
let logged: { event: string; message: string; metadata?: Record<string, unknown> }[];

function context(): ToolRuntimeContext {
  const providers = builtInProviders();
  const noop = vi.fn();
  return {
    platform: getPlatformProfile('amazon'),
    setPlatformId: noop,
    provider: providers[0],
    providers,
    providerKeyPresence: { apimart: true },
    selectedProviderId: 'apimart',
    providerKeyReady: true,
    resolveProviderKeyReady: (id) => id === 'apimart',
    storageInfo: undefined,
    preferences: defaultAppPreferences(),
    assets: [],
    loadGalleryAssets: () => Promise.resolve([]),
    loadTaskRecords: () => Promise.resolve([]),
    setToolAgentBinding: noop,
    log: (entries) =>
      logged.push(
        ...entries.map((entry) => ({ event: entry.event ?? '', message: entry.message, metadata: entry.metadata })),
      ),
    enqueueTask: vi.fn(),
    updateTask: noop,
    recordAsset: vi.fn(),
    recordExportedAsset: vi.fn(),
    saveToolRun: noop,
    updateToolRun: noop,
    roiHistory: [],
    saveRoiHistory: noop,
    updateRoiHistory: noop,
    deleteRoiHistory: noop,
    host: testToolHost(),
  };
}

const reference = (id: string, name: string) => ({
  id,
  name,
  mime: 'image/png',
  size: 100,
  localPath: `/workspace/references/${name}`,
});

// A restored table: a default picture one, one complete row and its finished result.
const draft = {
  version: 2,
  outputRatio: '1:1',
  agentId: '__default',
  globalRequirement: '',
  defaultSource: reference('ref_default', 'shirt.png'),
  rows: [
    {
      id: 'row_1',
      requirement: '',
      source: reference('ref_source', 'shirt.png'),
      template: reference('ref_template', 'model.png'),
      result: {
        id: 'result_1',
        title: '套版结果 1',
        state: 'ready',
        sourceUrl: 'merx-asset://local/workspace/results/one.png',
      },
    },
  ],
  updatedAt: '2026-12-15T00:00:00.000Z',
};

async function render() {
  container = document.createElement('div');
  document.body.appendChild(container);
  root = createRoot(container);
  await act(() => Promise.resolve(root?.render(<CompetitorTemplateTool context={context()} />)));
}

beforeEach(() => {
  localStorage.clear();
  localStorage.setItem(toolDraftKey(toolDraftConfigs['competitor-template']), JSON.stringify(draft));
  logged = [];
});
afterEach(() => {
  act(() => root?.unmount());
  container.remove();
});

describe('CompetitorTemplateTool previews', () => {
  it.each([
    [
      'the result',
      '.result-cell img',
      '套版结果 1',
      'competitor_template.result_preview_opened',
      '竞品图套版结果预览已打开',
    ],
    [
      'the row picture one',
      '[data-slot="source"] img',
      '第 1 行 · 图一素材 · shirt.png',
      'competitor_template.reference_preview_opened',
      '竞品图套版参考图预览已打开',
    ],
    [
      'the row competitor picture',
      '[data-slot="template"] img',
      '第 1 行 · 图二竞品图 · model.png',
      'competitor_template.reference_preview_opened',
      '竞品图套版参考图预览已打开',
    ],
    [
      'the default picture one',
      '.default-source img',
      '默认图一素材 · shirt.png',
      'competitor_template.reference_preview_opened',
      '竞品图套版参考图预览已打开',
    ],
  ])(
    'clicking %s opens the preview titled by it and logs the opening',
    async (_name, selector, title, event, message) => {
      await render();
      const picture = container.querySelector<HTMLImageElement>(selector);
      expect(picture).not.toBeNull();
      act(() => picture?.click());
      expect(container.querySelector('[role="dialog"] h4')?.textContent).toBe(title);
      expect(logged.filter((entry) => entry.event === event)).toEqual([expect.objectContaining({ message })]);
    },
  );
});
