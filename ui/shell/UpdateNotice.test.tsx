// @vitest-environment jsdom
import { act } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { UpdatePrompt } from './UpdateNotice';
import type { VersionInfo } from './updateCheck';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const info = (forceUpdate: boolean): VersionInfo => ({
  currentVersion: '1.0.4',
  latestVersion: '1.1.0',
  minSupportedVersion: forceUpdate ? '1.1.0' : '1.0.0',
  updateAvailable: true,
  forceUpdate,
  downloadUrl: 'https://example.invalid/download',
  releaseNotesUrl: null,
});

let container: HTMLDivElement;
let root: Root;

function render(forced: boolean, onDismiss: () => void) {
  const opener = document.createElement('button');
  opener.textContent = 'opener';
  document.body.appendChild(opener);
  opener.focus();
  container = document.createElement('div');
  document.body.appendChild(container);
  root = createRoot(container);
  act(() =>
    root.render(
      <UpdatePrompt
        info={info(forced)}
        currentVersion="1.0.4"
        onDismiss={onDismiss}
        onOpenReleaseNotes={() => undefined}
        onOpenDownload={() => undefined}
      />,
    ),
  );
  return opener;
}

const press = (key: string, init: KeyboardEventInit = {}) =>
  act(() => void document.activeElement?.dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true, ...init })));

afterEach(() => {
  act(() => root.unmount());
  document.body.innerHTML = '';
});

describe('update prompt keys', () => {
  it.each([
    [false, 1],
    [true, 0],
  ])('forced %s: Escape dismisses it %i times', (forced, calls) => {
    const onDismiss = vi.fn();
    render(forced, onDismiss);
    expect(container.querySelector('[role="dialog"]')?.contains(document.activeElement)).toBe(true);
    press('Escape');
    expect(onDismiss).toHaveBeenCalledTimes(calls);
  });

  it('keeps Tab inside the dialog and gives the focus back when it closes', () => {
    const opener = render(false, () => undefined);
    const buttons = [...container.querySelectorAll<HTMLButtonElement>('button')];
    expect(buttons.map((button) => button.textContent)).toEqual(['', '稍后再说', '下载更新']);
    buttons[buttons.length - 1].focus();
    press('Tab');
    expect(document.activeElement).toBe(buttons[0]);
    press('Tab', { shiftKey: true });
    expect(document.activeElement).toBe(buttons[buttons.length - 1]);
    act(() => root.render(<></>));
    expect(document.activeElement).toBe(opener);
  });
});
