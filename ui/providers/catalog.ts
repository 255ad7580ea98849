// The provider catalog: the provider entry every provider module reads, the built-in providers, the rules
// that classify model ids by capability and choose default models, and the repair and merge of stored lists.

export type ProviderType = 'openai-compatible' | 'official' | 'custom';
export type ProviderCapability = 'chat' | 'image' | 'video' | 'taskStatus';
export type ModelCapability =
  | 'text'
  | 'vision-text-output'
  | 'image-generation'
  | 'image-edit'
  | 'video-generation'
  | 'audio'
  | 'embedding'
  | 'rerank'
  | 'unknown';

export interface ProviderConfig {
  id: string;
  name: string;
  providerType: ProviderType;
  baseURL: string;
  fileUploadBaseURL?: string;
  fileUploadPath?: string;
  apiKeyRef: string;
  models: string[];
  modelCatalog?: string[];
  llmModel: string;
  visionModel?: string;
  imageModel: string;
  videoModel: string;
  capabilities: ProviderCapability[];
  modelCapabilityOverrides?: Record<string, ModelCapability[]>;
  notes: string;
  docsUrl: string;
  isDefault?: boolean;
}

export interface ClassifiedModel {
  id: string;
  kind: ModelCapability;
  tags: ModelCapability[];
  label: string;
  recommended: boolean;
}

/** Capability tags in display order, with their labels and the short labels of the toggles. */
export const MODEL_CAPABILITIES: readonly ModelCapability[] = [
  'text',
  'vision-text-output',
  'image-generation',
  'image-edit',
  'video-generation',
  'audio',
  'embedding',
  'rerank',
  'unknown',
];

export const MODEL_CAPABILITY_LABELS: Readonly<Record<ModelCapability, string>> = {
  text: '文本',
  'vision-text-output': '视觉理解',
  'image-generation': '图片生成',
  'image-edit': '图片编辑',
  'video-generation': '视频生成',
  audio: '语音',
  embedding: '向量',
  rerank: '重排',
  unknown: '未知',
};

export const MODEL_CAPABILITY_SHORT_LABELS: Readonly<Partial<Record<ModelCapability, string>>> = {
  text: '文本',
  'vision-text-output': '视觉',
  'image-generation': '生图',
  'image-edit': '改图',
  'video-generation': '视频',
};

export const DEFAULT_PROVIDER_ID = 'apimart';
export const DEFAULT_FALLBACK_PROVIDER_ID = 'apimart-mirror';

export function providerKeyRef(id: string): string {
  return `provider:${id}`;
}

const APIMART_MODELS = [
  'gpt-5.4-mini',
  'gpt-5.4',
  'gpt-image-2',
  'doubao-seedance-2.0',
  'gemini-3.1-flash-image-preview',
  'gpt-image-1',
  'sora-2',
  'veo-3',
];
const MEDIA_CAPABILITIES: ProviderCapability[] = ['chat', 'image', 'video', 'taskStatus'];
const CHAT_ONLY: ProviderCapability[] = ['chat'];

interface BuiltInSpec {
  id: string;
  name: string;
  providerType: ProviderType;
  baseURL: string;
  docsUrl: string;
  models: string[];
  modelCatalog: string[];
  slots: [llm: string, vision: string | undefined, image: string, video: string];
  capabilities: ProviderCapability[];
  notes: string;
  extra?: Partial<ProviderConfig>;
}

