// @vitest-environment jsdom
import { act } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { AssetRecord } from '../records';
import { GalleryPickerDialog } from './GalleryPickerDialog';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let root: Root | undefined;
let container: HTMLDivElement;

const image = (id: string, extra: Partial<AssetRecord> = {}): AssetRecord => ({
  id,
  type: 'image',
  title: `图 ${id}`,
  uri: `asset://localhost/${id}`,
  filePath: `/ws/${id}.png`,
  createdAt: '2025-01-01T00:00:00.000Z',
  ...extra,
});

async function render(element: React.ReactElement) {
  container = document.createElement('div');
  document.body.appendChild(container);
  root = createRoot(container);
  await act(async () => root?.render(element));
}

const button = (label: string) =>
  [...container.querySelectorAll('button')].find((item) => item.textContent?.trim() === label) as HTMLButtonElement;
const thumb = (id: string) => container.querySelector(`[data-asset-id="${id}"] .gallery-thumb`) as HTMLButtonElement;

afterEach(() => {
  act(() => root?.unmount());
  container.remove();
});

describe('GalleryPickerDialog', () => {
  it('lists reusable pictures only, caps the choice and hands it over in the order chosen', async () => {
    const onImport = vi.fn();
    const assets = [
      image('a'),
      image('b'),
      image('c'),
      image('video', { type: 'video' }),
      image('session', { filePath: 'browser-session:x.png' }),
      image('draft', { assetRole: 'draft' }),
    ];
    await render(
      <GalleryPickerDialog title="从画廊选择" max={2} assets={assets} onImport={onImport} onCancel={() => undefined} />,
    );
    expect([...container.querySelectorAll('.gallery-card')].map((card) => card.getAttribute('data-asset-id'))).toEqual([
      'a',
      'b',
      'c',
    ]);
    expect(button('导入 0 张').disabled).toBe(true);
    await act(async () => thumb('c').click());
    await act(async () => thumb('a').click());
    expect(thumb('b').disabled).toBe(true);
    expect(thumb('b').title).toBe('最多选择 2 张');
    expect(container.textContent).toContain('已选择 2/2 张。');
    await act(async () => button('导入 2 张').click());
    expect(onImport).toHaveBeenCalledWith([assets[2], assets[0]]);
  });

  it('shows the loader state, its failure and the empty states', async () => {
    let fail: (error: Error) => void = () => undefined;
    const loader = () => new Promise<AssetRecord[]>((_resolve, reject) => (fail = reject));
    await render(
      <GalleryPickerDialog title="t" max={1} loader={loader} onImport={() => undefined} onCancel={() => undefined} />,
    );
    expect(container.textContent).toContain('正在读取本地画廊素材...');
    await act(async () => fail(new Error('disk gone')));
    expect(container.textContent).toContain('画廊素材读取失败：disk gone');
    act(() => root?.unmount());
    container.remove();

    await render(
      <GalleryPickerDialog
        title="t"
        max={1}
        assets={[image('v', { type: 'video' })]}
        onImport={() => undefined}
        onCancel={() => undefined}
      />,
    );
    expect(container.textContent).toContain('画廊里暂无可复用的本地图片素材。');
  });

  it('closes on Escape', async () => {
    const onCancel = vi.fn();
    await render(
      <GalleryPickerDialog title="t" max={1} assets={[image('a')]} onImport={() => undefined} onCancel={onCancel} />,
    );
    await act(async () => window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' })));
    expect(onCancel).toHaveBeenCalled();
  });
});
