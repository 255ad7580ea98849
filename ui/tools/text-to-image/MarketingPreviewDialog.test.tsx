// @vitest-environment jsdom
import { act, useState } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { MarketingPreviewDialog, resultPreview, wrapIndex, type PreviewPicture } from './MarketingPreviewDialog';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let root: Root | undefined;
let container: HTMLDivElement | undefined;
const onClose = vi.fn();

const pictures: PreviewPicture[] = [
  { uri: 'merx-asset://local/a.png', title: '小红书营销图片 01' },
  { uri: 'merx-asset://local/b.png', title: '小红书营销图片 02' },
  { uri: 'merx-asset://local/c.png', title: '小红书营销图片 03' },
];

function Harness({ list, start }: { list: PreviewPicture[]; start: number }) {
  const [index, setIndex] = useState(start);
  return <MarketingPreviewDialog pictures={list} index={index} onMove={setIndex} onClose={onClose} />;
}

function render(list: PreviewPicture[], start: number) {
  container = document.createElement('div');
  document.body.appendChild(container);
  root = createRoot(container);
  act(() => root?.render(<Harness list={list} start={start} />));
}

const title = () => container?.querySelector('h4')?.textContent;
const button = (label: string) => Array.from(container?.querySelectorAll('button') ?? []).find((item) => item.textContent === label);
const press = (key: string) => act(() => void window.dispatchEvent(new KeyboardEvent('keydown', { key })));

afterEach(() => {
  act(() => root?.unmount());
  root = undefined;
  container?.remove();
  onClose.mockReset();
});

describe('wrapIndex', () => {
  it.each([
    [0, 1, 3, 1],
    [2, 1, 3, 0],
    [0, -1, 3, 2],
    [1, -1, 3, 0],
    [0, 1, 1, 0],
    [0, 1, 0, 0],
  ])('from %i by %i of %i is %i', (index, delta, total, expected) => {
    expect(wrapIndex(index, delta, total)).toBe(expected);
  });
});

describe('resultPreview', () => {
  const slots = [
    { id: 's1', title: '小红书营销图片 01', state: 'ready', sourceUrl: 'merx-asset://local/a.png' },
    { id: 's2', title: '小红书营销图片 02', state: 'failed' },
    { id: 's3', title: '小红书营销图片 03', state: 'ready', sourceUrl: 'merx-asset://local/c.png' },
    { id: 's4', title: '小红书营销图片 04', state: 'running' },
  ];
  it.each([
    ['s1', 0],
    ['s3', 1],
  ])('opens %s among the ready results at position %i', (id, index) => {
    expect(resultPreview(slots, id)).toEqual({
      pictures: [
        { uri: 'merx-asset://local/a.png', title: '小红书营销图片 01' },
        { uri: 'merx-asset://local/c.png', title: '小红书营销图片 03' },
      ],
      index,
    });
  });
  it.each(['s2', 's4', 'missing'])('opens nothing for %s', (id) => {
    expect(resultPreview(slots, id)).toBeNull();
  });
});

describe('MarketingPreviewDialog', () => {
  it.each([
    ['下一张 on the last result', 2, () => act(() => button('下一张')?.click()), '小红书营销图片 01'],
    ['上一张 on the first result', 0, () => act(() => button('上一张')?.click()), '小红书营销图片 03'],
    ['the right arrow on the last result', 2, () => press('ArrowRight'), '小红书营销图片 01'],
    ['the left arrow on the first result', 0, () => press('ArrowLeft'), '小红书营销图片 03'],
    ['下一张 in the middle', 1, () => act(() => button('下一张')?.click()), '小红书营销图片 03'],
  ])('%s moves with wrap-around', (_name, start, move, expected) => {
    render(pictures, start);
    move();
    expect(title()).toBe(expected);
    expect(container?.querySelector('img')?.getAttribute('alt')).toBe(expected);
    expect(container?.querySelector('.modal-actions .muted')?.textContent).toBe(`${pictures.findIndex((item) => item.title === expected) + 1}/3`);
  });

  it('a single picture offers no stepping and ignores the arrows', () => {
    render([pictures[1]], 0);
    expect(button('上一张')).toBeUndefined();
    expect(button('下一张')).toBeUndefined();
    press('ArrowRight');
    expect(title()).toBe('小红书营销图片 02');
  });

  it.each([
    ['Escape', () => press('Escape')],
    ['关闭预览', () => act(() => button('关闭预览')?.click())],
  ])('%s closes the preview', (_name, close) => {
    render(pictures, 0);
    close();
    expect(onClose).toHaveBeenCalledTimes(1);
  });
});
