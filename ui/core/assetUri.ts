// The page-side address of a workspace file: the host serves it under its asset scheme.
const ASSET_SCHEME_BASE = 'asset://localhost/';

/** A workspace path as an address the page can load; data, http(s) and session addresses pass through. */
export function filePathToAssetUri(path: string | null | undefined): string {
  if (typeof path !== 'string' || path.trim() === '') return '';
  if (/^(browser-session:|data:|https?:\/\/)/i.test(path)) return path;
  return ASSET_SCHEME_BASE + encodeURIComponent(path);
}
