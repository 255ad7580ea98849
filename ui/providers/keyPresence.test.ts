import { describe, expect, it } from 'vitest';
import type { LogEntry } from '../core/logEntries';
import { builtInProviders, type ProviderConfig } from './catalog';
import { createKeyPresenceRefresher, type KeyPresence } from './keyPresence';

const providers = builtInProviders().slice(0, 3); // apimart, apimart-mirror, openai

function harness(options: { stored?: KeyPresence; keys?: Record<string, boolean | Error>; durations?: number[] } = {}) {
  let presence: KeyPresence = { ...(options.stored ?? {}) };
  const queue: Array<{ task: () => void; timeoutMs: number; fallbackMs: number; cancelled: boolean }> = [];
  const checked: string[] = [];
  const broadcasts: KeyPresence[] = [];
  const logs: LogEntry[] = [];
  const answers: Array<() => void> = [];
  const durations = [...(options.durations ?? [])];
  let clock = 0;
  const refresher = createKeyPresenceRefresher({
    hasKey: (provider: ProviderConfig) =>
      new Promise<boolean>((resolve, reject) => {
        checked.push(provider.id);
        answers.push(() => {
          clock += durations.shift() ?? 0;
          const answer = options.keys?.[provider.id] ?? false;
          if (answer instanceof Error) reject(answer);
          else resolve(answer);
        });
      }),
    getKeyPresence: () => presence,
    setKeyPresence: (next, broadcast) => {
      presence = next;
      if (broadcast) broadcasts.push(next);
    },
    addLogs: (entries) => logs.push(...entries),
    schedule: (task, timeoutMs, fallbackMs) => {
      const item = { task, timeoutMs, fallbackMs, cancelled: false };
      queue.push(item);
      return () => {
        item.cancelled = true;
      };
    },
    now: () => clock,
  });
  const settle = () => new Promise((resolve) => setTimeout(resolve, 0));
  return {
    refresher,
    queue,
    checked,
    broadcasts,
    logs,
    presence: () => presence,
    async runIdle() {
      for (const item of queue.splice(0)) if (!item.cancelled) item.task();
      await settle();
    },
    async answerAll() {
      while (answers.length > 0) {
        answers.shift()?.();
        await settle();
      }
    },
  };
}

describe('key presence refresh', () => {
  it('checks the selected provider first, then the others one after another', async () => {
    const h = harness({ keys: { openai: true } });
    h.refresher.refresh(providers, 'openai');
    expect(h.queue.map((item) => [item.timeoutMs, item.fallbackMs])).toEqual([
      [1200, 80],
      [1800, 800],
    ]);
    await h.runIdle();
    await h.answerAll();
    expect(h.checked).toEqual(['openai', 'apimart', 'apimart-mirror']);
    expect(h.presence()).toEqual({ openai: true, apimart: false, 'apimart-mirror': false });
    expect(h.broadcasts).toEqual([{ openai: true }, { openai: true, apimart: false, 'apimart-mirror': false }]);
  });

  it('looks up only providers without an entry and broadcasts only changes', async () => {
    const h = harness({ stored: { apimart: false, openai: true }, keys: { 'apimart-mirror': false } });
    h.refresher.refresh(providers, 'apimart');
    expect(h.queue).toHaveLength(1);
    await h.runIdle();
    await h.answerAll();
    expect(h.checked).toEqual(['apimart-mirror']);
    expect(h.broadcasts).toEqual([{ apimart: false, openai: true, 'apimart-mirror': false }]);
  });

  it('empties the map when there is no provider', () => {
    const h = harness({ stored: { apimart: true } });
    h.refresher.refresh([], 'apimart');
    expect(h.broadcasts).toEqual([{}]);
    expect(h.queue).toHaveLength(0);
  });

  it('drops the answers of a refresh that a newer one replaced', async () => {
    const h = harness({ keys: { apimart: true } });
    h.refresher.refresh(providers, 'apimart');
    await h.runIdle(); // the first checks are under way
    h.refresher.refresh(providers.slice(0, 1), 'apimart');
    await h.answerAll();
    expect(h.broadcasts).toEqual([]);
    await h.runIdle();
    await h.answerAll();
    expect(h.presence()).toEqual({ apimart: true });
  });

  it.each([
    [299, undefined],
    [300, 'info'],
    [2000, 'warning'],
  ])('logs a check of %i ms as %s', async (duration, level) => {
    const h = harness({
      stored: { 'apimart-mirror': false, openai: false },
      keys: { apimart: true },
      durations: [duration],
    });
    h.refresher.refresh(providers, 'apimart');
    await h.runIdle();
    await h.answerAll();
    expect(h.logs.map((entry) => entry.level)).toEqual(level ? [level] : []);
    if (level) {
      expect(h.logs[0]).toMatchObject({
        event: 'provider.active_key_check_slow',
        message: '当前 Provider Key 状态检测耗时偏高',
        category: 'provider',
        scope: '模型与 API',
        source: 'MainApp.providerKeyPresence',
        recoverable: level === 'warning',
        metadata: { providerId: 'apimart', providerCount: 3, ready: true },
      });
    }
  });

  it('logs failed checks', async () => {
    const h = harness({ keys: { apimart: new Error('bridge down'), 'apimart-mirror': new Error('bridge down') } });
    h.refresher.refresh(providers, 'apimart');
    await h.runIdle();
    await h.answerAll();
    expect(h.logs.map((entry) => [entry.event, entry.message, entry.level])).toEqual([
      ['provider.active_key_check_failed', '当前 Provider Key 状态检测失败', 'error'],
      ['provider.keys_refresh_failed', 'Provider Key 状态后台刷新失败', 'error'],
    ]);
  });
});
