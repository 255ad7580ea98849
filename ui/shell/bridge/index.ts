// The bridge module: one operation per host command, each with its behaviour when no host is present.
import { hasHostBridge, invokeHost } from './host';
import type { AppStorageInfo } from './types';

export { hasHostBridge } from './host';
export type { AppStorageInfo } from './types';

export const DEFAULT_WORKSPACE_LABEL = '系统默认应用数据目录';
const ASSET_SCHEME_BASE = 'asset://localhost/';

let activeWorkspaceDir: string | null = null;

/** The default-workspace text and blank both mean "no custom workspace". */
export function isDefaultWorkspaceDir(dir: string | null | undefined): boolean {
  if (typeof dir !== 'string') return true;
  const trimmed = dir.trim();
  return trimmed === '' || trimmed === DEFAULT_WORKSPACE_LABEL;
}

export function setActiveWorkspaceDir(dir: string | null | undefined): void {
  activeWorkspaceDir = isDefaultWorkspaceDir(dir) ? null : (dir as string).trim();
}

export function getActiveWorkspaceDir(): string | null {
  return activeWorkspaceDir;
}

export async function initializeLocalRuntime(): Promise<void> {
  if (!hasHostBridge()) return;
  await invokeHost('init_app_storage', {});
}

/** Storage folders of the given workspace, by default the active one. Undefined without a host. */
export async function getAppStorageInfo(workspaceDir?: string | null): Promise<AppStorageInfo | undefined> {
  if (!hasHostBridge()) return undefined;
  const dir = workspaceDir === undefined ? activeWorkspaceDir : workspaceDir;
  return invokeHost('get_app_storage_info', { workspaceDir: isDefaultWorkspaceDir(dir) ? null : dir });
}

export async function openExternalUrl(url: string): Promise<boolean | undefined> {
  if (!hasHostBridge()) {
    if (typeof window !== 'undefined') window.open(url, '_blank', 'noopener,noreferrer');
    return undefined;
  }
  return invokeHost('open_external_url', { url });
}

export async function revealPath(path: string): Promise<boolean> {
  if (typeof path !== 'string' || path.trim() === '') return false;
  if (!hasHostBridge()) return false;
  return invokeHost('reveal_path', { path });
}

export async function openWorkspaceDir(): Promise<boolean> {
  if (!hasHostBridge()) return false;
  const info = await getAppStorageInfo();
  if (!info) return false;
  return revealPath(info.workspaceDir);
}

export async function selectLocalDir(): Promise<string | null | undefined> {
  if (!hasHostBridge()) return undefined;
  return invokeHost('select_local_dir', {});
}

export async function selectLocalFile(): Promise<string | null | undefined> {
  if (!hasHostBridge()) return undefined;
  return invokeHost('select_local_file', {});
}

/** Address under which the page can display a local file through the host's asset scheme. */
export function filePathToAssetUri(path: string | null | undefined): string {
  if (typeof path !== 'string' || path.trim() === '') return '';
  if (/^(browser-session:|data:|https?:\/\/)/i.test(path)) return path;
  return ASSET_SCHEME_BASE + encodeURIComponent(path);
}

export function createId(prefix: string): string {
  return `${prefix}_${crypto.randomUUID()}`;
}

export function nowIso(): string {
  return new Date().toISOString();
}
