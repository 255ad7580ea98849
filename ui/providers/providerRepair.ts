// The repair of stored provider lists: missing models, catalogs and default slots filled in, a display order, and
// the merge of a stored list with the built-in providers.
import { builtInById, builtInProviders } from './builtInProviders';
import { classifyModel } from './modelClassification';
import type { ProviderCapability, ProviderConfig } from './providerConfig';

type Slot = 'llmModel' | 'visionModel' | 'imageModel' | 'videoModel';
const SLOTS: readonly Slot[] = ['llmModel', 'visionModel', 'imageModel', 'videoModel'];
const LEGACY_SLOT_DEFAULTS: Readonly<Record<Slot, readonly string[]>> = {
  llmModel: ['gpt-5.1', 'gpt-5.1-mini'],
  visionModel: ['gpt-5.1', 'gpt-5.1-mini'],
  imageModel: ['gpt-image-1'],
  videoModel: ['sora-2', 'sora-2-preview'],
};
const APIMART_IDS = new Set(['apimart', 'apimart-mirror']);

function stringList(value: unknown): string[] {
  return Array.isArray(value) ? value.filter((item): item is string => typeof item === 'string') : [];
}

function union(...lists: readonly (readonly string[])[]): string[] {
  return [...new Set(lists.flat())];
}

function preferredSlots(id: string, builtIn: ProviderConfig | undefined): Record<Slot, string> {
  if (APIMART_IDS.has(id)) {
    return {
      llmModel: builtIn?.llmModel || 'gpt-5.4-mini',
      visionModel: builtIn?.visionModel || 'gpt-5.4-mini',
      imageModel: builtIn?.imageModel || 'gpt-image-2',
      videoModel: builtIn?.videoModel || 'doubao-seedance-2.0',
    };
  }
  return {
    llmModel: 'gpt-5.1-mini',
    visionModel: 'gpt-5.1-mini',
    imageModel: 'gpt-image-2',
    videoModel: 'doubao-seedance-2.0',
  };
}

function derivedSlot(
  slot: Slot,
  models: readonly string[],
  overrides: ProviderConfig['modelCapabilityOverrides'],
): string {
  const first = models[0] ?? '';
  switch (slot) {
    case 'llmModel':
      return models.find((id) => !/image|sora|veo|video/i.test(id)) ?? first;
    case 'visionModel':
      return models.find((id) => classifyModel(id, overrides).tags.includes('vision-text-output')) ?? '';
    case 'imageModel':
      return models.find((id) => /image|dall|flux|midjourney/i.test(id)) ?? first;
    case 'videoModel':
      return models.find((id) => /sora|veo|video|kling|runway/i.test(id)) ?? first;
  }
}

function repairProvider(provider: ProviderConfig): ProviderConfig {
  const builtIn = builtInById(provider.id);
  const preferred = preferredSlots(provider.id, builtIn);
  const ownModels = stringList(provider.models);
  const models = ownModels.length > 0 ? ownModels : [...(builtIn?.models ?? [])];
  const modelCatalog = union(stringList(provider.modelCatalog), models);
  const repaired: ProviderConfig = { ...provider, models, modelCatalog };
  for (const slot of SLOTS) {
    const current = typeof provider[slot] === 'string' ? provider[slot] : undefined;
    const builtInValue = builtIn?.[slot];
    const wanted = preferred[slot];
    const isEmpty = current === undefined || current === '';
    const usePreferred =
      modelCatalog.includes(wanted) &&
      ((!isEmpty && LEGACY_SLOT_DEFAULTS[slot].includes(current)) || isEmpty || current === builtInValue);
    if (usePreferred) repaired[slot] = wanted;
    else if (current !== undefined) repaired[slot] = current;
    else if (builtInValue !== undefined) repaired[slot] = builtInValue;
    else repaired[slot] = derivedSlot(slot, models, provider.modelCapabilityOverrides);
  }
  if (APIMART_IDS.has(provider.id) && repaired.imageModel === 'gpt-image-1') repaired.imageModel = 'gpt-image-2';
  return repaired;
}

function orderValue(provider: ProviderConfig): number {
  if (provider.id === 'apimart') return 10;
  if (provider.id === 'apimart-mirror') return 15;
  if (provider.id === 'evolink') return 20;
  switch (provider.providerType) {
    case 'openai-compatible':
      return 30;
    case 'custom':
      return 40;
    case 'official':
      return 100;
    default:
      return 80;
  }
}

function isProviderEntry(value: unknown): value is ProviderConfig {
  return (
    value !== null &&
    typeof value === 'object' &&
    typeof (value as { id?: unknown }).id === 'string' &&
    (value as { id: string }).id.trim() !== ''
  );
}

/** Repairs every entry (models, catalog, default slots) and sorts the list for display. */
export function normalizeProviders(providers: readonly unknown[]): ProviderConfig[] {
  return providers
    .filter(isProviderEntry)
    .map(repairProvider)
    .sort((a, b) => orderValue(a) - orderValue(b) || String(a.name ?? '').localeCompare(String(b.name ?? '')));
}

/**
 * The stored list merged with the built-in catalog: missing built-in entries are added, stored entries keep
 * their edits, and built-in models and capabilities are enabled again.
 */
export function mergeBuiltInProviders(stored: readonly unknown[]): ProviderConfig[] {
  const merged = normalizeProviders(stored);
  for (const builtIn of builtInProviders()) {
    const index = merged.findIndex((provider) => provider.id === builtIn.id);
    if (index < 0) {
      merged.push(builtIn);
      continue;
    }
    const own = merged[index];
    merged[index] = {
      ...builtIn,
      ...own,
      models: union(builtIn.models, stringList(own.models)),
      modelCatalog: union(builtIn.modelCatalog ?? [], stringList(own.modelCatalog)),
      capabilities: union(builtIn.capabilities, stringList(own.capabilities)) as ProviderCapability[],
    };
  }
  return normalizeProviders(merged);
}
