// The provider entry every provider module reads, and the capability tags a model id can carry with their labels.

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
