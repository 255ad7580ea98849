// The colour scheme of the interface: the `theme` preference ("system", "light" or "dark"), where "system"
// follows the desktop's colour scheme as the web view reports it. The style sheet keys its colour variables
// on the `data-theme` attribute of the document element.
import { useEffect, useState } from 'react';

export type ThemePreference = 'system' | 'light' | 'dark';
export type ResolvedTheme = 'light' | 'dark';

const DARK_QUERY = '(prefers-color-scheme: dark)';

/** Any stored value other than "light" or "dark" (an older or hand-edited document) follows the desktop. */
export function themePreference(value: unknown): ThemePreference {
  return value === 'light' || value === 'dark' ? value : 'system';
}

export function resolveTheme(preference: unknown, desktopDark: boolean): ResolvedTheme {
  const chosen = themePreference(preference);
  if (chosen === 'system') return desktopDark ? 'dark' : 'light';
  return chosen;
}

interface ColorSchemeSource {
  matchMedia?: (query: string) => MediaQueryList;
}

/**
 * Watches the desktop's colour scheme; `onChange` receives whether it is dark, now and on every change.
 * Answers the function that stops watching.
 */
export function watchDesktopColorScheme(
  onChange: (dark: boolean) => void,
  source: ColorSchemeSource = globalThis,
): () => void {
  if (typeof source.matchMedia !== 'function') {
    onChange(false);
    return () => undefined;
  }
  const query = source.matchMedia(DARK_QUERY);
  const listener = (event: MediaQueryListEvent) => onChange(event.matches);
  onChange(query.matches);
  query.addEventListener('change', listener);
  return () => query.removeEventListener('change', listener);
}

/** Puts the resolved theme on the document so every page, dialog and native control follows it. */
export function applyTheme(
  theme: ResolvedTheme,
  root: HTMLElement | undefined = globalThis.document?.documentElement,
): void {
  if (!root) return;
  root.dataset.theme = theme;
  root.style.colorScheme = theme;
}

/** The resolved theme of a preference, kept on the document for as long as the calling component is shown. */
export function useAppliedTheme(preference: unknown): ResolvedTheme {
  const [desktopDark, setDesktopDark] = useState(false);
  useEffect(() => watchDesktopColorScheme(setDesktopDark), []);
  const theme = resolveTheme(preference, desktopDark);
  useEffect(() => applyTheme(theme), [theme]);
  return theme;
}
