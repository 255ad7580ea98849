// @vitest-environment jsdom
import { act } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { getPlatformProfile } from '../../core/platformProfiles';
import type { LogEntry } from '../../core/logEntries';
import { defaultAppPreferences } from '../../runtime/preferences';
import { upsertRecord, type RoiHistoryRecord, type ToolRunRecord } from '../../runtime/records';
import { builtInProviders } from '../../providers/catalog';
import { testToolHost } from '../shared/testing/testHost';
import type { ToolRuntimeContext } from '../shared/toolRuntimeContext';
import type { RoiPorts } from './roiPorts';
import { RoiWorkbench } from './RoiTool';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let root: Root;
let container: HTMLDivElement;
let logged: LogEntry[];
let history: RoiHistoryRecord[];
let runs: ToolRunRecord[];
let context: ToolRuntimeContext;
const saveDataUrl = vi.fn((request: { defaultFilename: string; dataUrl: string }) =>
  Promise.resolve<string | null>(`/ws/assets/exports/${request.defaultFilename}`),
);
const ports: RoiPorts = {
  saveDataUrl,
  revealPath: vi.fn(() => Promise.resolve(true)),
  canReveal: () => true,
  copyText: vi.fn(() => Promise.resolve()),
  createCanvas: () => null,
  assetUri: (path: string) => `asset://${path}`,
  analyze: vi.fn(() => Promise.resolve('ok')),
};

function render(records: RoiHistoryRecord[] = []) {
  logged = [];
  runs = [];
  history = records;
  saveDataUrl.mockClear();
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
    // The store's own upsert, so that the history the next save reads is the one the last save left.
    saveToolRun: vi.fn((run: ToolRunRecord) => {
      runs = upsertRecord(runs, run);
    }),
    updateToolRun: vi.fn(),
    get roiHistory() {
      return history;
    },
    saveRoiHistory: vi.fn((record: RoiHistoryRecord) => {
      history = upsertRecord(history, record);
    }),
    updateRoiHistory: vi.fn(),
    deleteRoiHistory: vi.fn(),
    host: testToolHost(),
  };
  container = document.createElement('div');
  document.body.appendChild(container);
  root = createRoot(container);
  act(() => root.render(<RoiWorkbench context={context} ports={ports} />));
}

/** Renders again with the store's lists as they are now, as the window does after a save. */
function refresh() {
  context = Object.create(context) as ToolRuntimeContext;
  act(() => root.render(<RoiWorkbench context={context} ports={ports} />));
}

function type(input: HTMLInputElement, value: string) {
  const descriptor = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value');
  act(() => {
    descriptor?.set?.call(input, value);
    input.dispatchEvent(new Event('input', { bubbles: true }));
  });
}
const field = (key: string) => container.querySelector<HTMLInputElement>(`[data-roi-field="${key}"] input`)!;
function wait(ms: number) {
  act(() => {
    vi.advanceTimersByTime(ms);
  });
}
const events = (name: string) => logged.filter((entry) => entry.event === name);
const button = (scope: ParentNode, label: string) =>
  [...scope.querySelectorAll('button')].find((item) => item.textContent?.trim() === label)!;
const settle = () =>
  act(async () => {
    for (let turn = 0; turn < 20; turn += 1) await new Promise((done) => setTimeout(done, 0));
  });

beforeEach(() => localStorage.clear());
afterEach(() => {
  vi.useRealTimers();
  act(() => root.unmount());
  container.remove();
});

