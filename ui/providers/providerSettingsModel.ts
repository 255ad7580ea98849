// The rules behind the "模型与 API" section, kept apart from the view so they can be tested as tables:
// backup provider, roles and groups, default-slot display, model-pool filters and the provider updates the
// section's actions make.
import { normalizeAppError } from '../core/errors';
import { normalizeLogEntry, type LogEntry, type LogLevel } from '../core/logEntries';
import {
  applyModelList,
  classifyModel,
  recommendModels,
  type ClassifiedModel,
  type ModelCapability,
  type ProviderConfig,
  type ProviderType,
} from './catalog';

export type ProviderGroup = 'openai-compatible' | 'official' | 'custom';

export const PROVIDER_GROUPS: readonly { id: ProviderGroup; title: string }[] = [
  { id: 'openai-compatible', title: '外部中转 API' },
  { id: 'official', title: '官方 API' },
  { id: 'custom', title: '自定义添加' },
];

const GROUP_ORDER = [
  'apimart',
  'apimart-mirror',
  'evolink',
  'custom-openai-compatible',
  'openai',
  'gemini',
  'zhipu',
  'qwen',
  'deepseek',
  'doubao',
  'moonshot',
];

export const REGISTER_LINKS: Readonly<Record<string, string>> = {
  apimart: 'https://apimart.ai',
  'apimart-mirror': 'https://apimart.cn',
  evolink: 'https://evolink.ai',
};

export function currentProvider(providers: readonly ProviderConfig[], selectedId: string): ProviderConfig | undefined {
  return providers.find((provider) => provider.id === selectedId) ?? providers[0];
}

/** The backup: the preference, else the mirror, else EvoLink, else the first other provider, else the first. */
export function backupProvider(
  providers: readonly ProviderConfig[],
  fallbackId: string,
  current: ProviderConfig | undefined,
): ProviderConfig | undefined {
  return (
    providers.find((provider) => provider.id === fallbackId) ??
    providers.find((provider) => provider.id === 'apimart-mirror') ??
    providers.find((provider) => provider.id === 'evolink') ??
    providers.find((provider) => provider.id !== current?.id) ??
    providers[0]
  );
}

export function roleLabel(
  provider: ProviderConfig,
  current: ProviderConfig | undefined,
  backup: ProviderConfig | undefined,
): string {
  if (provider.id === current?.id) return '主用';
  if (provider.id === backup?.id) return '备用';
  if (provider.providerType === 'openai-compatible') return '外部';
  if (provider.providerType === 'custom') return '自定义';
  return '';
}

export function typeLabel(type: ProviderType): string {
  return type === 'official' ? '官方' : type === 'custom' ? '自定义' : '兼容';
}

export function sortForGroups(providers: readonly ProviderConfig[]): ProviderConfig[] {
  const rank = (provider: ProviderConfig) => {
    const index = GROUP_ORDER.indexOf(provider.id);
    return index < 0 ? GROUP_ORDER.length : index;
  };
  return [...providers].sort(
    (a, b) => rank(a) - rank(b) || (rank(a) === GROUP_ORDER.length ? a.name.localeCompare(b.name) : 0),
  );
}

// ---------------------------------------------------------------------------------------------------------
// Base URL

export function isHttpUrl(text: string): boolean {
  try {
    const url = new URL(text.trim());
    return (url.protocol === 'http:' || url.protocol === 'https:') && url.hostname !== '';
  } catch {
    return false;
  }
}

// ---------------------------------------------------------------------------------------------------------
// Default slots

export type SlotKey = 'llmModel' | 'visionModel' | 'imageModel' | 'videoModel';

export const SLOTS: readonly { key: SlotKey; label: string; empty: string }[] = [
  { key: 'llmModel', label: 'LLM 文字模型', empty: '未选择文字模型' },
  { key: 'visionModel', label: '视觉理解模型', empty: '未选择视觉模型' },
  { key: 'imageModel', label: '图片生成模型', empty: '未选择图片模型' },
  { key: 'videoModel', label: '视频生成模型', empty: '未选择视频模型' },
];

