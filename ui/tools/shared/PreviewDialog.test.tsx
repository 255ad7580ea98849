// @vitest-environment jsdom
// The picture preview: stepping with wrap-around, closing, and the label and texts a tool passes in.
import { act, useState } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { PreviewDialog, resultPreview, wrapIndex, type PreviewDialogProps, type PreviewPicture } from './PreviewDialog';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let root: Root | undefined;
let container: HTMLDivElement | undefined;
const onClose = vi.fn();

const pictures: PreviewPicture[] = [
  { uri: 'merx-asset://local/a.png', title: '小红书营销图片 01' },
  { uri: 'merx-asset://local/b.png', title: '小红书营销图片 02' },
  { uri: 'merx-asset://local/c.png', title: '小红书营销图片 03' },
];

type Options = Pick<PreviewDialogProps, 'label' | 'showTitle' | 'showPosition' | 'texts' | 'closeOnEscape'>;

function Harness({ list, start, options }: { list: PreviewPicture[]; start: number; options: Options }) {
  const [index, setIndex] = useState(start);
  return <PreviewDialog pictures={list} index={index} onMove={setIndex} onClose={onClose} {...options} />;
}

function render(list: PreviewPicture[], start: number, options: Options = {}) {
  container = document.createElement('div');
  document.body.appendChild(container);
  root = createRoot(container);
  act(() => root?.render(<Harness list={list} start={start} options={options} />));
}

const title = () => container?.querySelector('h4')?.textContent;
const shown = () => container?.querySelector('img')?.getAttribute('alt');
const dialogLabel = () => container?.querySelector('[role="dialog"]')?.getAttribute('aria-label');
const buttons = () => Array.from(container?.querySelectorAll('button') ?? []).map((item) => item.textContent);
const button = (label: string) =>
  Array.from(container?.querySelectorAll('button') ?? []).find((item) => item.textContent === label);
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

describe('PreviewDialog', () => {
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
    expect(shown()).toBe(expected);
    const position = pictures.findIndex((item) => item.title === expected) + 1;
    expect(container?.querySelector('.modal-actions .muted')?.textContent).toBe(`${position}/3`);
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
    ['a click beside the dialog', () => act(() => container?.querySelector<HTMLElement>('.modal-backdrop')?.click())],
  ])('%s closes the preview', (_name, close) => {
    render(pictures, 0);
    close();
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  describe('a single picture titled by itself that Escape does not close', () => {
    const single = () => render([pictures[1]], 0, { label: (picture) => picture.title, closeOnEscape: false });

    it('shows the heading, the picture and the close button only', () => {
      single();
      const dialog = container?.querySelector('.modal-backdrop > .modal.preview-dialog[role="dialog"]');
      expect(dialog?.getAttribute('aria-label')).toBe('小红书营销图片 02');
      expect(Array.from(dialog?.children ?? []).map((item) => item.tagName)).toEqual(['H4', 'IMG', 'BUTTON']);
      expect(title()).toBe('小红书营销图片 02');
      expect(container?.querySelector('img')?.getAttribute('src')).toBe('merx-asset://local/b.png');
      expect(buttons()).toEqual(['关闭预览']);
    });

    it('stays open on Escape', () => {
      single();
      press('Escape');
      expect(onClose).not.toHaveBeenCalled();
      expect(dialogLabel()).toBe('小红书营销图片 02');
    });

    it.each([
      ['关闭预览', () => act(() => button('关闭预览')?.click())],
      ['a click beside the dialog', () => act(() => container?.querySelector<HTMLElement>('.modal-backdrop')?.click())],
    ])('still closes on %s', (_name, close) => {
      single();
      close();
      expect(onClose).toHaveBeenCalledTimes(1);
    });
  });

  it('a click on the picture keeps the preview open', () => {
    render(pictures, 0);
    act(() => container?.querySelector('img')?.click());
    expect(onClose).not.toHaveBeenCalled();
  });

  it.each<[string, Options, string, (string | null | undefined)[], string[]]>([
    ['the defaults', {}, '营销生图预览', ['小红书营销图片 02', '2/3'], ['上一张', '下一张', '关闭预览']],
    [
      'a label from the picture, no heading and no position',
      { label: (picture) => picture.title, showTitle: false, showPosition: false },
      '小红书营销图片 02',
      [undefined, undefined],
      ['上一张', '下一张', '关闭预览'],
    ],
    [
      'a fixed label and other texts',
      { label: '图片预览', texts: { previous: '前一张', close: '关闭' } },
      '图片预览',
      ['小红书营销图片 02', '2/3'],
      ['前一张', '下一张', '关闭'],
    ],
  ])('shows %s', (_name, options, label, [heading, position], texts) => {
    render(pictures, 1, options);
    expect(dialogLabel()).toBe(label);
    expect(title()).toBe(heading);
    expect(container?.querySelector('.modal-actions .muted')?.textContent).toBe(position);
    expect(buttons()).toEqual(texts);
    act(() => button(texts[1])?.click());
    expect(shown()).toBe('小红书营销图片 03');
  });
});
