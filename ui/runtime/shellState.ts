// Persistence of the shell state (providers, key presence, preferences): bursts of changes are coalesced
// into one write after 180 ms of quiet, and nothing is written when the content did not change.
import type { PersistedState } from '../core/bridge';
import type { AppPreferences } from './preferences';

export const SHELL_STATE_PERSIST_DELAY_MS = 180;

export interface ShellStateContent {
  providers: readonly object[];
  keyPresence: Record<string, boolean>;
  preferences: AppPreferences;
}

const SIGNATURE_PROVIDER_FIELDS = [
  'id',
  'baseURL',
  'models',
  'modelCatalog',
  'llmModel',
  'visionModel',
  'imageModel',
  'videoModel',
  'capabilities',
  'modelCapabilityOverrides',
] as const;

/** The JSON text of what matters for persistence: providers reduced to their routing fields, key presence, preferences. */
export function shellStateSignature(content: ShellStateContent): string {
  const providers = content.providers.map((provider) => {
    const source = provider as Record<string, unknown>;
    const reduced: Record<string, unknown> = {};
    for (const field of SIGNATURE_PROVIDER_FIELDS) reduced[field] = source[field];
    return reduced;
  });
  return JSON.stringify({ providers, keyPresence: content.keyPresence, preferences: content.preferences });
}

/** The document sent to the host: the shell fields, every record list empty. */
export function shellStateDocument(content: ShellStateContent): PersistedState {
  return {
    tasks: [],
    assets: [],
    logs: [],
    providers: [...content.providers],
    keyPresence: content.keyPresence,
    roiHistory: [],
    toolRuns: [],
    preferences: content.preferences,
  };
}

export interface ShellStatePersisterOptions {
  persist: (document: PersistedState) => Promise<void>;
  onError: (error: unknown) => void;
  delayMs?: number;
}

export interface ShellStatePersister {
  /** Call on every change; writes once the content has been quiet for the delay, if it differs from the last write. */
  schedule: (content: ShellStateContent) => void;
  /** Writes at once when the content differs from what the last tool window started from. */
  flushForToolWindow: (content: ShellStateContent) => Promise<boolean>;
  cancel: () => void;
}

export function createShellStatePersister(options: ShellStatePersisterOptions): ShellStatePersister {
  const delay = options.delayMs ?? SHELL_STATE_PERSIST_DELAY_MS;
  let lastPersisted: string | null = null;
  let lastToolBootstrap: string | null = null;
  let timer: ReturnType<typeof setTimeout> | null = null;

  const clear = () => {
    if (timer !== null) clearTimeout(timer);
    timer = null;
  };

  const write = async (content: ShellStateContent, signature: string) => {
    await options.persist(shellStateDocument(content));
    lastPersisted = signature;
    lastToolBootstrap = signature;
  };

  return {
    schedule(content) {
      const signature = shellStateSignature(content);
      if (signature === lastPersisted) {
        clear();
        return;
      }
      clear();
      timer = setTimeout(() => {
        timer = null;
        write(content, signature).catch(options.onError);
      }, delay);
    },
    async flushForToolWindow(content) {
      const signature = shellStateSignature(content);
      if (signature === lastToolBootstrap) return false;
      clear();
      await write(content, signature);
      return true;
    },
    cancel: clear,
  };
}