export const EXTRA_SLOT_CHOICES = ['gpt-5.4-mini', 'gpt-5.4', 'gpt-5.1-mini', 'gpt-image-2', 'doubao-seedance-2.0'];

function catalogOf(provider: ProviderConfig): string[] {
  return provider.modelCatalog ?? [];
}

/** The model a slot shows when it is empty. */
export function slotFallback(provider: ProviderConfig, slot: SlotKey): string {
  const classified = catalogOf(provider).map((id) => classifyModel(id, provider.modelCapabilityOverrides));
  const text = classified.find((model) => model.kind === 'text')?.id ?? 'gpt-5.1-mini';
  switch (slot) {
    case 'llmModel':
      return text;
    case 'visionModel':
      return classified.find((model) => model.tags.includes('vision-text-output'))?.id ?? text;
    case 'imageModel':
      return classified.find((model) => model.kind === 'image-generation')?.id ?? 'gpt-image-2';
    case 'videoModel':
      return classified.find((model) => model.kind === 'video-generation')?.id ?? 'doubao-seedance-2.0';
  }
}

export interface SlotView {
  value: string;
  shown: string;
  status: '可用' | '未读取' | '未配置';
}

export function slotView(provider: ProviderConfig, slot: SlotKey): SlotView {
  const value = provider[slot] ?? '';
  if (value === '') return { value, shown: slotFallback(provider, slot), status: '未配置' };
  const known = catalogOf(provider).includes(value) || provider.models.includes(value);
  return { value, shown: value, status: known ? '可用' : '未读取' };
}

export function slotChoices(provider: ProviderConfig): string[] {
  const base = provider.models.length > 0 ? provider.models : catalogOf(provider);
  const slots = SLOTS.map((slot) => provider[slot.key] ?? '').filter((id) => id !== '');
  return [...new Set([...base, ...slots, ...EXTRA_SLOT_CHOICES])];
}

/** A slot set to a model (which joins the enabled list and the catalog), or emptied. */
export function setSlot(provider: ProviderConfig, slot: SlotKey, model: string): ProviderConfig {
  if (model === '') return { ...provider, [slot]: '' };
  const models = provider.models.includes(model) ? provider.models : [...provider.models, model];
  const catalog = catalogOf(provider);
  return { ...provider, models, modelCatalog: catalog.includes(model) ? catalog : [...catalog, model], [slot]: model };
}

// ---------------------------------------------------------------------------------------------------------
// Model pool

export type StateFilter = 'all' | 'enabled' | 'disabled' | 'recommended';

export interface PoolFilters {
  search: string;
  type: ModelCapability | 'all';
  state: StateFilter;
}

export interface PoolRow extends ClassifiedModel {
  enabled: boolean;
}

/** Every model of the pool (the catalog, or the enabled list when there is no catalog), classified once. */
export function poolRows(provider: ProviderConfig): PoolRow[] {
  const catalog = catalogOf(provider);
  const ids = catalog.length > 0 ? catalog : provider.models;
  const enabled = new Set(provider.models);
  return ids.map((id) => ({ ...classifyModel(id, provider.modelCapabilityOverrides), enabled: enabled.has(id) }));
}

export function filterPool(rows: readonly PoolRow[], filters: PoolFilters): PoolRow[] {
  const search = filters.search.trim().toLowerCase();
  return rows.filter((row) => {
    if (search !== '' && !row.id.toLowerCase().includes(search)) return false;
    if (filters.type !== 'all' && row.kind !== filters.type && !row.tags.includes(filters.type)) return false;
    if (filters.state === 'enabled') return row.enabled;
    if (filters.state === 'disabled') return !row.enabled;
    if (filters.state === 'recommended') return row.recommended;
    return true;
  });
}

