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
import { MainImageTool } from './MainImageTool';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let root: Root | undefined;
let container: HTMLDivElement;
const DRAFT_KEY = toolDraftKey(toolDraftConfigs['main-image']);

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
    log: noop,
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

async function render() {
  container = document.createElement('div');
  document.body.appendChild(container);
  root = createRoot(container);
  await act(() => Promise.resolve(root?.render(<MainImageTool context={context()} />)));
}

const text = (selector: string) => container.querySelector(selector)?.textContent ?? '';
const runButton = () => container.querySelector('[data-testid="run-all"]') as HTMLButtonElement;

function setNumber(input: HTMLInputElement, value: string) {
  Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')?.set?.call(input, value);
  input.dispatchEvent(new Event('input', { bubbles: true }));
}

beforeEach(() => localStorage.clear());
afterEach(() => {
  act(() => root?.unmount());
  container.remove();
});

describe('MainImageTool', () => {
  it('starts with the default plan, waits for a photo and writes its draft', async () => {
    await render();
    expect(text('[data-testid="run-status"]')).toContain('等待输入商品信息并生成出图策略');
    expect(container.querySelectorAll('[data-testid="slot-card"]')).toHaveLength(6);
    expect(runButton().disabled).toBe(true);
    expect(runButton().title).toBe('请上传至少一张商品主体图');
    expect(text('.readiness')).toContain('系统配置：图片生成配置已就绪');
    const stored = JSON.parse(localStorage.getItem(DRAFT_KEY) ?? '{}') as {
      version?: number;
      selectedModuleIds?: string[];
    };
    expect(stored.version).toBe(1);
    expect(stored.selectedModuleIds).toHaveLength(6);
  });

  it('changing a count syncs the modules, the slots and the notice', async () => {
    await render();
    const detailCount = container.querySelector('.config-table tbody tr:nth-child(2) input') as HTMLInputElement;
    await act(() => Promise.resolve(setNumber(detailCount, '5')));
    expect(text('[data-testid="tool-notice"]')).toBe('已同步详情页场景图数量和包含模块：5 张。请重新智能优化后生成。');
    expect(container.querySelectorAll('[data-testid="slot-card"]')).toHaveLength(9);
  });

  it('a restored browser-session photo blocks the run until it is picked again', async () => {
    localStorage.setItem(
      DRAFT_KEY,
      JSON.stringify({
        version: 1,
        productName: '杯子',
        productImages: [{ id: 'ref_x', name: 'x.png', mime: 'image/png', size: 3, localPath: 'browser-session:x.png' }],
      }),
    );
    await render();
    expect(text('[data-testid="tool-notice"]')).toBe('已恢复上次填写内容；Web 端图片需重新选择后才能继续生成。');
    expect(runButton().title).toBe('Web 端恢复的图片无法直接上传，请重新选择图片文件');
    expect(text('.readiness')).toContain('商品主体图：Web 端需重新选择图片');
  });
});