const BUILT_IN_SPECS: readonly BuiltInSpec[] = [
  {
    id: 'apimart',
    name: 'APIMart',
    providerType: 'openai-compatible',
    baseURL: 'https://api.apimart.ai/v1',
    docsUrl: 'https://docs.apimart.ai',
    models: APIMART_MODELS,
    modelCatalog: APIMART_MODELS,
    slots: ['gpt-5.4-mini', 'gpt-5.4-mini', 'gpt-image-2', 'doubao-seedance-2.0'],
    capabilities: MEDIA_CAPABILITIES,
    notes: 'OpenAI-compatible 中转站预设，适合统一接入多模型。',
    extra: { isDefault: true },
  },
  {
    id: 'apimart-mirror',
    name: 'APIMart 镜像',
    providerType: 'openai-compatible',
    baseURL: 'https://api.apimart.cn/v1',
    docsUrl: 'https://docs.apimart.ai',
    models: APIMART_MODELS,
    modelCatalog: APIMART_MODELS,
    slots: ['gpt-5.4-mini', 'gpt-5.4-mini', 'gpt-image-2', 'doubao-seedance-2.0'],
    capabilities: MEDIA_CAPABILITIES,
    notes: 'APIMart 国内镜像站，OpenAI-compatible，只替换 baseURL；国内网络优先作为 APIMart 备用入口。',
  },
  {
    id: 'openai',
    name: 'OpenAI 官方',
    providerType: 'official',
    baseURL: 'https://api.openai.com/v1',
    docsUrl: 'https://platform.openai.com/docs/api-reference',
    models: ['gpt-5.1-mini', 'gpt-5.1', 'gpt-image-2', 'gpt-image-1', 'sora-2'],
    modelCatalog: ['gpt-5.1-mini', 'gpt-5.1', 'gpt-image-2', 'gpt-image-1', 'sora-2'],
    slots: ['gpt-5.1-mini', 'gpt-5.1-mini', 'gpt-image-2', 'sora-2'],
    capabilities: MEDIA_CAPABILITIES,
    notes: '官方 OpenAI API，用户填自己的 OpenAI API Key 后可用于文字分析、图片和视频工具。',
  },
  {
    id: 'evolink',
    name: 'EvoLink',
    providerType: 'openai-compatible',
    baseURL: 'https://api.evolink.ai/v1',
    docsUrl: 'https://docs.evolink.ai',
    models: [
      'gpt-5.1-mini',
      'gpt-5.1',
      'gpt-image-2',
      'doubao-seedance-2.0',
      'gpt-image-2-beta',
      'gemini-3.1-flash-image-preview',
      'gemini-3-pro-image-preview',
      'sora-2-preview',
    ],
    modelCatalog: [
      'gpt-5.1-mini',
      'gpt-5.1',
      'gpt-image-2',
      'doubao-seedance-2.0',
      'gpt-image-2-beta',
      'gpt-image-1.5',
      'gemini-3.1-flash-image-preview',
      'gemini-3-pro-image-preview',
      'doubao-seedream-4.5',
      'sora-2-preview',
    ],
    slots: ['gpt-5.1-mini', 'gpt-5.1-mini', 'gpt-image-2', 'doubao-seedance-2.0'],
    capabilities: MEDIA_CAPABILITIES,
    notes: 'EvoLink中转站预设。图片/视频为异步任务接口；文件上传使用 EvoLink 独立文件服务，上传文件约 72 小时有效。',
    extra: { fileUploadBaseURL: 'https://files-api.evolink.ai', fileUploadPath: '/api/v1/files/upload/stream' },
  },
  {
    id: 'gemini',
    name: 'Google Gemini 官方',
    providerType: 'official',
    baseURL: 'https://generativelanguage.googleapis.com/v1beta/openai',
    docsUrl: 'https://ai.google.dev/gemini-api/docs/openai',
    models: ['gemini-2.5-flash', 'gemini-2.5-pro'],
    modelCatalog: ['gemini-2.5-flash', 'gemini-2.5-pro', 'gemini-2.0-flash'],
    slots: ['gemini-2.5-flash', 'gemini-2.5-flash', '', ''],
    capabilities: CHAT_ONLY,
    notes: 'Gemini OpenAI 兼容入口，MVP 先用于文字模型测试和 ROI AI 分析。',
  },
  {
    id: 'zhipu',
    name: '智谱 GLM',
    providerType: 'official',
    baseURL: 'https://open.bigmodel.cn/api/paas/v4',
    docsUrl: 'https://docs.bigmodel.cn',
    models: ['glm-5.1', 'glm-4.7'],
    modelCatalog: ['glm-5.1', 'glm-4.7', 'glm-4.5', 'glm-4-flash'],
    slots: ['glm-5.1', undefined, '', ''],
    capabilities: CHAT_ONLY,
    notes: '智谱官方 OpenAI 兼容接口，MVP 先启用文字模型。',
  },
  {
    id: 'dashscope',
    name: '阿里云百炼 / 通义千问',
    providerType: 'official',
    baseURL: 'https://dashscope.aliyuncs.com/compatible-mode/v1',
    docsUrl: 'https://help.aliyun.com/zh/model-studio/compatibility-of-openai-with-dashscope',
    models: ['qwen-plus-latest', 'qwen-turbo-latest'],
    modelCatalog: ['qwen-plus-latest', 'qwen-turbo-latest', 'qwen-max-latest', 'qwen3.5-plus'],
    slots: ['qwen-plus-latest', undefined, '', ''],
    capabilities: CHAT_ONLY,
    notes: '百炼 OpenAI 兼容模式，图片/视频能力后续按 DashScope 专用接口适配。',
  },
  {
    id: 'deepseek',
    name: 'DeepSeek 官方',
    providerType: 'official',
    baseURL: 'https://api.deepseek.com/v1',
    docsUrl: 'https://api-docs.deepseek.com',
    models: ['deepseek-chat', 'deepseek-reasoner'],
    modelCatalog: ['deepseek-chat', 'deepseek-reasoner'],
    slots: ['deepseek-chat', undefined, '', ''],
    capabilities: CHAT_ONLY,
    notes: 'DeepSeek 官方 OpenAI 兼容接口，适合 ROI 分析、文本分析和经营诊断。',
  },
  {
    id: 'moonshot',
    name: 'Moonshot / Kimi',
    providerType: 'official',
    baseURL: 'https://api.moonshot.cn/v1',
    docsUrl: 'https://platform.moonshot.cn/docs',
    models: ['kimi-k2-0905-preview', 'moonshot-v1-8k', 'moonshot-v1-32k'],
    modelCatalog: ['kimi-k2-0905-preview', 'moonshot-v1-8k', 'moonshot-v1-32k', 'moonshot-v1-128k'],
    slots: ['kimi-k2-0905-preview', undefined, '', ''],
    capabilities: CHAT_ONLY,
    notes: 'Kimi 官方 OpenAI 兼容接口，适合长文本和经营分析。',
  },
  {
    id: 'minimax',
    name: 'MiniMax 官方',
    providerType: 'official',
    baseURL: 'https://api.minimaxi.com/v1',
    docsUrl: 'https://platform.minimaxi.com/docs',
    models: ['MiniMax-M2.7'],
    modelCatalog: ['MiniMax-M2.7', 'MiniMax-Text-01'],
    slots: ['MiniMax-M2.7', undefined, '', ''],
    capabilities: CHAT_ONLY,
    notes: 'MiniMax OpenAI 兼容入口，音视频能力后续按官方专用接口扩展。',
  },
  {
    id: 'custom-openai-compatible',
    name: '自定义 OpenAI 兼容',
    providerType: 'custom',
    baseURL: 'https://your-gateway.example.com/v1',
    docsUrl: '',
    models: ['your-text-model'],
    modelCatalog: ['your-text-model', 'your-image-model', 'your-video-model'],
    slots: ['your-text-model', undefined, '', ''],
    capabilities: CHAT_ONLY,
    notes: '适合接入其他 OpenAI-compatible 网关或企业内部代理。',
  },
];

