// @vitest-environment jsdom
import { act } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { TINY_PNG } from '../../../e2e/fakeProvider.mjs';
import { builtInProviders } from '../../providers/catalog';
import { defaultAppPreferences } from '../../runtime/preferences';
import { toolDraftConfigs, toolDraftKey } from '../shared/drafts';
import { getPlatformProfile } from '../../core/platformProfiles';
import { testToolHost } from '../shared/testing/testHost';
import type { ToolRuntimeContext } from '../shared/toolRuntimeContext';
import { CustomProductImageTool } from './CustomProductImageTool';

const optimize = vi.hoisted(() => vi.fn<() => Promise<string>>());
vi.mock('../../providers/providerClient', async (original) => ({
  ...(await original<object>()),
  optimizeCustomizationRequirement: optimize,
}));

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let root: Root | undefined;
let container: HTMLDivElement;
let logged: { event: string; message: string; category?: string }[];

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
        ...entries.map((entry) => ({ event: entry.event ?? '', message: entry.message, category: entry.category })),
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
    host: testToolHost({
      saveBinaryAsset: (bytes: Uint8Array, contentType: string, target: { subdir: string; defaultFilename: string }) =>
        Promise.resolve({
          filePath: `/workspace/${target.subdir}/${target.defaultFilename}`,
          bytes: bytes.length,
          contentType,
          uri: `merx-asset://local/workspace/${target.subdir}/${target.defaultFilename}`,
        }),
    }),
  };
}

async function render() {
  container = document.createElement('div');
  document.body.appendChild(container);
  root = createRoot(container);
  await act(() => Promise.resolve(root?.render(<CustomProductImageTool context={context()} />)));
}

const field = (kind: string) => container.querySelector(`.reference-field[data-kind="${kind}"]`) as HTMLElement;
const notice = () => container.querySelector('[data-testid="tool-notice"]')?.textContent ?? '';

async function drop(target: HTMLElement, files: File[]) {
  const event = new Event('drop', { bubbles: true, cancelable: true });
  Object.defineProperty(event, 'dataTransfer', { value: { files } });
  await act(async () => {
    target.dispatchEvent(event);
    // Let the intake's file read and save settle.
    await new Promise((resolve) => setTimeout(resolve, 0));
  });
  return event;
}

async function showBasicFlow() {
  const tab = Array.from(container.querySelectorAll('.tabs button')).find(
    (button) => button.textContent === '基础品定制',
  ) as HTMLButtonElement;
  await act(() => Promise.resolve(tab.click()));
}

beforeEach(() => {
  localStorage.clear();
  logged = [];
  URL.createObjectURL = vi.fn(() => 'blob:dropped');
  URL.revokeObjectURL = vi.fn();
});
afterEach(() => {
  act(() => root?.unmount());
  container.remove();
});

