// One way to change preferences from the settings page: merge, find what changed, log it.
import { normalizeLogEntry, shortenPath, type LogEntry } from '../../core/logEntries';
import type { AppPreferences } from '../../runtime/preferences';

function describeValue(key: string, value: unknown): unknown {
  if (value === undefined || value === null) return '';
  if (key === 'workspaceDir' && typeof value === 'string') return shortenPath(value);
  if (Array.isArray(value)) return { count: value.length };
  if (typeof value === 'object') return { type: 'object' };
  return value;
}

function sameValue(a: unknown, b: unknown): boolean {
  if (Object.is(a, b)) return true;
  if (typeof a === 'object' && a !== null && typeof b === 'object' && b !== null)
    return JSON.stringify(a) === JSON.stringify(b);
  return false;
}

export interface PreferencePatchResult {
  next: AppPreferences;
  changedKeys: (keyof AppPreferences)[];
  entry: LogEntry | null;
}

/** Merges `patch` into `current`; `entry` is the "settings.preference_updated" log entry when anything changed. */
export function applyPreferencePatch(current: AppPreferences, patch: Partial<AppPreferences>): PreferencePatchResult {
  const next = { ...current, ...patch };
  const changedKeys = (Object.keys(patch) as (keyof AppPreferences)[]).filter(
    (key) => !sameValue(current[key], next[key]),
  );
  if (changedKeys.length === 0) return { next: current, changedKeys, entry: null };
  const changes: Record<string, { previousValue: unknown; nextValue: unknown }> = {};
  for (const key of changedKeys) {
    changes[key] = { previousValue: describeValue(key, current[key]), nextValue: describeValue(key, next[key]) };
  }
  const entry = normalizeLogEntry({
    level: 'info',
    category: 'ui',
    event: 'settings.preference_updated',
    scope: '系统设置',
    message: '系统偏好已更新',
    source: 'SettingsPage.patchPreferences',
    recoverable: true,
    metadata: { changedKeys, changes },
  });
  return { next, changedKeys, entry };
}
