import { describe, expect, it } from 'vitest';
import { applyTheme, resolveTheme, watchDesktopColorScheme } from './theme';

describe('theme resolution', () => {
  it.each([
    ['system', false, 'light'],
    ['system', true, 'dark'],
    ['light', true, 'light'],
    ['dark', false, 'dark'],
    // stored values the settings page never writes fall back to the desktop's scheme
    ['Dark', false, 'light'],
    ['', true, 'dark'],
    [undefined, true, 'dark'],
    [7, false, 'light'],
  ])('preference %j with a dark desktop %s resolves to %s', (preference, desktopDark, expected) => {
    expect(resolveTheme(preference, desktopDark)).toBe(expected);
  });
});

function fakeMedia(initial: boolean) {
  const listeners = new Set<(event: { matches: boolean }) => void>();
  const list = {
    matches: initial,
    addEventListener: (_type: string, listener: (event: { matches: boolean }) => void) => listeners.add(listener),
    removeEventListener: (_type: string, listener: (event: { matches: boolean }) => void) => listeners.delete(listener),
  };
  return {
    source: {
      matchMedia: (query: string) =>
        (query === '(prefers-color-scheme: dark)' ? list : null) as unknown as MediaQueryList,
    },
    change(matches: boolean) {
      list.matches = matches;
      for (const listener of listeners) listener({ matches });
    },
    listenerCount: () => listeners.size,
  };
}

describe('desktop colour scheme', () => {
  it('reports the current scheme, every change, and nothing after it stops watching', () => {
    const media = fakeMedia(true);
    const seen: boolean[] = [];
    const stop = watchDesktopColorScheme((dark) => seen.push(dark), media.source);
    media.change(false);
    media.change(true);
    stop();
    media.change(false);
    expect(seen).toEqual([true, false, true]);
    expect(media.listenerCount()).toBe(0);
  });

  it('reads as light where the web view cannot report a scheme', () => {
    const seen: boolean[] = [];
    watchDesktopColorScheme((dark) => seen.push(dark), {});
    expect(seen).toEqual([false]);
  });

  it('marks the document with the theme and its native colour scheme', () => {
    const root = { dataset: {} as Record<string, string>, style: { colorScheme: '' } } as unknown as HTMLElement;
    applyTheme('dark', root);
    expect(root.dataset.theme).toBe('dark');
    expect(root.style.colorScheme).toBe('dark');
    applyTheme('light', root);
    expect(root.dataset.theme).toBe('light');
  });
});