function builtInEntry(spec: BuiltInSpec): ProviderConfig {
  const [llmModel, visionModel, imageModel, videoModel] = spec.slots;
  const entry: ProviderConfig = {
    id: spec.id,
    name: spec.name,
    providerType: spec.providerType,
    baseURL: spec.baseURL,
    apiKeyRef: providerKeyRef(spec.id),
    models: [...spec.models],
    modelCatalog: [...spec.modelCatalog],
    llmModel,
    imageModel,
    videoModel,
    capabilities: [...spec.capabilities],
    notes: spec.notes,
    docsUrl: spec.docsUrl,
    ...spec.extra,
  };
  if (visionModel !== undefined) entry.visionModel = visionModel;
  return entry;
}

/** The eleven built-in providers in catalog order; a fresh copy on every call. */
export function builtInProviders(): ProviderConfig[] {
  return BUILT_IN_SPECS.map(builtInEntry);
}

function builtInById(id: string): ProviderConfig | undefined {
  const spec = BUILT_IN_SPECS.find((item) => item.id === id);
  return spec ? builtInEntry(spec) : undefined;
}

// Classification

const MEDIA_ID = /^(gpt-)?image-|gpt-image|dall|flux|midjourney|stable|sdxl|ideogram|jimeng|seedream|imagen|sora|veo|kling|runway|video|hailuo|seedance/;
const VISION_ID = /gpt-5|gpt-4o|gpt-4\.1|claude|gemini|qwen.*vl|qwen-vl|glm.*v|vision|视觉|omni/;
const TEXT_ID = /gpt|claude|gemini|deepseek|qwen|llama|yi|kimi|doubao|glm|ernie|hunyuan|mistral|mixtral/;
const IMAGE_ID = /image|dall|flux|midjourney|stable|sdxl|ideogram|jimeng|seedream|imagen/;
const IMAGE_EDIT_ID = /edit|inpaint|variation|image-preview/;
const VIDEO_ID = /sora|veo|kling|runway|video|hailuo|seedance|wan.*2\.[0-9].*video/;
const EMBEDDING_ID = /embedding|embed|bge|text-embedding/;
const RERANK_ID = /rerank|ranker/;
const AUDIO_ID = /tts|audio|whisper|speech|voice/;
const NOT_RECOMMENDED_ID = /deprecated|legacy|moderation|search|realtime|transcribe/;
const RECOMMENDED_BY_KIND: Partial<Record<ModelCapability, RegExp>> = {
  text: /gpt-5|gpt-4\.1|claude-3\.5|claude-3\.7|claude-4|gemini-2|deepseek|qwen|max|plus|turbo|mini/,
  'vision-text-output': /gpt-5|gpt-4o|gpt-4\.1|claude|gemini|qwen.*vl|glm.*v|vision/,
  'image-generation': /image|dall|flux|midjourney|ideogram|jimeng|seedream|imagen/,
  'video-generation': /sora|veo|kling|runway|video/,
};

