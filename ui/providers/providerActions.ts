// The shell's provider actions: saving a key (credential store, presence map, broadcast, log) and replacing
// the provider list. MainApp wires them; the settings sections call them through their context.
import { errorText } from '../core/errors';
import { saveProviderKey } from '../core/bridge/providerKeys';
import { createStorageErrorLogEntry, normalizeLogEntry, type LogEntry } from '../core/logEntries';
import type { ProviderConfig } from './catalog';
import type { KeyPresence } from './keyPresence';

export interface KeySaveDependencies {
  save?: (provider: ProviderConfig, apiKey: string) => Promise<boolean>;
  getKeyPresence: () => KeyPresence;
  setKeyPresence: (presence: KeyPresence) => void;
  broadcast: (presence: KeyPresence) => void;
  log: (entries: LogEntry[]) => void;
}

/** Saves the key as typed; answers whether the store confirmed it. A failure is logged and rethrown with its reason. */
export function createProviderKeySaveAction(dependencies: KeySaveDependencies) {
  const save = dependencies.save ?? saveProviderKey;
  const publish = (provider: ProviderConfig, present: boolean) => {
    const presence = { ...dependencies.getKeyPresence(), [provider.id]: present };
    dependencies.setKeyPresence(presence);
    dependencies.broadcast(presence);
  };
  return async (provider: ProviderConfig, apiKey: string): Promise<boolean> => {
    let saved: boolean;
    try {
      saved = await save(provider, apiKey);
    } catch (error) {
      publish(provider, false);
      dependencies.log([
        createStorageErrorLogEntry({
          error,
          scope: '系统设置',
          event: 'provider_key.save_failed',
          message: 'API Key 保存失败',
          source: 'SettingsPage.saveProviderKey',
          metadata: { providerId: provider.id, apiKeyRef: provider.apiKeyRef, baseURL: provider.baseURL },
        }),
      ]);
      throw new Error(`API Key 保存失败：${errorText(error)}`, { cause: error });
    }
    publish(provider, saved);
    dependencies.log([
      normalizeLogEntry(
        saved
          ? {
              level: 'info',
              category: 'storage',
              scope: '系统设置',
              event: 'provider_key.saved',
              message: 'API Key 已保存到本地安全存储',
              detail: provider.name,
              source: 'SettingsPage.saveProviderKey',
              metadata: { apiKeyRef: provider.apiKeyRef, baseURL: provider.baseURL },
            }
          : {
              level: 'error',
              category: 'storage',
              scope: '系统设置',
              event: 'provider_key.save_failed',
              message: 'API Key 保存失败',
              detail: provider.name,
              source: 'SettingsPage.saveProviderKey',
              recoverable: true,
              metadata: { apiKeyRef: provider.apiKeyRef, baseURL: provider.baseURL },
            },
      ),
    ]);
    return saved;
  };
}
