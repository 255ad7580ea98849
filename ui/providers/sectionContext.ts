// What the model and agent sections of the settings page receive from the main window. The shell's settings
// context carries these members among others; the sections name only what they use.
import type { LogEntry } from '../core/logEntries';
import type { AgentPreferences } from '../runtime/agents';
import type { ProviderConfig, ProviderPreferences } from './catalog';

export type ProviderSectionPreferences = ProviderPreferences & AgentPreferences;

export interface ProviderSectionContext {
  preferences: ProviderSectionPreferences;
  /** Merges a patch into the preferences; the shell stores, selects and broadcasts the result. */
  patchPreferences: (patch: Partial<ProviderSectionPreferences>) => void;
  providers: ProviderConfig[];
  keyPresence: Record<string, boolean>;
  selectedProviderId: string;
  log: (entries: LogEntry[]) => void;
  /** Replaces the provider list (the shell repairs, stores and broadcasts it). */
  updateProviders: (providers: ProviderConfig[]) => void;
  /** Saves a provider's API key in the credential store and updates the key presence; true when confirmed. */
  saveProviderKey: (provider: ProviderConfig, apiKey: string) => Promise<boolean>;
}

export interface ProviderSectionProps {
  context: ProviderSectionContext;
}
