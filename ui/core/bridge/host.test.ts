// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { HostCommandName } from './commands.gen';
import { emitHost, hasHostBridge, invoke as invokeHost, listenHost } from './host';
import {
  filePathToAssetUri,
  getAppStorageInfo,
  initializeLocalRuntime,
  revealPath,
  selectLocalDir,
  setActiveWorkspaceDir,
} from './index';

type Invoke = (command: string, args?: Record<string, unknown>) => Promise<unknown>;

function installHost(invoke: Invoke) {
  const host = {
    invoke: vi.fn(invoke),
    listen: vi.fn(async () => () => undefined),
    emit: vi.fn(async () => undefined),
    emitTo: vi.fn(async () => undefined),
  };
  Object.defineProperty(window, 'merxHost', { value: host, configurable: true, writable: true });
  return host;
}

afterEach(() => {
  delete (window as { merxHost?: unknown }).merxHost;
  setActiveWorkspaceDir(null);
});

describe('host detection', () => {
  it.each([
    ['absent', undefined, false],
    ['not an object', 'merx', false],
    ['without invoke', { listen: () => undefined }, false],
    ['with invoke', { invoke: () => Promise.resolve(true) }, true],
  ])('%s', (_name, value, expected) => {
    if (value !== undefined) {
      Object.defineProperty(window, 'merxHost', { value, configurable: true, writable: true });
    }
    expect(hasHostBridge()).toBe(expected);
  });
});

describe('without the host', () => {
  it('the operations of the built commands fall back quietly', async () => {
    await expect(initializeLocalRuntime()).resolves.toBeUndefined();
    await expect(getAppStorageInfo()).resolves.toBeUndefined();
    await expect(revealPath('/tmp/a.png')).resolves.toBe(false);
    await expect(selectLocalDir()).resolves.toBeUndefined();
    await expect(listenHost('runtime-logs-created', () => undefined)).resolves.toBeNull();
    await expect(invokeHost('init_app_storage', {})).rejects.toThrow('host bridge unavailable');
    await expect(emitHost('runtime-logs-created', [])).rejects.toThrow('host bridge unavailable');
  });
});

describe('with the host', () => {
  it('passes the host error string through unchanged', async () => {
    // eslint-disable-next-line @typescript-eslint/prefer-promise-reject-errors -- the host rejects with its error string
    installHost(() => Promise.reject('sqlite_locked: 打开运行时数据库失败：database is locked'));
    await expect(initializeLocalRuntime()).rejects.toBe('sqlite_locked: 打开运行时数据库失败：database is locked');
  });

  it('sends the active custom workspace, and null for the default one', async () => {
    const host = installHost(async () => ({ workspaceDir: 'x' }));
    await getAppStorageInfo();
    setActiveWorkspaceDir('  /data/shop  ');
    await getAppStorageInfo();
    setActiveWorkspaceDir('系统默认应用数据目录');
    await getAppStorageInfo();
    await getAppStorageInfo('/explicit');
    expect(host.invoke.mock.calls).toEqual([
      ['get_app_storage_info', { workspaceDir: null }],
      ['get_app_storage_info', { workspaceDir: '/data/shop' }],
      ['get_app_storage_info', { workspaceDir: null }],
      ['get_app_storage_info', { workspaceDir: '/explicit' }],
    ]);
  });

  it('treats a command the contract does not declare as without a host', async () => {
    const host = installHost(async () => true);
    const name: string = 'format_workspace';
    await expect(invokeHost(name as HostCommandName, {})).rejects.toThrow('host bridge unavailable: format_workspace');
    expect(host.invoke).not.toHaveBeenCalled();
  });

  it('answers false for a blank path without calling the host', async () => {
    const host = installHost(async () => true);
    await expect(revealPath('   ')).resolves.toBe(false);
    await expect(revealPath('/tmp/a.png')).resolves.toBe(true);
    expect(host.invoke).toHaveBeenCalledTimes(1);
    expect(host.invoke).toHaveBeenCalledWith('reveal_path', { path: '/tmp/a.png' });
  });
});

describe('filePathToAssetUri', () => {
  it.each([
    ['', ''],
    ['   ', ''],
    ['browser-session:a.png', 'browser-session:a.png'],
    ['data:image/png;base64,AAAA', 'data:image/png;base64,AAAA'],
    ['https://cdn.example/a.png', 'https://cdn.example/a.png'],
    ['/home/me/商品 图.png', 'asset://localhost/%2Fhome%2Fme%2F%E5%95%86%E5%93%81%20%E5%9B%BE.png'],
    ['/tmp/a#b?.png', 'asset://localhost/%2Ftmp%2Fa%23b%3F.png'],
  ])('%j', (path, expected) => {
    expect(filePathToAssetUri(path)).toBe(expected);
  });
});