export type BulkReason = 'recommended' | 'enable_filtered' | 'disable_filtered';

export function bulkEnabled(provider: ProviderConfig, reason: BulkReason, shown: readonly string[]): string[] {
  if (reason === 'recommended') return recommendModels(poolRows(provider).map((row) => row.id));
  if (reason === 'enable_filtered') return [...new Set([...provider.models, ...shown])];
  const hidden = new Set(shown);
  return provider.models.filter((id) => !hidden.has(id));
}

export function toggleModel(provider: ProviderConfig, id: string, enabled: boolean): ProviderConfig {
  const models = enabled
    ? provider.models.includes(id)
      ? provider.models
      : [...provider.models, id]
    : provider.models.filter((item) => item !== id);
  return applyModelList(provider, models);
}

export function toggleCapability(
  provider: ProviderConfig,
  id: string,
  tag: ModelCapability,
  on: boolean,
): ProviderConfig {
  const current = classifyModel(id, provider.modelCapabilityOverrides).tags;
  const tags = on ? [...new Set([...current, tag])] : current.filter((item) => item !== tag);
  const overrides = { ...(provider.modelCapabilityOverrides ?? {}), [id]: tags };
  return applyModelList({ ...provider, modelCapabilityOverrides: overrides }, provider.models);
}

/** After reading the list: the catalog is the answer, enabled = current slot values plus the recommendation. */
export function applyReadModels(provider: ProviderConfig, ids: readonly string[]): ProviderConfig {
  const slots = SLOTS.map((slot) => provider[slot.key] ?? '').filter((id) => id !== '');
  const enabled = [...new Set([...slots, ...recommendModels(ids)])];
  return applyModelList({ ...provider, modelCatalog: [...ids] }, enabled);
}

/** After a successful connection test: the answering model is enabled, in the catalog, and the text slot. */
export function applyTestedModel(provider: ProviderConfig, model: string): ProviderConfig {
  const models = provider.models.includes(model) ? provider.models : [...provider.models, model];
  const catalog = catalogOf(provider);
  return {
    ...provider,
    models,
    modelCatalog: catalog.includes(model) ? catalog : [...catalog, model],
    llmModel: model,
  };
}

// ---------------------------------------------------------------------------------------------------------
// Log entries

export const PROVIDER_SETTINGS_SCOPE = '模型与 API';

export function providerMetadata(
  provider: ProviderConfig,
  extra: Record<string, unknown> = {},
): Record<string, unknown> {
  return { providerName: provider.name, providerId: provider.id, baseURL: provider.baseURL, ...extra };
}

export function providerSettingsEntry(
  provider: ProviderConfig,
  level: LogLevel,
  event: string,
  message: string,
  metadata: Record<string, unknown> = {},
  durationMs?: number,
): LogEntry {
  return normalizeLogEntry({
    level,
    category: 'provider',
    scope: PROVIDER_SETTINGS_SCOPE,
    event,
    message,
    providerId: provider.id,
    recoverable: level === 'warning' || level === 'error' ? true : undefined,
    durationMs,
    metadata: providerMetadata(provider, metadata),
  });
}

export function providerSettingsErrorEntry(
  provider: ProviderConfig,
  event: string,
  source: string,
  error: unknown,
): LogEntry {
  const normalized = normalizeAppError(error, { category: 'provider' });
  return normalizeLogEntry({
    level: 'error',
    category: 'provider',
    scope: PROVIDER_SETTINGS_SCOPE,
    event,
    message: normalized.userMessage,
    detail: normalized.detail,
    statusCode: normalized.statusCode,
    providerId: provider.id,
    source,
    recoverable: true,
    metadata: providerMetadata(provider, {
      errorCode: normalized.code,
      providerErrorCode: normalized.providerErrorCode,
      providerRequestId: normalized.providerRequestId,
    }),
  });
}