describe('every calculation kept', () => {
  beforeEach(() => vi.useFakeTimers());

  it('saves a calculation 2 s after the last edit, follows further edits in place and skips repeats', () => {
    render();
    type(field('price'), '199');
    type(field('cost'), '80');
    wait(1999);
    expect(history).toHaveLength(0);
    wait(1);
    expect(history).toHaveLength(1);
    const [first] = history;
    expect(first).toMatchObject({ mode: 'single', origin: 'auto', productName: '夏季防晒衣', aiAnalysis: '' });
    expect(first.inputValues).toMatchObject({ price: 199, cost: 80 });
    expect(runs.map((run) => run.id)).toEqual([`toolrun_${first.id}`]);
    expect(events('roi.history.autosaved')).toHaveLength(1);
    refresh();
    expect(container.querySelector(`[data-roi-history-item="${first.id}"]`)?.textContent).toContain('自动保存');

    // The same product edited again: the record follows, no new record, no new log line.
    type(field('cost'), '90');
    wait(2000);
    expect(history).toHaveLength(1);
    expect(history[0]).toMatchObject({ id: first.id, createdAt: first.createdAt, inputValues: { cost: 90 } });
    expect(runs).toHaveLength(1);
    expect(events('roi.history.autosaved')).toHaveLength(1);

    // Typed back to what is stored: nothing written.
    const saves = vi.mocked(context.saveRoiHistory).mock.calls.length;
    type(field('cost'), '9');
    type(field('cost'), '90');
    wait(2000);
    expect(vi.mocked(context.saveRoiHistory).mock.calls.length).toBe(saves);

    // Invalid inputs are not kept.
    type(field('refundRate'), '150');
    wait(2000);
    expect(history[0].inputValues).not.toHaveProperty('refundRate', 150);

    // Another product starts its own record.
    type(container.querySelector<HTMLInputElement>('[data-roi-product]')!, '保温杯');
    type(field('refundRate'), '5');
    wait(2000);
    expect(history.map((record) => record.productName)).toEqual(['保温杯', '夏季防晒衣']);
    expect(events('roi.history.autosaved')).toHaveLength(2);
  });

  it('does not save what the user did not type: a record applied from the history', () => {
    const stored: RoiHistoryRecord = {
      id: 'h1',
      mode: 'single',
      productName: '水杯',
      platformId: '京东',
      inputValues: { price: 50, cost: 20 },
      createdAt: new Date().toISOString(),
    };
    render([stored]);
    act(() => button(container.querySelector('[data-roi-history-item="h1"]')!, '应用参数').click());
    wait(5000);
    expect(history).toEqual([stored]);
  });

  it('writes a pending edit when the tool is closed before the pause is over', () => {
    render();
    type(field('price'), '88');
    wait(500);
    act(() => root.unmount());
    expect(history).toHaveLength(1);
    root = createRoot(container);
  });
});

describe('comparing two history records', () => {
  it('shows both side by side with the differences marked', () => {
    const base = {
      mode: 'single' as const,
      platformId: '京东',
      platformName: '京东',
      createdAt: new Date().toISOString(),
    };
    render([
      { ...base, id: 'a', productName: '保温杯', inputValues: { price: 100, cost: 40 }, roiResult: { netProfit: 60 } },
      { ...base, id: 'b', productName: '保温杯', inputValues: { price: 100, cost: 50 }, roiResult: { netProfit: 50 } },
    ]);
    const compare = container.querySelector<HTMLButtonElement>('[data-roi-action="compare"]')!;
    expect(compare.disabled).toBe(true);
    act(() => container.querySelector<HTMLInputElement>('[data-roi-history-pick="a"]')!.click());
    act(() => container.querySelector<HTMLInputElement>('[data-roi-history-pick="b"]')!.click());
    expect(compare.disabled).toBe(false);
    act(() => compare.click());
    const dialog = container.querySelector('[data-roi-dialog="history-compare"]')!;
    const marked = [...dialog.querySelectorAll('[data-roi-compare-diff]')].map((row) =>
      row.getAttribute('data-roi-compare-line'),
    );
    expect(marked).toEqual(['inputs:cost', 'results:netProfit']);
    expect(dialog.querySelector('[data-roi-compare-line="inputs:cost"]')?.textContent).toBe('商品成本不同4050+10');
  });

  it('finds multi records by SKU code in the search', () => {
    render([
      { id: 'm1', mode: 'multi', productName: '杯 · 多 SKU', skuRows: [{ sku: 'CUP-L', title: '大杯', values: {} }] },
      { id: 's1', mode: 'single', productName: '水壶', inputValues: { price: 1 } },
    ]);
    type(container.querySelector<HTMLInputElement>('[data-roi-history-search]')!, 'cup-l');
    const listed = [...container.querySelectorAll('[data-roi-history-item]')].map((item) =>
      item.getAttribute('data-roi-history-item'),
    );
    expect(listed).toEqual(['m1']);
  });
});

