// @vitest-environment jsdom
import { act } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { LogEntry } from '../../core/logEntries';
import type { AssetRecord } from '../../runtime/records';

const bridge = vi.hoisted(() => ({
  countRuntimeRecords: vi.fn(async () => 0),
  queryRuntimeRecords: vi.fn(async () => [] as unknown[]),
  deleteRuntimeRecord: vi.fn(async () => true),
  deleteLocalFile: vi.fn(async () => true),
  upsertRuntimeRecord: vi.fn(async () => true),
  findLocalFilesByNames: vi.fn(async () => ({})),
  selectLocalDir: vi.fn(async () => null as string | null),
  selectLocalFile: vi.fn(async () => null as string | null),
  localFileExists: vi.fn(async () => true),
  revealPath: vi.fn(async () => true),
}));
vi.mock('../../core/bridge', async (original) => ({
  ...(await original<typeof import('../../core/bridge')>()),
  ...bridge,
}));

const { GalleryPage } = await import('./GalleryPage');

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let root: Root;
let container: HTMLDivElement;
let held: AssetRecord[];
let logged: LogEntry[];

const asset = (id: string, extra: Partial<AssetRecord> = {}): AssetRecord => ({
  id,
  type: 'image',
  title: `图 ${id}`,
  uri: '',
  assetRole: 'final',
  createdAt: new Date().toISOString(),
  ...extra,
});

async function render(assets: AssetRecord[]) {
  held = assets;
  logged = [];
  container = document.createElement('div');
  document.body.appendChild(container);
  root = createRoot(container);
  const draw = () =>
    root.render(
      <GalleryPage
        assets={held}
        updateAssets={(change) => {
          held = change(held);
          draw();
        }}
        onLoadMore={async () => undefined}
        defaultDays={30}
        providerNames={{}}
        log={(entries) => logged.push(...entries)}
      />,
    );
  await act(async () => draw());
}

const button = (scope: ParentNode, label: string) =>
  [...scope.querySelectorAll('button')].find((item) => item.textContent?.trim() === label) as HTMLButtonElement;
const card = (id: string) => container.querySelector(`[data-asset-id="${id}"]`) as HTMLElement;
const events = () => logged.map((entry) => entry.event);

beforeEach(() => {
  for (const mock of Object.values(bridge)) mock.mockClear();
});
afterEach(() => {
  act(() => root.unmount());
  container.remove();
});

describe('GalleryPage removal', () => {
  it('deletes only the record of an asset whose path is a session object (the box cannot be checked)', async () => {
    await render([asset('s', { filePath: 'browser-session:a.png' })]);
    await act(async () => button(card('s'), '移除').click());
    const box = container.querySelector('.gallery-remove-files input') as HTMLInputElement;
    expect(box.disabled).toBe(true);
    await act(async () => button(container, '仅移除记录').click());
    expect(bridge.deleteRuntimeRecord).toHaveBeenCalledWith('asset', 's');
    expect(bridge.deleteLocalFile).not.toHaveBeenCalled();
    expect(held).toEqual([]);
    expect(events()).toEqual(['gallery.asset_removed']);
  });

  it('removes the asset from view even when the record deletion fails, and reports both failures', async () => {
    bridge.deleteRuntimeRecord.mockResolvedValueOnce(false);
    bridge.deleteLocalFile.mockResolvedValueOnce(false);
    await render([asset('f', { filePath: '/ws/f.png' })]);
    await act(async () => button(card('f'), '移除').click());
    await act(async () => (container.querySelector('.gallery-remove-files input') as HTMLInputElement).click());
    await act(async () => button(container, '移除并删除文件').click());
    expect(bridge.deleteLocalFile).toHaveBeenCalledWith('/ws/f.png');
    expect(held).toEqual([]);
    expect(events()).toEqual(['gallery.asset_record_delete_failed', 'gallery.asset_file_delete_failed']);
    const summary = logged[1];
    expect(summary.level).toBe('warning');
    expect(summary.message).toBe('画廊记录已移除，但本地文件删除失败');
    expect(summary.metadata).toMatchObject({ recordDeleted: false, fileDeleteRequested: true, fileDeleted: false });
  });
});

