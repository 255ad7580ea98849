// Model ids by capability: the classification of an id, the ids worth enabling from a provider's list, and the
// default model slots derived from an enabled list.
import {
  MODEL_CAPABILITIES,
  MODEL_CAPABILITY_LABELS,
  type ClassifiedModel,
  type ModelCapability,
  type ProviderConfig,
} from './providerConfig';

const MEDIA_ID =
  /^(gpt-)?image-|gpt-image|dall|flux|midjourney|stable|sdxl|ideogram|jimeng|seedream|imagen|sora|veo|kling|runway|video|hailuo|seedance/;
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
  return classified
    .filter((model) => model.kind === 'text')
    .slice(0, 3)
    .map((model) => model.id);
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
