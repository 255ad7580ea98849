// @vitest-environment jsdom
import { act } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { LogEntry } from '../../core/logEntries';
import { defaultAppPreferences } from '../../runtime/preferences';
import type { RoiHistoryRecord } from '../../runtime/records';
import { builtInProviders } from '../../providers/catalog';
import { testToolHost } from '../shared/testing/testHost';
import type { ToolRuntimeContext } from '../shared/toolRuntimeContext';
import { getPlatformProfile } from '../../core/platformProfiles';
import type { RoiPorts } from './roiPorts';
import { INVALID_SINGLE_EXPORT, RoiWorkbench } from './RoiTool';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let root: Root;
let container: HTMLDivElement;
let logged: LogEntry[];
const fakes = {
  saveDataUrl: vi.fn((request: { defaultFilename: string }) =>
    Promise.resolve<string | null>(`/ws/assets/exports/${request.defaultFilename}`),
  ),
  revealPath: vi.fn(() => Promise.resolve(true)),
  canReveal: vi.fn(() => true),
  copyText: vi.fn(() => Promise.resolve()),
  createCanvas: vi.fn(() => null),
  assetUri: vi.fn((path: string) => `asset://${path}`),
  analyze: vi.fn(() => Promise.resolve('ok')),
};
const ports: RoiPorts = fakes;
let context: ToolRuntimeContext;

const record = (patch: Partial<RoiHistoryRecord> = {}): RoiHistoryRecord => ({
  id: 'h1',
  mode: 'single',
  productName: '保温杯',
  platformId: '京东',
  platformName: '京东',
  providerId: 'apimart',
  providerName: 'APIMart',
  modelName: 'gpt-5.4-mini',
  templateName: '京东模板',
  inputValues: { price: 50, cost: 50 },
  // As read back from the database: +∞ was written as null.
  roiResult: { revenue: 50, netProfit: 0, breakEvenRoas: null, roi: 0, feeBreakdown: [] },
  aiAnalysis: '## 1. 一句话结论\n<b>暂不建议</b>投放，先把成本降到三十元以内再测试',
  createdAt: new Date().toISOString(),
  ...patch,
});

function render(history: RoiHistoryRecord[]) {
  logged = [];
  for (const fake of Object.values(fakes)) fake.mockClear();
  const providers = builtInProviders();
  context = {
    platform: getPlatformProfile('京东'),
    setPlatformId: vi.fn(),
    provider: providers[0],
    providers,
    providerKeyPresence: {},
    selectedProviderId: providers[0].id,
    providerKeyReady: false,
    resolveProviderKeyReady: () => false,
    storageInfo: undefined,
    preferences: defaultAppPreferences(),
    assets: [],
    loadGalleryAssets: vi.fn(() => Promise.resolve([])),
    loadTaskRecords: vi.fn(() => Promise.resolve([])),
    setToolAgentBinding: vi.fn(),
    log: (entries) => logged.push(...entries),
    enqueueTask: vi.fn(),
    updateTask: vi.fn(),
    recordAsset: vi.fn(),
    recordExportedAsset: vi.fn(),
    saveToolRun: vi.fn(),
    updateToolRun: vi.fn(),
    roiHistory: history,
    saveRoiHistory: vi.fn(),
    updateRoiHistory: vi.fn(),
    deleteRoiHistory: vi.fn(),
    host: testToolHost(),
  };
  container = document.createElement('div');
  document.body.appendChild(container);
  root = createRoot(container);
  act(() => root.render(<RoiWorkbench context={context} ports={ports} />));
}

const button = (scope: ParentNode, label: string) =>
  [...scope.querySelectorAll('button')].find((item) => item.textContent?.trim() === label)!;
/** Clicks and lets the promises the click started settle. */
const clickSettled = (target: HTMLElement) =>
  act(() => {
    target.click();
    return Promise.resolve();
  });
const events = () => logged.map((entry) => entry.event);
const notice = () => container.querySelector('[data-roi-notice]')?.textContent;

function type(input: HTMLInputElement, value: string) {
  const descriptor = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value');
  act(() => {
    descriptor?.set?.call(input, value);
    input.dispatchEvent(new Event('input', { bubbles: true }));
  });
}

function decodeDataUrl(url: string): string {
  const bytes = Uint8Array.from(atob(url.split(',')[1]), (char) => char.charCodeAt(0));
  return new TextDecoder().decode(bytes);
}

beforeEach(() => localStorage.clear());
afterEach(() => {
  act(() => root.unmount());
  container.remove();
});

