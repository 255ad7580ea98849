// What the settings page and each of its sections receive from the main window.
import type { ProviderConfig } from '../../providers/catalog';
import type { AppStorageInfo } from '../bridge';
import type { LogEntry } from '../logEntries';
import type { AppPreferences } from '../preferences';

export type SettingsSection = 'model' | 'agents' | 'desktop' | 'storage';

export interface SettingsContext {
  preferences: AppPreferences;
  /** Merges a patch into the preferences; the shell stores, selects and broadcasts the result. */
  patchPreferences: (patch: Partial<AppPreferences>) => void;
  providers: ProviderConfig[];
  keyPresence: Record<string, boolean>;
  selectedProviderId: string;
  storageInfo: AppStorageInfo | undefined;
  setStorageInfo: (info: AppStorageInfo | undefined) => void;
  log: (entries: LogEntry[]) => void;
  /** Replaces the provider list (the shell repairs, stores and broadcasts it). */
  updateProviders: (providers: ProviderConfig[]) => void;
  /** Saves a provider's API key in the credential store and updates the key presence; true when confirmed. */
  saveProviderKey: (provider: ProviderConfig, apiKey: string) => Promise<boolean>;
}

export interface SettingsSectionProps {
  context: SettingsContext;
}
