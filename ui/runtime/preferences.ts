// The user's preferences inside the shell-state document, with their defaults and the clamps applied on load.
import { defaultToolAgentBindings, mergeAndRepairAgents, presetAgentProfiles } from './agents';
import { DEFAULT_WORKSPACE_LABEL } from '../core/bridge';
import { numberValue } from '../core/providerAnswers';

export const DEFAULT_WORKSPACE_DIR = DEFAULT_WORKSPACE_LABEL;

export interface AppPreferences {
  language: string;
  theme: string;
  defaultProviderId: string;
  fallbackProviderId: string;
  workspaceDir: string;
  autoStartQueue: boolean;
  maxLocalConcurrency: number;
  logRetentionDays: number;
  galleryRetentionDays: number;
  enableDebugLogs: boolean;
  /** Agent profiles and tool bindings are carried as stored; their own module merges and validates them. */
  agentProfiles: unknown[];
  toolAgentBindings: unknown[];
}

export function defaultAppPreferences(): AppPreferences {
  return {
    language: 'zh-CN',
    theme: 'system',
    defaultProviderId: 'apimart',
    fallbackProviderId: 'apimart-mirror',
    workspaceDir: DEFAULT_WORKSPACE_DIR,
    autoStartQueue: true,
    maxLocalConcurrency: 3,
    logRetentionDays: 3,
    galleryRetentionDays: 0,
    enableDebugLogs: true,
    // The preset agents and their bindings, as a merge of stored preferences would give them: a reset or a window
    // that starts from the defaults has them too.
    agentProfiles: presetAgentProfiles(),
    toolAgentBindings: defaultToolAgentBindings(),
  };
}

function clamp(value: number, min: number, max: number): number {
  return Math.min(max, Math.max(min, value));
}

/** Non-finite → 3, else floored and held to 1..7. */
export function normalizeLogRetentionDays(value: unknown): number {
  const parsed = numberValue(value);
  return parsed === undefined ? 3 : clamp(Math.floor(parsed), 1, 7);
}

/** Non-finite → 0, else floored and held to 0..365. */
export function normalizeGalleryRetentionDays(value: unknown): number {
  const parsed = numberValue(value);
  return parsed === undefined ? 0 : clamp(Math.floor(parsed), 0, 365);
}

export const MIN_LOCAL_CONCURRENCY = 1;
export const MAX_LOCAL_CONCURRENCY = 12;
const DEFAULT_LOCAL_CONCURRENCY = 3;

/**
 * How many queued tasks the local queue may run at once. An empty or non-numeric queue-size field counts
 * as the default rather than NaN, which would otherwise leave the queue with no free slot for ever.
 */
export function resolveQueueConcurrency(value: unknown): number {
  const parsed = numberValue(value) ?? DEFAULT_LOCAL_CONCURRENCY;
  return clamp(Math.floor(parsed), MIN_LOCAL_CONCURRENCY, MAX_LOCAL_CONCURRENCY);
}

/** Defaults overlaid field by field with the stored object (fields of the wrong type keep their default), then clamped. */
export function normalizeAppPreferences(stored: unknown): AppPreferences {
  const preferences = defaultAppPreferences();
  if (stored === null || typeof stored !== 'object' || Array.isArray(stored)) return preferences;
  const source = stored as Record<string, unknown>;
  for (const key of Object.keys(preferences) as Array<keyof AppPreferences>) {
    const value = source[key];
    const fallback: unknown = preferences[key];
    if (value === undefined || value === null) continue;
    // The stored value has the default's type (checked here), so the member keeps its declared type.
    const sameType = Array.isArray(fallback) ? Array.isArray(value) : typeof value === typeof fallback;
    if (sameType) Reflect.set(preferences, key, value);
  }
  preferences.logRetentionDays = normalizeLogRetentionDays(source.logRetentionDays);
  preferences.galleryRetentionDays = normalizeGalleryRetentionDays(source.galleryRetentionDays);
  return preferences;
}

/**
 * Preferences made fit for the main window: stored agents and bindings merged with the presets, and bindings
 * to missing tools, deleted agents or agents of the wrong kind removed.
 */
export function sanitizeShellPreferences(preferences: unknown): AppPreferences {
  return mergeAndRepairAgents(normalizeAppPreferences(preferences));
}