describe('CustomProductImageTool reference drops', () => {
  it.each([
    ['print', 'print-product', '产品图片已更新。'],
    ['basic', 'basic-product', '商品主体图已更新。'],
    ['basic', 'pattern', '定制图案已更新。'],
  ])('a picture dropped on the %s flow field %s becomes that reference', async (flow, kind, message) => {
    await render();
    if (flow === 'basic') await showBasicFlow();
    const event = await drop(field(kind), [new File([new Uint8Array(TINY_PNG)], 'cup.png', { type: 'image/png' })]);
    expect(event.defaultPrevented).toBe(true);
    expect(notice()).toBe(message);
    expect(field(kind).querySelector('img')?.getAttribute('alt')).toBe('cup.png');
    expect(logged).toContainEqual(
      expect.objectContaining({
        event: 'custom_product_image.reference_uploaded',
        message: '定制类产品生图参考图已更新',
      }),
    );
    const draft = JSON.parse(
      localStorage.getItem(Object.keys(localStorage).find((key) => key.includes('custom-product-image')) ?? '') ?? '{}',
    ) as { references?: { kind: string; name: string }[] };
    expect(draft.references).toEqual([expect.objectContaining({ kind, name: 'cup.png' })]);
  });

  it('clicking a reference opens its preview and logs it', async () => {
    await render();
    await drop(field('print-product'), [new File([new Uint8Array(TINY_PNG)], 'sticker.png', { type: 'image/png' })]);
    act(() => (field('print-product').querySelector('img') as HTMLImageElement).click());
    expect(container.querySelector('[role="dialog"]')?.getAttribute('aria-label')).toBe('sticker.png');
    expect(logged).toContainEqual(
      expect.objectContaining({
        event: 'custom_product_image.reference_preview_opened',
        message: '定制类产品生图参考图预览已打开',
      }),
    );
  });

  it('a drop without a picture is refused and leaves the field empty', async () => {
    await render();
    await drop(field('print-product'), [new File(['hello'], 'notes.txt', { type: 'text/plain' })]);
    expect(notice()).toBe('仅支持上传图片文件。');
    expect(field('print-product').querySelector('img')).toBeNull();
    // An empty field names what it takes once: the print flow's title already says "上传".
    expect(field('print-product').textContent).toContain('上传产品图片');
    expect(field('print-product').textContent).not.toContain('上传上传');
    expect(logged).toContainEqual(
      expect.objectContaining({
        event: 'custom_product_image.reference_upload_skipped',
        message: '上传文件中没有可用图片',
      }),
    );
  });

  it('a dragged picture over a field is accepted as a drop target', async () => {
    await render();
    const event = new Event('dragover', { bubbles: true, cancelable: true });
    act(() => {
      field('print-product').dispatchEvent(event);
    });
    expect(event.defaultPrevented).toBe(true);
  });
});

describe('CustomProductImageTool basic flow events', () => {
  const view = (n: number, title: string, ready: boolean) => ({
    id: `basic-view-${n}-slot_${n}`,
    title,
    state: ready ? 'ready' : 'empty',
    ...(ready ? { sourceUrl: `merx-asset://local/ws/${n}.png` } : {}),
  });
  const seed = () =>
    localStorage.setItem(
      toolDraftKey(toolDraftConfigs['custom-product-image']),
      JSON.stringify({
        version: 1,
        mode: 'basic',
        references: [],
        basicProductName: '保温杯',
        customizationType: 'logo',
        requirement: '杯身正面居中',
        basicResults: [view(1, '正面定制效果', true), view(2, '侧面定制效果', true), view(3, '背面定制效果', false)],
        updatedAt: '',
      }),
    );
  const views = () => Array.from(container.querySelectorAll<HTMLElement>('[data-testid="custom-slot"]'));
  const button = (label: string) =>
    Array.from(container.querySelectorAll('button')).find((item) => item.textContent === label) as HTMLButtonElement;

  it.each(['Enter', ' '])('the key %j selects a ready view and logs the choice', async (key) => {
    seed();
    await render();
    act(() => void views()[1].dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true })));
    expect(views()[1].className).toContain('selected');
    expect(logged).toContainEqual(
      expect.objectContaining({ event: 'custom_product_image.result_selected', message: '基础品定制结果已选择' }),
    );
  });

  it('a view that is not ready ignores the key', async () => {
    seed();
    await render();
    act(() => void views()[2].dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true })));
    expect(views()[2].className).not.toContain('selected');
    expect(logged.some((entry) => entry.event === 'custom_product_image.result_selected')).toBe(false);
  });

  it.each([
    [
      'a changed answer',
      '杯身正面居中，约占 35%，UV 打印。',
      'AI 已优化定制要求，内容已更新。',
      '基础品定制要求优化完成，内容已更新',
    ],
    [
      'the same answer',
      '杯身正面居中',
      'AI 已检查定制要求，返回内容与当前要求一致。',
      '基础品定制要求优化完成，内容无变化',
    ],
  ])('optimising with %s logs a provider entry', async (_name, answer, notice, message) => {
    seed();
    optimize.mockResolvedValueOnce(answer);
    await render();
    await act(async () => {
      button('AI 优化要求').click();
      await Promise.resolve();
    });
    expect(container.querySelector('[data-testid="tool-notice"]')?.textContent).toBe(notice);
    expect(logged).toContainEqual({
      event: 'custom_product_image.requirement_optimized',
      message,
      category: 'provider',
    });
  });
});
