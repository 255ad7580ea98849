// The built-in providers: their catalog data, their key references and the ids of the default main and backup.
import type { ProviderCapability, ProviderConfig, ProviderType } from './providerConfig';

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

export function builtInById(id: string): ProviderConfig | undefined {
  const spec = BUILT_IN_SPECS.find((item) => item.id === id);
  return spec ? builtInEntry(spec) : undefined;
}
