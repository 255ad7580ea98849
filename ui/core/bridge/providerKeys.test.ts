// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  clearFallbackProviderSecretsForPublishedRuntime,
  clearProviderKeys,
  getProviderKey,
  hasProviderKey,
  saveProviderKey,
} from './index';

type Handler = (args: Record<string, unknown>) => unknown;

function installHost(handlers: Record<string, Handler>) {
  const invoke = vi.fn(async (command: string, args?: Record<string, unknown>) => {
    const handler = handlers[command];
    if (!handler) throw new Error(`unexpected command ${command}`);
    return handler(args ?? {});
  });
  window.merxHost = { invoke, listen: vi.fn(), emit: vi.fn(), emitTo: vi.fn() };
  return invoke;
}

const openai = { id: 'openai', name: 'OpenAI 官方', apiKeyRef: 'provider:openai' };

beforeEach(() => localStorage.clear());
afterEach(() => {
  delete window.merxHost;
});

describe('saveProviderKey', () => {
  it('sends the key untrimmed and checks that the host finds it', async () => {
    const invoke = installHost({ save_provider_key: () => true, has_provider_key: () => true });
    await expect(saveProviderKey(openai, '  sk-1 ')).resolves.toBe(true);
    expect(invoke.mock.calls).toEqual([
      ['save_provider_key', { keyRef: 'provider:openai', apiKey: '  sk-1 ' }],
      ['has_provider_key', { keyRef: 'provider:openai' }],
    ]);
  });

  it('sends nothing for a blank key', async () => {
    const invoke = installHost({});
    await expect(saveProviderKey(openai, ' \t ')).resolves.toBe(false);
    expect(invoke).not.toHaveBeenCalled();
  });

  it.each([
    ['an unconfirmed save', false, true, 'Provider API Key 写入失败：OpenAI 官方 未返回保存成功状态。'],
    [
      'a key the host cannot find',
      true,
      false,
      'Provider API Key 写入后读取验证失败：OpenAI 官方。请检查系统钥匙串或 Windows 凭据管理器权限。',
    ],
    [
      'a non-boolean presence answer',
      true,
      'yes',
      'Provider API Key 写入后读取验证失败：OpenAI 官方。请检查系统钥匙串或 Windows 凭据管理器权限。',
    ],
  ])('fails on %s', async (_case, saved, found, message) => {
    installHost({ save_provider_key: () => saved, has_provider_key: () => found });
    await expect(saveProviderKey(openai, 'sk-1')).rejects.toThrow(message);
  });

  it('names the unavailable command outside the host', async () => {
    await expect(saveProviderKey(openai, 'sk-1')).rejects.toThrow('save_provider_key');
  });
});

describe('key presence and reading', () => {
  it('counts only a boolean true as a stored key', async () => {
    for (const [answer, expected] of [
      [true, true],
      [false, false],
      ['true', false],
      [1, false],
    ] as const) {
      installHost({ has_provider_key: () => answer });
      await expect(hasProviderKey(openai)).resolves.toBe(expected);
    }
  });

  it('answers false and nothing outside the host', async () => {
    await expect(hasProviderKey(openai)).resolves.toBe(false);
    await expect(getProviderKey(openai)).resolves.toBeUndefined();
  });

  it('never asks the host for a stored key', async () => {
    const invoke = installHost({ has_provider_key: () => true });
    await expect(getProviderKey(openai)).resolves.toBeUndefined();
    expect(invoke).not.toHaveBeenCalled();
  });
});

describe('clearProviderKeys', () => {
  it('clears each distinct key reference once and purges every legacy cache entry', async () => {
    localStorage.setItem('secret:provider:openai', 'old');
    localStorage.setItem('secret:provider:other', 'old');
    localStorage.setItem('secret:custom', 'kept');
    localStorage.setItem('merx-toolbox-state', '{}');
    const invoke = installHost({
      clear_provider_key: ({ keyRef }) => {
        // eslint-disable-next-line @typescript-eslint/only-throw-error -- the host fails with its error string
        if (keyRef === 'provider:broken') throw 'keyring unavailable';
        if (keyRef === 'provider:odd') return 'done';
        return keyRef === 'provider:openai';
      },
    });
    const summary = await clearProviderKeys([
      openai,
      { id: 'mirror', apiKeyRef: 'provider:openai' },
      { id: 'empty', apiKeyRef: '' },
      { id: 'gone', apiKeyRef: 'provider:gone' },
      { id: 'broken', apiKeyRef: 'provider:broken' },
      { id: 'odd', apiKeyRef: 'provider:odd' },
    ]);
    expect(invoke.mock.calls.map((call) => call[1])).toEqual([
      { keyRef: 'provider:openai' },
      { keyRef: 'provider:gone' },
      { keyRef: 'provider:broken' },
      { keyRef: 'provider:odd' },
    ]);
    expect(summary).toEqual({
      requested: 4,
      cleared: 2,
      failed: 2,
      failedKeyRefs: ['provider:broken', 'provider:odd'],
      errors: ['provider:broken: keyring unavailable', 'provider:odd: clear_provider_key returned done'],
    });
    expect(Object.keys(localStorage).sort()).toEqual(['merx-toolbox-state', 'secret:custom']);
  });
});

describe('legacy cache purge', () => {
  it('removes the cached provider keys inside the host only', () => {
    localStorage.setItem('secret:provider:a', 'x');
    localStorage.setItem('secret:provider:b', 'y');
    localStorage.setItem('secret:other', 'z');
    expect(clearFallbackProviderSecretsForPublishedRuntime()).toBe(0);
    expect(localStorage.length).toBe(3);
    installHost({});
    expect(clearFallbackProviderSecretsForPublishedRuntime()).toBe(2);
    expect(Object.keys(localStorage)).toEqual(['secret:other']);
  });
});
