// The update notice: asks the publisher's version service whether this version is current, supported or
// superseded. The service address is a build setting; without one the check is skipped.
import { normalizeLogEntry, type LogEntry } from '../core/logEntries';

export const APP_VERSION = '1.0.4';
export const DISMISSED_UPDATE_KEY = 'merx-toolbox-dismissed-update-version';

export type VersionPlatform = 'macos' | 'windows' | 'linux' | 'ios' | 'android' | 'unknown';

export interface VersionInfo {
  currentVersion: string;
  latestVersion: string;
  minSupportedVersion: string;
  updateAvailable: boolean;
  forceUpdate: boolean;
  downloadUrl?: string | null;
  releaseNotesUrl?: string | null;
  releaseNotes?: string | null;
  publishedAt?: string | null;
  channel?: string | null;
  platform?: string | null;
}

export type UpdateKind = 'current' | 'optional' | 'forced';

/** The configured service address, or nothing when the build set none. */
export function versionServiceUrl(): string | undefined {
  const configured = import.meta.env.VITE_MERX_VERSION_SERVICE_URL as string | undefined;
  return typeof configured === 'string' && configured.trim() !== '' ? configured.trim() : undefined;
}

export function versionPlatform(osName: string): VersionPlatform {
  const name = osName.toLowerCase();
  if (/android/.test(name)) return 'android';
  if (/iphone|ipad|ios/.test(name)) return 'ios';
  if (/mac|darwin/.test(name)) return 'macos';
  if (/win/.test(name)) return 'windows';
  if (/linux|x11|ubuntu|debian/.test(name)) return 'linux';
  return 'unknown';
}

export function currentPlatform(): VersionPlatform {
  if (typeof navigator === 'undefined') return 'unknown';
  return versionPlatform(`${navigator.userAgent} ${navigator.platform ?? ''}`);
}

const text = (value: unknown): string | undefined =>
  typeof value === 'string' && value.trim() !== '' ? value.trim() : undefined;

/** Reads an answer leniently: unknown fields are dropped, missing texts become null. */
export function parseVersionInfo(body: unknown, currentVersion: string): VersionInfo {
  const source = body !== null && typeof body === 'object' ? (body as Record<string, unknown>) : {};
  const current = text(source.currentVersion) ?? currentVersion;
  return {
    currentVersion: current,
    latestVersion: text(source.latestVersion) ?? current,
    minSupportedVersion: text(source.minSupportedVersion) ?? current,
    updateAvailable: source.updateAvailable === true,
    forceUpdate: source.forceUpdate === true,
    downloadUrl: text(source.downloadUrl) ?? null,
    releaseNotesUrl: text(source.releaseNotesUrl) ?? null,
    releaseNotes: text(source.releaseNotes) ?? null,
    publishedAt: text(source.publishedAt) ?? null,
    channel: text(source.channel) ?? null,
    platform: text(source.platform) ?? null,
  };
}

export async function fetchVersionInfo(
  serviceUrl: string,
  options: { currentVersion?: string; platform?: VersionPlatform; fetchImpl?: typeof fetch } = {},
): Promise<VersionInfo> {
  const currentVersion = options.currentVersion ?? APP_VERSION;
  const url = new URL('app/version', serviceUrl.endsWith('/') ? serviceUrl : `${serviceUrl}/`);
  url.searchParams.set('currentVersion', currentVersion);
  url.searchParams.set('platform', options.platform ?? currentPlatform());
  const response = await (options.fetchImpl ?? fetch)(url.toString(), {
    method: 'GET',
    headers: { Accept: 'application/json' },
  });
  if (!response.ok) throw new Error(`版本服务返回 HTTP ${response.status}`);
  return parseVersionInfo(await response.json(), currentVersion);
}

export function updateKind(info: VersionInfo): UpdateKind {
  if (info.forceUpdate) return 'forced';
  return info.updateAvailable ? 'optional' : 'current';
}

export function dismissalKey(info: VersionInfo): string {
  return `${info.latestVersion}:${info.minSupportedVersion}:optional`;
}

/** A forced update always prompts; an optional one unless this very version pair was dismissed. */
export function shouldOpenUpdatePrompt(info: VersionInfo, dismissedKey: string | null): boolean {
  const kind = updateKind(info);
  if (kind === 'forced') return true;
  return kind === 'optional' && dismissalKey(info) !== dismissedKey;
}

export function readDismissedUpdateKey(): string | null {
  try {
    return localStorage.getItem(DISMISSED_UPDATE_KEY);
  } catch {
    return null;
  }
}

export function storeDismissedUpdateKey(info: VersionInfo): void {
  try {
    localStorage.setItem(DISMISSED_UPDATE_KEY, dismissalKey(info));
  } catch {
    // without local storage the prompt simply comes back next time
  }
}

export function versionCheckLogEntry(info: VersionInfo): LogEntry {
  const kind = updateKind(info);
  const metadata = {
    currentVersion: info.currentVersion,
    latestVersion: info.latestVersion,
    minSupportedVersion: info.minSupportedVersion,
    channel: info.channel,
    platform: info.platform,
  };
  if (kind === 'forced') {
    return normalizeLogEntry({
      level: 'error',
      category: 'app',
      event: 'app.version_force_update',
      scope: '版本检查',
      message: '当前版本已停止支持，需要更新客户端',
      recoverable: true,
      metadata,
    });
  }
  if (kind === 'optional') {
    return normalizeLogEntry({
      level: 'warning',
      category: 'app',
      event: 'app.version_update_available',
      scope: '版本检查',
      message: '发现新版本',
      recoverable: true,
      metadata,
    });
  }
  return normalizeLogEntry({
    level: 'debug',
    category: 'app',
    event: 'app.version_current',
    scope: '版本检查',
    message: '当前已是最新版本',
    metadata,
  });
}

export function versionCheckFailedLogEntry(error: unknown): LogEntry {
  return normalizeLogEntry({
    level: 'warning',
    category: 'network',
    event: 'app.version_check_failed',
    scope: '版本检查',
    message: '版本检查失败，已保留本地可用状态',
    detail: error instanceof Error ? error.message : String(error),
    recoverable: true,
  });
}

/** The banner's sentence: versions, and for an optional update that the current one stays usable. */
export function updateBannerText(info: VersionInfo): string {
  const sentence = `当前 ${info.currentVersion}，最新 ${info.latestVersion}，最低支持 ${info.minSupportedVersion}。`;
  return updateKind(info) === 'optional' ? `${sentence} 可继续使用当前版本。` : sentence;
}