function isModelCapability(value: unknown): value is ModelCapability {
  return typeof value === 'string' && (MODEL_CAPABILITIES as readonly string[]).includes(value);
}

function derivedTags(id: string): ModelCapability[] {
  const media = MEDIA_ID.test(id);
  const tags: ModelCapability[] = [];
  if (!media && VISION_ID.test(id)) tags.push('vision-text-output');
  if (!media && TEXT_ID.test(id)) tags.push('text');
  if (IMAGE_ID.test(id)) tags.push('image-generation');
  if (IMAGE_EDIT_ID.test(id)) tags.push('image-edit');
  if (VIDEO_ID.test(id)) tags.push('video-generation');
  return tags;
}

function overrideTags(
  id: string,
  overrides: Record<string, readonly unknown[] | null | undefined> | undefined,
): ModelCapability[] | undefined {
  if (!overrides || typeof overrides !== 'object') return undefined;
  if (!Object.prototype.hasOwnProperty.call(overrides, id)) return undefined;
  const entry = overrides[id];
  return Array.isArray(entry) ? [...new Set(entry.filter(isModelCapability))] : [];
}

export function classifyModel(
  id: string,
  overrides?: Record<string, readonly unknown[] | null | undefined>,
): ClassifiedModel {
  const lower = id.toLowerCase();
  const tags = overrideTags(id, overrides) ?? derivedTags(lower);
  let kind: ModelCapability;
  if (EMBEDDING_ID.test(lower)) kind = 'embedding';
  else if (RERANK_ID.test(lower)) kind = 'rerank';
  else if (AUDIO_ID.test(lower)) kind = 'audio';
  else if (tags.includes('video-generation')) kind = 'video-generation';
  else if (tags.includes('image-generation')) kind = 'image-generation';
  else if (tags.includes('vision-text-output') && !tags.includes('text')) kind = 'vision-text-output';
  else if (tags.includes('text')) kind = 'text';
  else kind = 'unknown';

  let recommended = false;
  if (!['embedding', 'rerank', 'audio', 'unknown'].includes(kind) && !NOT_RECOMMENDED_ID.test(lower)) {
    recommended = RECOMMENDED_BY_KIND[kind]?.test(lower) ?? false;
  }
  return { id, kind, tags, label: MODEL_CAPABILITY_LABELS[kind], recommended };
}

