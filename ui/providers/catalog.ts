// The provider catalog: the provider entry and the built-in providers, the classification and repair of model
// lists, and the choice of the selected provider with the preferences that follow it.
import type { ProviderConfig } from './providerConfig';

export {
  MODEL_CAPABILITIES,
  MODEL_CAPABILITY_LABELS,
  MODEL_CAPABILITY_SHORT_LABELS,
  type ClassifiedModel,
  type ModelCapability,
  type ProviderCapability,
  type ProviderConfig,
  type ProviderType,
} from './providerConfig';
export {
  builtInProviders,
  DEFAULT_FALLBACK_PROVIDER_ID,
  DEFAULT_PROVIDER_ID,
  providerKeyRef,
} from './builtInProviders';
export { applyModelList, classifyModel, recommendModels } from './modelClassification';
export { mergeBuiltInProviders, normalizeProviders } from './providerRepair';

/** The selected provider: the one with the selected id, else the first one. */
export function selectedProvider(
  providers: readonly ProviderConfig[],
  selectedId: string | null | undefined,
): ProviderConfig | undefined {
  return providers.find((provider) => provider.id === selectedId) ?? providers[0];
}

export interface ProviderPreferences {
  defaultProviderId: string;
  fallbackProviderId: string;
}

/**
 * Preferences after the selected provider changed from `previousId` to `nextId`: the new one becomes the main
 * provider, and a backup that was the new one takes the old one's place.
 */
export function preferencesForSelectedProvider<T extends ProviderPreferences>(
  preferences: T,
  previousId: string,
  nextId: string,
): T {
  return {
    ...preferences,
    defaultProviderId: nextId,
    fallbackProviderId: preferences.fallbackProviderId === nextId ? previousId : preferences.fallbackProviderId,
  };
}

/** A tool window's provider after the selection changed: empty or the old selection follows the new one. */
export function toolProviderForSelectedProvider(
  toolProviderId: string | null | undefined,
  previousId: string,
  nextId: string,
): string {
  if (!toolProviderId || toolProviderId === previousId) return nextId;
  return toolProviderId;
}
