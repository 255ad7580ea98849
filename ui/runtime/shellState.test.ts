import { afterEach, describe, expect, it, vi } from 'vitest';
import { defaultAppPreferences } from './preferences';
import { createShellStatePersister, shellStateSignature, type ShellStateContent } from './shellState';

const content = (overrides: Partial<ShellStateContent> = {}): ShellStateContent => ({
  providers: [{ id: 'apimart', baseURL: 'https://a.example', name: 'APIMart' }],
  keyPresence: {},
  preferences: defaultAppPreferences(),
  ...overrides,
});

afterEach(() => vi.useRealTimers());

describe('shell-state persistence', () => {
  it('writes three changes made within 100 ms once, with the last content and empty record lists', async () => {
    vi.useFakeTimers();
    const persist = vi.fn(async () => undefined);
    const persister = createShellStatePersister({ persist, onError: vi.fn() });
    for (const [index, days] of [1, 2, 5].entries()) {
      persister.schedule(content({ preferences: { ...defaultAppPreferences(), logRetentionDays: days } }));
      if (index < 2) await vi.advanceTimersByTimeAsync(50);
    }
    await vi.advanceTimersByTimeAsync(179);
    expect(persist).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    expect(persist).toHaveBeenCalledTimes(1);
    expect(persist.mock.calls[0]).toEqual([
      expect.objectContaining({
        tasks: [],
        assets: [],
        logs: [],
        roiHistory: [],
        toolRuns: [],
        preferences: expect.objectContaining({ logRetentionDays: 5 }) as unknown,
      }),
    ]);
  });

  it('does not write content equal to the last write, and ignores provider fields outside the signature', async () => {
    vi.useFakeTimers();
    const persist = vi.fn(async () => undefined);
    const persister = createShellStatePersister({ persist, onError: vi.fn() });
    persister.schedule(content());
    await vi.advanceTimersByTimeAsync(200);
    persister.schedule(content({ providers: [{ id: 'apimart', baseURL: 'https://a.example', name: 'Renamed' }] }));
    await vi.advanceTimersByTimeAsync(200);
    expect(persist).toHaveBeenCalledTimes(1);
  });

  it('reports a failed write and retries on the next change', async () => {
    vi.useFakeTimers();
    const persist = vi
      .fn()
      .mockRejectedValueOnce('sqlite_locked: 保存运行时外壳状态失败：locked')
      .mockResolvedValue(undefined);
    const onError = vi.fn();
    const persister = createShellStatePersister({ persist, onError });
    persister.schedule(content());
    await vi.advanceTimersByTimeAsync(200);
    expect(onError).toHaveBeenCalledWith('sqlite_locked: 保存运行时外壳状态失败：locked');
    persister.schedule(content());
    await vi.advanceTimersByTimeAsync(200);
    expect(persist).toHaveBeenCalledTimes(2);
  });

  it('writes at once before a tool window opens, only when the content moved on', async () => {
    const persist = vi.fn(async () => undefined);
    const persister = createShellStatePersister({ persist, onError: vi.fn() });
    await expect(persister.flushForToolWindow(content())).resolves.toBe(true);
    await expect(persister.flushForToolWindow(content())).resolves.toBe(false);
    expect(persist).toHaveBeenCalledTimes(1);
  });

  it('signs providers by their routing fields only', () => {
    expect(shellStateSignature(content())).toBe(
      shellStateSignature(content({ providers: [{ id: 'apimart', baseURL: 'https://a.example', notes: 'x' }] })),
    );
  });
});
