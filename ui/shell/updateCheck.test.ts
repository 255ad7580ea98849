import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  dismissalKey,
  fetchVersionInfo,
  parseVersionInfo,
  shouldOpenUpdatePrompt,
  updateBannerText,
  versionCheckLogEntry,
  versionPlatform,
  versionServiceUrl,
} from './updateCheck';

afterEach(() => vi.unstubAllEnvs());

const answer = (overrides: Record<string, unknown> = {}) =>
  parseVersionInfo(
    {
      currentVersion: '1.0.4',
      latestVersion: '1.1.0',
      minSupportedVersion: '1.0.0',
      updateAvailable: true,
      forceUpdate: false,
      ...overrides,
    },
    '1.0.4',
  );

describe('version service', () => {
  it('asks /app/version with the current version and platform', async () => {
    const fetchImpl = vi.fn(
      async (_url: string) =>
        new Response(JSON.stringify({ latestVersion: '1.0.4', updateAvailable: false }), { status: 200 }),
    );
    const info = await fetchVersionInfo('http://127.0.0.1:9/merx', {
      platform: 'linux',
      fetchImpl: fetchImpl as unknown as typeof fetch,
    });
    expect(fetchImpl.mock.calls[0][0]).toBe('http://127.0.0.1:9/merx/app/version?currentVersion=1.0.4&platform=linux');
    expect(info).toMatchObject({
      currentVersion: '1.0.4',
      latestVersion: '1.0.4',
      updateAvailable: false,
      forceUpdate: false,
    });
    expect(versionCheckLogEntry(info)).toMatchObject({
      event: 'app.version_current',
      level: 'debug',
      scope: '版本检查',
    });
  });

  it('fails on a non-success answer', async () => {
    const fetchImpl = vi.fn(async () => new Response('down', { status: 503 }));
    await expect(
      fetchVersionInfo('http://127.0.0.1:9', { fetchImpl: fetchImpl as unknown as typeof fetch }),
    ).rejects.toThrow('503');
  });

  it('is skipped when the build sets no address', () => {
    vi.stubEnv('VITE_MERX_VERSION_SERVICE_URL', '');
    expect(versionServiceUrl()).toBeUndefined();
    vi.stubEnv('VITE_MERX_VERSION_SERVICE_URL', ' http://127.0.0.1:8080 ');
    expect(versionServiceUrl()).toBe('http://127.0.0.1:8080');
  });

  it.each([
    ['Mozilla/5.0 (X11; Linux x86_64)', 'linux'],
    ['Mozilla/5.0 (Macintosh; Intel Mac OS X 14_0)', 'macos'],
    ['Mozilla/5.0 (Windows NT 10.0; Win64)', 'windows'],
    ['Mozilla/5.0 (Linux; Android 14)', 'android'],
    ['Mozilla/5.0 (iPhone; CPU iPhone OS 17_0)', 'ios'],
    ['Plan9', 'unknown'],
  ])('%s → %s', (name, platform) => {
    expect(versionPlatform(name)).toBe(platform);
  });
});

describe('update prompt', () => {
  it('does not reopen a dismissed optional update until the versions change', () => {
    const info = answer();
    expect(dismissalKey(info)).toBe('1.1.0:1.0.0:optional');
    expect(shouldOpenUpdatePrompt(info, null)).toBe(true);
    expect(shouldOpenUpdatePrompt(info, '1.1.0:1.0.0:optional')).toBe(false);
    expect(shouldOpenUpdatePrompt(answer({ latestVersion: '1.2.0' }), '1.1.0:1.0.0:optional')).toBe(true);
    expect(shouldOpenUpdatePrompt(answer({ minSupportedVersion: '1.0.2' }), '1.1.0:1.0.0:optional')).toBe(true);
  });

  it('always prompts for a forced update and never for a current version', () => {
    expect(shouldOpenUpdatePrompt(answer({ forceUpdate: true }), '1.1.0:1.0.0:optional')).toBe(true);
    expect(shouldOpenUpdatePrompt(answer({ updateAvailable: false }), null)).toBe(false);
  });

  it('words the banner', () => {
    expect(updateBannerText(answer())).toBe('当前 1.0.4，最新 1.1.0，最低支持 1.0.0。 可继续使用当前版本。');
    expect(updateBannerText(answer({ forceUpdate: true, minSupportedVersion: '1.1.0' }))).toBe(
      '当前 1.0.4，最新 1.1.0，最低支持 1.1.0。',
    );
    expect(versionCheckLogEntry(answer({ forceUpdate: true }))).toMatchObject({
      event: 'app.version_force_update',
      level: 'error',
    });
  });
});