const RECOMMENDATION_QUOTA: Partial<Record<ModelCapability, number>> = {
  text: 3,
  'vision-text-output': 2,
  'image-generation': 2,
  'image-edit': 1,
  'video-generation': 2,
};

function recommendationScore(id: string): number {
  const lower = id.toLowerCase();
  let score = 0;
  if (/gpt-5|claude-4|gemini-2|sora-2|veo-3|image-2/.test(lower)) score += 5;
  if (/mini|flash|lite/.test(lower)) score += 2;
  if (/preview|beta|experimental|exp/.test(lower)) score -= 3;
  if (/\b\d{4}-\d{2}/.test(lower)) score -= 1;
  return score;
}

/** The ids worth enabling from a provider's model list. */
export function recommendModels(ids: readonly string[]): string[] {
  const classified = ids.map((id) => classifyModel(id));
  const recommended = classified.filter((model) => model.recommended);
  const picked: string[] = [];
  for (const tag of MODEL_CAPABILITIES) {
    const quota = RECOMMENDATION_QUOTA[tag] ?? 0;
    if (quota === 0) continue;
    const ofKind = recommended
      .filter((model) => model.kind === tag)
      .map((model) => ({ id: model.id, score: recommendationScore(model.id) }))
      .sort((a, b) => b.score - a.score || (a.id < b.id ? -1 : a.id > b.id ? 1 : 0));
    picked.push(...ofKind.slice(0, quota).map((model) => model.id));
  }
  if (picked.length > 0) return picked;
  return classified.filter((model) => model.kind === 'text').slice(0, 3).map((model) => model.id);
}

/** Replaces the enabled models and re-derives the four default slots from them. */
export function applyModelList(provider: ProviderConfig, models: readonly string[]): ProviderConfig {
  const list = [...models];
  const classified = new Map(list.map((id) => [id, classifyModel(id, provider.modelCapabilityOverrides)]));
  const byKind = (current: string | undefined, kind: ModelCapability): string => {
    if (current && classified.get(current)?.kind === kind) return current;
    return list.find((id) => classified.get(id)?.kind === kind) ?? '';
  };
  const vision = (current: string | undefined): string => {
    if (current && classified.get(current)?.tags.includes('vision-text-output')) return current;
    return list.find((id) => classified.get(id)?.tags.includes('vision-text-output')) ?? '';
  };
  const capabilities = Array.isArray(provider.capabilities) ? provider.capabilities : [];
  return {
    ...provider,
    models: list,
    llmModel: byKind(provider.llmModel, 'text'),
    visionModel: vision(provider.visionModel),
    imageModel: capabilities.includes('image') ? byKind(provider.imageModel, 'image-generation') : '',
    videoModel: capabilities.includes('video') ? byKind(provider.videoModel, 'video-generation') : '',
  };
}

// Repair and merge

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
  return { llmModel: 'gpt-5.1-mini', visionModel: 'gpt-5.1-mini', imageModel: 'gpt-image-2', videoModel: 'doubao-seedance-2.0' };
}

function derivedSlot(slot: Slot, models: readonly string[], overrides: ProviderConfig['modelCapabilityOverrides']): string {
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
    .sort(
      (a, b) => orderValue(a) - orderValue(b) || String(a.name ?? '').localeCompare(String(b.name ?? '')),
    );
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

// Selection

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
export function toolProviderForSelectedProvider(toolProviderId: string | null | undefined, previousId: string, nextId: string): string {
  if (!toolProviderId || toolProviderId === previousId) return nextId;
  return toolProviderId;
}
