// Key presence of the providers for the main window: after every change of the provider list or the
// selection, the selected provider is looked up first, then every other provider not looked up yet, each
// at an idle moment. A newer change cancels pending checks and drops their late answers.
import { createErrorLogEntry, createSlowOperationLogEntry, type LogEntry } from '../core/logEntries';
import { selectedProvider, type ProviderConfig } from './catalog';

export type KeyPresence = Record<string, boolean>;

/** Runs `task` at the next idle moment, at the latest after `timeoutMs` (`fallbackMs` without idle scheduling). */
export type IdleScheduler = (task: () => void, timeoutMs: number, fallbackMs: number) => () => void;

export interface KeyPresenceDependencies {
  hasKey: (provider: ProviderConfig) => Promise<boolean>;
  getKeyPresence: () => KeyPresence;
  /** Stores the map; `broadcast` tells whether other windows must hear of it. */
  setKeyPresence: (presence: KeyPresence, broadcast: boolean) => void;
  addLogs: (entries: LogEntry[]) => void;
  schedule?: IdleScheduler;
  now?: () => number;
}

const SCOPE = '模型与 API';
const SOURCE = 'MainApp.providerKeyPresence';
const ACTIVE_CHECK = { timeoutMs: 1200, fallbackMs: 80 };
const BACKGROUND_CHECK = { timeoutMs: 1800, fallbackMs: 800 };
/**
 * The background refresh asks the credential store about every provider in turn. Ten normal starts of the window
 * on a two-core machine took 390-900 ms (fresh profile) or under 300 ms (later starts), so it is noted from
 * 1,500 ms and warned about from 5,000 ms.
 */
export const KEYS_REFRESH_SLOW = { infoMs: 1500, warningMs: 5000 };

export const idleScheduler: IdleScheduler = (task, timeoutMs, fallbackMs) => {
  const idle = globalThis as {
    requestIdleCallback?: (cb: () => void, options: { timeout: number }) => number;
    cancelIdleCallback?: (id: number) => void;
  };
  if (typeof idle.requestIdleCallback === 'function') {
    const id = idle.requestIdleCallback(task, { timeout: timeoutMs });
    return () => idle.cancelIdleCallback?.(id);
  }
  const id = setTimeout(task, fallbackMs);
  return () => clearTimeout(id);
};

export function createKeyPresenceRefresher(dependencies: KeyPresenceDependencies) {
  const schedule = dependencies.schedule ?? idleScheduler;
  const now = dependencies.now ?? (() => Date.now());
  let generation = 0;
  let pending: Array<() => void> = [];

  const log = (entry: LogEntry | undefined) => {
    if (entry) dependencies.addLogs([entry]);
  };

  function cancel(): void {
    generation += 1;
    for (const stop of pending) stop();
    pending = [];
  }

  async function checkSelected(provider: ProviderConfig, providerCount: number, mine: number): Promise<void> {
    const started = now();
    try {
      const ready = await dependencies.hasKey(provider);
      if (mine !== generation) return;
      const presence = dependencies.getKeyPresence();
      const changed = presence[provider.id] !== ready;
      dependencies.setKeyPresence({ ...presence, [provider.id]: ready }, changed);
      log(
        createSlowOperationLogEntry({
          category: 'provider',
          scope: SCOPE,
          event: 'provider.active_key_check_slow',
          message: '当前 Provider Key 状态检测耗时偏高',
          source: SOURCE,
          durationMs: now() - started,
          metadata: { providerId: provider.id, providerCount, ready },
        }),
      );
    } catch (error) {
      if (mine !== generation) return;
      log(
        createErrorLogEntry({
          category: 'provider',
          scope: SCOPE,
          event: 'provider.active_key_check_failed',
          message: '当前 Provider Key 状态检测失败',
          source: SOURCE,
          error,
          metadata: { providerId: provider.id, providerCount },
        }),
      );
    }
  }

  async function checkOthers(providers: readonly ProviderConfig[], mine: number): Promise<void> {
    const started = now();
    const found: KeyPresence = {};
    try {
      for (const provider of providers) {
        found[provider.id] = await dependencies.hasKey(provider);
        if (mine !== generation) return;
      }
      const presence = dependencies.getKeyPresence();
      const changed = Object.entries(found).some(([id, ready]) => presence[id] !== ready);
      if (changed) dependencies.setKeyPresence({ ...presence, ...found }, true);
      log(
        createSlowOperationLogEntry({
          category: 'provider',
          scope: SCOPE,
          event: 'provider.keys_refresh_slow',
          message: 'Provider Key 状态后台刷新耗时偏高',
          source: SOURCE,
          durationMs: now() - started,
          thresholds: KEYS_REFRESH_SLOW,
          metadata: {
            providerCount: providers.length,
            readyProviderCount: Object.values(found).filter(Boolean).length,
          },
        }),
      );
    } catch (error) {
      if (mine !== generation) return;
      log(
        createErrorLogEntry({
          category: 'provider',
          scope: SCOPE,
          event: 'provider.keys_refresh_failed',
          message: 'Provider Key 状态后台刷新失败',
          source: SOURCE,
          error,
          metadata: { providerCount: providers.length },
        }),
      );
    }
  }

  /** Call after every change of the provider list or the selected provider id. */
  function refresh(providers: readonly ProviderConfig[], selectedId: string | null | undefined): void {
    cancel();
    const mine = generation;
    const selected = selectedProvider(providers, selectedId);
    if (!selected) {
      dependencies.setKeyPresence({}, true);
      return;
    }
    const presence = dependencies.getKeyPresence();
    if (!(selected.id in presence)) {
      pending.push(
        schedule(
          () => void checkSelected(selected, providers.length, mine),
          ACTIVE_CHECK.timeoutMs,
          ACTIVE_CHECK.fallbackMs,
        ),
      );
    }
    const others = providers.filter((provider) => provider.id !== selected.id && !(provider.id in presence));
    if (others.length > 0) {
      pending.push(
        schedule(() => void checkOthers(others, mine), BACKGROUND_CHECK.timeoutMs, BACKGROUND_CHECK.fallbackMs),
      );
    }
  }

  return { refresh, cancel };
}