describe('RoiTool', () => {
  it('updates the figures on every edit and reads pasted numbers', () => {
    render([]);
    const price = container.querySelector<HTMLInputElement>('[data-roi-field="price"] input')!;
    type(price, '1,299元');
    expect(price.value).toBe('1299');
    expect(container.querySelector('[data-roi-figure="netProfit"]')?.textContent).toBe('1,299');
    type(price, '12.5%');
    expect(container.querySelector('[data-roi-field-message="price"]')?.textContent).toMatch(/无法识别的数字/);
    expect(price.value).toBe('12.5%');
    expect(container.querySelector('[data-roi-figure="netProfit"]')?.textContent).toBe('0');
  });

  it('re-exports a report from a stored record with an infinite break-even ROI shown as ∞', async () => {
    render([record()]);
    const item = container.querySelector('[data-roi-history-item="h1"]')!;
    expect(item.querySelector('[data-roi-history-break-even]')?.textContent).toBe('∞');
    await clickSettled(button(item, '重新导报告'));
    expect(fakes.saveDataUrl).toHaveBeenCalledTimes(1);
    const request = fakes.saveDataUrl.mock.calls[0][0] as {
      defaultFilename: string;
      dataUrl: string;
      extension: string;
    };
    expect(request.defaultFilename).toBe('merx-roi-history-report-保温杯.html');
    const html = decodeDataUrl(request.dataUrl);
    expect(html).toContain('<span>后台保本 ROI</span><b>∞</b>');
    expect(html).toContain('&lt;b&gt;暂不建议&lt;/b&gt;');
    expect(context.updateRoiHistory).toHaveBeenCalledWith('h1', {
      pdfExportName: '/ws/assets/exports/merx-roi-history-report-保温杯.html',
    });
    expect(notice()).toBe('历史完整报告已重新导出');
    expect(events()).toContain('roi.history_report.exported');
  });

  it('leaves the record alone when the save dialog is cancelled', async () => {
    render([record()]);
    fakes.saveDataUrl.mockResolvedValueOnce(null);
    await clickSettled(button(container.querySelector('[data-roi-history-item="h1"]')!, '重新导报告'));
    expect(context.updateRoiHistory).not.toHaveBeenCalled();
    expect(context.recordExportedAsset).not.toHaveBeenCalled();
    expect(notice()).toBe('已取消保存');
  });

  it.each([
    [
      'a bare file name',
      'merx-roi-report-保温杯.html',
      false,
      '当前预览环境不支持打开本地路径',
      'roi.history_file.reveal_unavailable',
    ],
    [
      'an absolute path',
      '/ws/assets/exports/merx-roi-report-保温杯.html',
      true,
      '已在文件管理器中定位导出文件',
      'roi.history_file.revealed',
    ],
  ])('reveals %s only when it is absolute', async (_name, path, called, message, event) => {
    render([record({ pdfExportName: path })]);
    await clickSettled(button(container.querySelector('[data-roi-history-item="h1"]')!, '查看详情'));
    await clickSettled(container.querySelector(`[data-roi-reveal="${path}"]`) as HTMLButtonElement);
    expect(fakes.revealPath.mock.calls.length > 0).toBe(called);
    expect(notice()).toBe(message);
    expect(events()).toContain(event);
  });

  it('exports the figures without an analysis and refuses exports while a field is invalid', async () => {
    render([]);
    const actions = ['card', 'report', 'copy'].map((action) =>
      container.querySelector<HTMLButtonElement>(`[data-roi-action="${action}"]`)!,
    );
    expect(actions.map((item) => item.disabled)).toEqual([false, false, false]);
    // Without a ready key the analysis does not start and says why.
    expect(container.querySelector('[data-roi-ai-status]')?.textContent).toMatch(/API Key 未就绪$/);
    await clickSettled(actions[2]);
    const copied = (fakes.copyText.mock.calls as unknown as string[][])[0][0];
    expect(copied).toContain('平台：京东');
    expect(copied).not.toContain('AI 分析结论');
    await act(() => new Promise((resolve) => setTimeout(resolve, 0)));
    expect(events()).toContain('roi.summary.copied');

    const price = container.querySelector<HTMLInputElement>('[data-roi-field="price"] input')!;
    act(() => {
      Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!.call(price, '-5');
      price.dispatchEvent(new Event('input', { bubbles: true }));
    });
    expect(actions.map((item) => [item.disabled, item.title])).toEqual(
      actions.map(() => [true, INVALID_SINGLE_EXPORT]),
    );
  });

  it('applies a multi record onto the workbench in multi mode', () => {
    render([
      record({
        id: 'm1',
        mode: 'multi',
        productName: '杯子 · 多 SKU',
        skuRows: [{ id: 'r1', sku: 'A-1', title: '大杯', values: { price: 88 } }],
      }),
    ]);
    act(() => button(container.querySelector('[data-roi-history-item="m1"]')!, '应用参数').click());
    expect(container.querySelector('[data-roi-panel="multi"]')).not.toBeNull();
    expect(container.querySelector<HTMLInputElement>('[data-roi-sku-code]')?.value).toBe('A-1');
    expect(
      container.querySelector<HTMLInputElement>('[data-roi-sku-row="r1"] [data-roi-field="price"] input')?.value,
    ).toBe('88');
    expect(events()).toContain('roi.history.applied');
  });
});
