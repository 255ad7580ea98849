import { describe, expect, it, vi } from 'vitest';
import { builtInProviders } from './catalog';
import { createProviderKeySaveAction } from './providerActions';
import type { LogEntry } from '../core/logEntries';

const provider = builtInProviders()[0];

function setup(save: () => Promise<boolean>) {
  let presence: Record<string, boolean> = { openai: true };
  const logs: LogEntry[] = [];
  const broadcast = vi.fn();
  const action = createProviderKeySaveAction({
    save,
    getKeyPresence: () => presence,
    setKeyPresence: (next) => {
      presence = next;
    },
    broadcast,
    log: (entries) => logs.push(...entries),
  });
  return { action, logs, broadcast, presence: () => presence };
}

describe('shell key-save action', () => {
  it.each([
    [true, 'provider_key.saved', 'info'],
    [false, 'provider_key.save_failed', 'error'],
  ] as const)('a save answering %s sets the presence, broadcasts it and logs %s', async (answer, event, level) => {
    const { action, logs, broadcast, presence } = setup(async () => answer);
    expect(await action(provider, 'sk-secret-value')).toBe(answer);
    expect(presence()).toEqual({ openai: true, apimart: answer });
    expect(broadcast).toHaveBeenCalledWith({ openai: true, apimart: answer });
    expect(logs).toHaveLength(1);
    expect(logs[0]).toMatchObject({
      event,
      level,
      category: 'storage',
      scope: '系统设置',
      detail: 'APIMart',
      metadata: { apiKeyRef: '[redacted]', baseURL: expect.any(String) as unknown },
    });
    expect(JSON.stringify(logs)).not.toContain('sk-secret-value');
  });

  it('a failing save marks the key missing, logs a storage error and fails with the reason', async () => {
    const { action, logs, presence } = setup(async () => {
      throw new Error('keyring locked');
    });
    await expect(action(provider, 'sk-secret-value')).rejects.toThrow('API Key 保存失败：keyring locked');
    expect(presence().apimart).toBe(false);
    expect(logs[0]).toMatchObject({
      event: 'provider_key.save_failed',
      level: 'error',
      metadata: { providerId: 'apimart' },
    });
  });
});