describe('GalleryPage batch relocation', () => {
  it('skips assets whose path has no extension without opening the folder picker', async () => {
    await render([asset('n', { filePath: '/ws/noextension' }), asset('m')]);
    await act(async () => button(container, '检测缺失').click());
    await act(async () => button(container, '批量定位').click());
    expect(bridge.selectLocalDir).not.toHaveBeenCalled();
    expect(events()).toEqual(['gallery.file_integrity_scanned', 'gallery.assets_batch_relocate_skipped']);
  });

  it('relocates the assets found by name and leaves a record failure unchanged', async () => {
    bridge.localFileExists.mockResolvedValue(false);
    bridge.selectLocalDir.mockResolvedValueOnce('/moved');
    bridge.findLocalFilesByNames.mockResolvedValueOnce({ 'a.png': '/moved/x/A.png', 'b.png': '/moved/b.png' });
    bridge.upsertRuntimeRecord.mockResolvedValueOnce(true).mockResolvedValueOnce(false);
    await render([
      asset('a', { filePath: '/ws/A.png' }),
      asset('b', { filePath: '/ws/b.png' }),
      asset('c', { filePath: '/ws/c.png' }),
    ]);
    await act(async () => button(container, '检测缺失').click());
    await act(async () => button(container, '批量定位').click());
    expect(bridge.findLocalFilesByNames).toHaveBeenCalledWith('/moved', ['a.png', 'b.png', 'c.png'], 8);
    expect(held.find((item) => item.id === 'a')?.filePath).toBe('/moved/x/A.png');
    expect(held.find((item) => item.id === 'a')?.metadata).toMatchObject({
      previousFilePath: '/ws/A.png',
      batchRelocateRootDir: '/moved',
    });
    expect(held.find((item) => item.id === 'b')?.filePath).toBe('/ws/b.png');
    const summary = logged.find((entry) => entry.event === 'gallery.assets_batch_relocated');
    expect(summary?.level).toBe('warning');
    expect(summary?.metadata).toMatchObject({
      relocatedCount: 1,
      recordFailedCount: 1,
      unmatchedCount: 1,
      relocatedIds: ['a'],
    });
    expect(events()).toContain('gallery.assets_batch_relocate_record_failed');
    bridge.localFileExists.mockResolvedValue(true);
  });
});

describe('GalleryPage preview', () => {
  it('wraps from the last asset to the first', async () => {
    await render([
      asset('1', { createdAt: '2030-01-03T00:00:00.000Z' }),
      asset('2', { createdAt: '2030-01-02T00:00:00.000Z' }),
    ]);
    await act(async () => (card('2').querySelector('.gallery-thumb') as HTMLButtonElement).click());
    const position = () =>
      container.querySelector('.gallery-preview .modal-header p')?.textContent?.split(' · ').at(-1);
    expect(position()).toBe('2/2');
    await act(async () => button(container, '下一张').click());
    expect(position()).toBe('1/2');
  });

  it('shows an exported report as a document, never as a picture to load', async () => {
    await render([
      asset('r', {
        type: 'document',
        format: 'HTML',
        source: 'export',
        uri: 'asset://localhost/report.html',
        filePath: '/ws/exports/report.html',
      }),
    ]);
    expect(card('r').querySelector('img')).toBeNull();
    expect(card('r').querySelector('.gallery-thumb-symbol')?.textContent).toBe('HTML');
    await act(async () => (card('r').querySelector('.gallery-thumb') as HTMLButtonElement).click());
    expect(container.querySelector('.gallery-preview img')).toBeNull();
    expect(container.querySelector('.gallery-preview')?.textContent).toContain('文档');
  });
});