describe('SKU sheets in the multi-SKU view', () => {
  function pick(name: string, text: string) {
    const input = container.querySelector<HTMLInputElement>('[data-roi-sheet-file]')!;
    const file = new File([text], name, { type: 'text/csv' });
    Object.defineProperty(input, 'files', { value: [file], configurable: true });
    act(() => {
      input.dispatchEvent(new Event('change', { bubbles: true }));
    });
  }
  const rowCodes = () =>
    [...container.querySelectorAll<HTMLInputElement>('[data-roi-sku-code]')].map((input) => input.value);

  it('previews a sheet, blocks the import on an unreadable cell until it is fixed, then applies the rows', async () => {
    render();
    act(() => container.querySelector<HTMLButtonElement>('[data-roi-mode-button="multi"]')!.click());
    const before = rowCodes();
    pick('skus.csv', 'SKU,规格名,售价,商品成本,颜色\nA-1,大杯,100,40,红\nA-2,小杯,abc,30,蓝\n');
    await settle();
    const dialog = container.querySelector('[data-roi-dialog="sheet-import"]')!;
    expect(dialog.querySelector('[data-roi-sheet-problems]')?.textContent).toBe('第 3 行 · 售价：abc 不是有效数字');
    expect(dialog.querySelector('[data-roi-sheet-ignored]')?.textContent).toContain('颜色');
    const confirm = dialog.querySelector<HTMLButtonElement>('[data-roi-action="sheet-import-confirm"]')!;
    expect(confirm.disabled).toBe(true);
    expect(rowCodes()).toEqual(before);

    type(dialog.querySelector<HTMLInputElement>('[data-roi-sheet-cell="3:2"]')!, '55');
    expect(confirm.disabled).toBe(false);
    act(() => confirm.click());
    expect(container.querySelector('[data-roi-dialog="sheet-import"]')).toBeNull();
    expect(rowCodes()).toEqual(['A-1', 'A-2']);
    const nets = [...container.querySelectorAll('[data-roi-sku-net]')].map((item) => item.textContent);
    expect(nets).toEqual(['60', '25']);
    expect(events('roi.sku_sheet.imported')[0].metadata).toMatchObject({ rowCount: 2, ignoredColumns: ['颜色'] });
  });

  it('applies nothing when the preview is cancelled, and refuses other files', async () => {
    render();
    act(() => container.querySelector<HTMLButtonElement>('[data-roi-mode-button="multi"]')!.click());
    const before = rowCodes();
    pick('skus.csv', 'SKU,售价\nB-1,10\n');
    await settle();
    act(() => button(container.querySelector('[data-roi-dialog="sheet-import"]')!, '取消').click());
    expect(container.querySelector('[data-roi-dialog="sheet-import"]')).toBeNull();
    expect(rowCodes()).toEqual(before);
    pick('skus.xls', 'x');
    await settle();
    expect(container.querySelector('[data-roi-notice]')?.textContent).toBe('仅支持导入 CSV 或 XLSX 表格。');
  });

  it('exports the rows with their results as CSV into the exports folder and says where', async () => {
    render();
    act(() => container.querySelector<HTMLButtonElement>('[data-roi-mode-button="multi"]')!.click());
    const [row] = container.querySelectorAll('[data-roi-sku-row]');
    type(row.querySelector<HTMLInputElement>('[data-roi-field="price"] input')!, '120');
    act(() => container.querySelector<HTMLButtonElement>('[data-roi-action="sheet-export-csv"]')!.click());
    await settle();
    const request = saveDataUrl.mock.calls[0][0] as { defaultFilename: string; dataUrl: string; extension: string };
    expect(request).toMatchObject({ defaultFilename: 'merx-roi-sku-夏季防晒衣.csv', extension: 'csv' });
    const bytes = Uint8Array.from(atob(request.dataUrl.split(',')[1]), (char) => char.charCodeAt(0));
    const lines = new TextDecoder('utf-8', { ignoreBOM: true }).decode(bytes).split('\r\n');
    expect(lines[0].startsWith('\uFEFFSKU,SKU/规格名,商品售价 (元),')).toBe(true);
    expect(lines[1]).toMatch(/^SKU-1,标准款,120,/);
    const path = '/ws/assets/exports/merx-roi-sku-夏季防晒衣.csv';
    expect(container.querySelector('[data-roi-notice]')?.textContent).toBe(`SKU 表格已导出：${path}`);
    expect(container.querySelector(`[data-roi-sheet-saved="${path}"]`)).not.toBeNull();
    expect(vi.mocked(context.recordExportedAsset).mock.calls[0][0].asset).toMatchObject({
      filePath: path,
      format: 'CSV',
    });
  });
});
