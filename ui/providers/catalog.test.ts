import { describe, expect, it } from 'vitest';
import {
  applyModelList,
  builtInProviders,
  classifyModel,
  mergeBuiltInProviders,
  normalizeProviders,
  preferencesForSelectedProvider,
  recommendModels,
  selectedProvider,
  toolProviderForSelectedProvider,
  type ProviderConfig,
} from './catalog';

const builtIn = (id: string): ProviderConfig => {
  const entry = builtInProviders().find((provider) => provider.id === id);
  if (!entry) throw new Error(`no built-in ${id}`);
  return entry;
};

describe('built-in catalog', () => {
  it('holds the eleven providers in catalog order with their key references', () => {
    const providers = builtInProviders();
    expect(providers.map((p) => p.id)).toEqual([
      'apimart',
      'apimart-mirror',
      'openai',
      'evolink',
      'gemini',
      'zhipu',
      'dashscope',
      'deepseek',
      'moonshot',
      'minimax',
      'custom-openai-compatible',
    ]);
    for (const provider of providers) {
      expect(provider.apiKeyRef).toBe(`provider:${provider.id}`);
      expect(provider.baseURL).toMatch(/^https:\/\/[^/]+/);
      for (const model of provider.models) expect(provider.modelCatalog).toContain(model);
    }
    expect(providers.filter((p) => p.isDefault).map((p) => p.id)).toEqual(['apimart']);
  });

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
  const MEDIA = ['chat', 'image', 'video', 'taskStatus'];
  // id, name, type, enabled models, slots (llm / vision / image / video; undefined = no such field), capabilities, notes
  it.each([
    [
      'apimart',
      'APIMart',
      'openai-compatible',
      APIMART_MODELS,
      ['gpt-5.4-mini', 'gpt-5.4-mini', 'gpt-image-2', 'doubao-seedance-2.0'],
      MEDIA,
      'OpenAI-compatible 中转站预设，适合统一接入多模型。',
    ],
    [
      'apimart-mirror',
      'APIMart 镜像',
      'openai-compatible',
      APIMART_MODELS,
      ['gpt-5.4-mini', 'gpt-5.4-mini', 'gpt-image-2', 'doubao-seedance-2.0'],
      MEDIA,
      'APIMart 国内镜像站，OpenAI-compatible，只替换 baseURL；国内网络优先作为 APIMart 备用入口。',
    ],
    [
      'openai',
      'OpenAI 官方',
      'official',
      ['gpt-5.1-mini', 'gpt-5.1', 'gpt-image-2', 'gpt-image-1', 'sora-2'],
      ['gpt-5.1-mini', 'gpt-5.1-mini', 'gpt-image-2', 'sora-2'],
      MEDIA,
      '官方 OpenAI API，用户填自己的 OpenAI API Key 后可用于文字分析、图片和视频工具。',
    ],
    [
      'evolink',
      'EvoLink',
      'openai-compatible',
      [
        'gpt-5.1-mini',
        'gpt-5.1',
        'gpt-image-2',
        'doubao-seedance-2.0',
        'gpt-image-2-beta',
        'gemini-3.1-flash-image-preview',
        'gemini-3-pro-image-preview',
        'sora-2-preview',
      ],
      ['gpt-5.1-mini', 'gpt-5.1-mini', 'gpt-image-2', 'doubao-seedance-2.0'],
      MEDIA,
      'EvoLink中转站预设。图片/视频为异步任务接口；文件上传使用 EvoLink 独立文件服务，上传文件约 72 小时有效。',
    ],
    [
      'gemini',
      'Google Gemini 官方',
      'official',
      ['gemini-2.5-flash', 'gemini-2.5-pro'],
      ['gemini-2.5-flash', 'gemini-2.5-flash', '', ''],
      ['chat'],
      'Gemini OpenAI 兼容入口，MVP 先用于文字模型测试和 ROI AI 分析。',
    ],
    [
      'zhipu',
      '智谱 GLM',
      'official',
      ['glm-5.1', 'glm-4.7'],
      ['glm-5.1', undefined, '', ''],
      ['chat'],
      '智谱官方 OpenAI 兼容接口，MVP 先启用文字模型。',
    ],
    [
      'dashscope',
      '阿里云百炼 / 通义千问',
      'official',
      ['qwen-plus-latest', 'qwen-turbo-latest'],
      ['qwen-plus-latest', undefined, '', ''],
      ['chat'],
      '百炼 OpenAI 兼容模式，图片/视频能力后续按 DashScope 专用接口适配。',
    ],
    [
      'deepseek',
      'DeepSeek 官方',
      'official',
      ['deepseek-chat', 'deepseek-reasoner'],
      ['deepseek-chat', undefined, '', ''],
      ['chat'],
      'DeepSeek 官方 OpenAI 兼容接口，适合 ROI 分析、文本分析和经营诊断。',
    ],
    [
      'moonshot',
      'Moonshot / Kimi',
      'official',
      ['kimi-k2-0905-preview', 'moonshot-v1-8k', 'moonshot-v1-32k'],
      ['kimi-k2-0905-preview', undefined, '', ''],
      ['chat'],
      'Kimi 官方 OpenAI 兼容接口，适合长文本和经营分析。',
    ],
    [
      'minimax',
      'MiniMax 官方',
      'official',
      ['MiniMax-M2.7'],
      ['MiniMax-M2.7', undefined, '', ''],
      ['chat'],
      'MiniMax OpenAI 兼容入口，音视频能力后续按官方专用接口扩展。',
    ],
    [
      'custom-openai-compatible',
      '自定义 OpenAI 兼容',
      'custom',
      ['your-text-model'],
      ['your-text-model', undefined, '', ''],
      ['chat'],
      '适合接入其他 OpenAI-compatible 网关或企业内部代理。',
    ],
  ] as const)('%s is %s (%s)', (id, name, providerType, models, slots, capabilities, notes) => {
    const entry = builtIn(id);
    expect(entry).toMatchObject({ name, providerType, models, capabilities, notes });
    expect([entry.llmModel, entry.visionModel, entry.imageModel, entry.videoModel]).toEqual(slots);
    expect('visionModel' in entry).toBe(slots[1] !== undefined);
  });

  it.each([
    ['gemini', ['gemini-2.0-flash']],
    ['zhipu', ['glm-4.5', 'glm-4-flash']],
    ['dashscope', ['qwen-max-latest', 'qwen3.5-plus']],
    ['moonshot', ['moonshot-v1-128k']],
    ['minimax', ['MiniMax-Text-01']],
    ['custom-openai-compatible', ['your-image-model', 'your-video-model']],
    ['apimart', []],
    ['openai', []],
    ['deepseek', []],
  ])('the catalog of %s holds the enabled models, then %j', (id, more) => {
    const entry = builtIn(id);
    expect(entry.modelCatalog).toEqual([...entry.models, ...more]);
  });

  it('spells out the entries that differ from the pattern', () => {
    const evolink = builtIn('evolink');
    expect(evolink.modelCatalog).toEqual([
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
    ]);
    expect(evolink.fileUploadPath).toBe('/api/v1/files/upload/stream');
    expect(evolink.fileUploadBaseURL).toMatch(/^https:\/\//);
    expect(evolink.notes).toBe(
      'EvoLink中转站预设。图片/视频为异步任务接口；文件上传使用 EvoLink 独立文件服务，上传文件约 72 小时有效。',
    );
    expect(builtIn('apimart-mirror').models).toEqual(builtIn('apimart').models);
    expect(builtIn('apimart-mirror').baseURL).not.toBe(builtIn('apimart').baseURL);
    expect(builtIn('custom-openai-compatible').docsUrl).toBe('');
    expect(builtIn('zhipu')).not.toHaveProperty('visionModel');
    expect(builtIn('gemini')).toMatchObject({
      llmModel: 'gemini-2.5-flash',
      visionModel: 'gemini-2.5-flash',
      imageModel: '',
      videoModel: '',
    });
    expect(builtIn('openai')).toMatchObject({
      videoModel: 'sora-2',
      capabilities: ['chat', 'image', 'video', 'taskStatus'],
    });
    expect(builtIn('deepseek').notes).toBe('DeepSeek 官方 OpenAI 兼容接口，适合 ROI 分析、文本分析和经营诊断。');
  });

  it('hands out fresh copies', () => {
    builtInProviders()[0].models.push('changed');
    expect(builtIn('apimart').models).not.toContain('changed');
  });
});

describe('classifyModel', () => {
  it.each([
    [
      'gemini-3.1-flash-image-preview',
      ['vision-text-output', 'text', 'image-generation', 'image-edit'],
      'image-generation',
      '图片生成',
      true,
    ],
    ['deepseek-chat', ['text'], 'text', '文本', true],
    ['text-embedding-3-small', [], 'embedding', '向量', false],
    ['gpt-5.4-mini', ['vision-text-output', 'text'], 'text', '文本', true],
    ['gpt-image-2', ['image-generation'], 'image-generation', '图片生成', true],
    ['doubao-seedance-2.0', ['video-generation'], 'video-generation', '视频生成', false],
    ['sora-2', ['video-generation'], 'video-generation', '视频生成', true],
    ['whisper-1', [], 'audio', '语音', false],
    ['jina-reranker-v2', [], 'rerank', '重排', false],
    ['gpt-4o-realtime-preview', ['vision-text-output', 'text'], 'text', '文本', false],
    ['qwen-vl-max', ['vision-text-output', 'text'], 'text', '文本', true],
    ['MiniMax-M2.7', [], 'unknown', '未知', false],
  ])('%s', (id, tags, kind, label, recommended) => {
    expect(classifyModel(id)).toEqual({ id, tags, kind, label, recommended });
  });

  it('takes the tags of an override instead of the derived ones', () => {
    expect(classifyModel('MiniMax-M2.7', { 'MiniMax-M2.7': ['text'] })).toMatchObject({ kind: 'text', tags: ['text'] });
    expect(classifyModel('gpt-5.1', { 'gpt-5.1': null })).toMatchObject({ kind: 'unknown', tags: [], label: '未知' });
    expect(classifyModel('gpt-5.1', { other: ['image-generation'] }).kind).toBe('text');
  });
});

describe('recommendModels', () => {
  it('takes the best ids of each kind up to its quota', () => {
    const ids = [
      'qwen-plus',
      'deepseek-chat',
      'gpt-4o-mini-2024-07-18',
      'gpt-5.4',
      'gpt-5.4-mini',
      'gpt-image-1',
      'dall-e-3',
      'gemini-3-pro-image-preview',
      'gpt-image-2',
      'kling-v1',
      'veo-3',
      'sora-2',
      'text-embedding-3-small',
    ];
    expect(recommendModels(ids)).toEqual([
      'gpt-5.4-mini',
      'gpt-5.4',
      'gpt-4o-mini-2024-07-18',
      'gpt-image-2',
      'dall-e-3',
      'sora-2',
      'veo-3',
    ]);
  });

  it('falls back to the first three text models when nothing is recommended', () => {
    expect(recommendModels(['whisper-1', 'llama-3-8b', 'mistral-large', 'ernie-4', 'hunyuan-lite'])).toEqual([
      'llama-3-8b',
      'mistral-large',
      'ernie-4',
    ]);
    expect(recommendModels([])).toEqual([]);
  });
});

describe('applyModelList', () => {
  it('re-derives the slots from the new list', () => {
    const provider = { ...builtIn('openai'), llmModel: 'gpt-5.1-mini', imageModel: 'gpt-image-2' };
    expect(applyModelList(provider, ['veo-3', 'gpt-image-1', 'deepseek-chat', 'gpt-5.1'])).toMatchObject({
      models: ['veo-3', 'gpt-image-1', 'deepseek-chat', 'gpt-5.1'],
      llmModel: 'deepseek-chat',
      visionModel: 'gpt-5.1',
      imageModel: 'gpt-image-1',
      videoModel: 'veo-3',
    });
  });

  it('keeps current slots that still fit and uses the provider overrides', () => {
    const provider = {
      ...builtIn('openai'),
      modelCapabilityOverrides: { 'deepseek-chat': ['vision-text-output' as const] },
    };
    expect(applyModelList(provider, ['gpt-5.1', 'gpt-5.1-mini', 'deepseek-chat'])).toMatchObject({
      llmModel: 'gpt-5.1-mini',
      visionModel: 'gpt-5.1-mini',
    });
    expect(applyModelList(provider, ['deepseek-chat']).visionModel).toBe('deepseek-chat');
  });

  it('empties the image and video slots of a provider without those capabilities', () => {
    const chatOnly = {
      ...builtIn('openai'),
      capabilities: ['chat' as const],
      imageModel: 'gpt-image-2',
      videoModel: 'sora-2',
    };
    expect(applyModelList(chatOnly, ['gpt-image-2', 'sora-2', 'gpt-5.1'])).toMatchObject({
      imageModel: '',
      videoModel: '',
    });
  });
});

describe('normalizeProviders', () => {
  it('moves legacy default slots to the preferred models only where the catalog has them', () => {
    const [apimart, evolink] = ['apimart', 'evolink'].map((id) => ({
      ...builtIn(id),
      llmModel: 'gpt-5.1-mini',
      imageModel: 'gpt-image-1',
    }));
    const repaired = normalizeProviders([evolink, apimart]);
    expect(repaired.map((p) => p.id)).toEqual(['apimart', 'evolink']);
    expect(repaired[0]).toMatchObject({ llmModel: 'gpt-5.4-mini', imageModel: 'gpt-image-2' });
    expect(repaired[1]).toMatchObject({ llmModel: 'gpt-5.1-mini', imageModel: 'gpt-image-2' });
  });

  it('always lifts an APIMart image slot of gpt-image-1', () => {
    const withoutImage2 = {
      ...builtIn('apimart'),
      models: ['gpt-image-1', 'gpt-5.4'],
      modelCatalog: [],
      imageModel: 'gpt-image-1',
    };
    expect(normalizeProviders([withoutImage2])[0].imageModel).toBe('gpt-image-2');
  });

  it('fills models from the built-in entry and derives missing slots of other providers', () => {
    const emptied = { ...builtIn('deepseek'), models: [] };
    expect(normalizeProviders([emptied])[0]).toMatchObject({
      models: ['deepseek-chat', 'deepseek-reasoner'],
      modelCatalog: ['deepseek-chat', 'deepseek-reasoner'],
    });
    const own = {
      id: 'my-relay',
      name: 'My relay',
      providerType: 'openai-compatible',
      models: ['my-image-gen', 'my-chat', 'my-video'],
      modelCatalog: ['spare'],
      videoModel: '',
    };
    expect(normalizeProviders([own])[0]).toMatchObject({
      modelCatalog: ['spare', 'my-image-gen', 'my-chat', 'my-video'],
      llmModel: 'my-chat',
      visionModel: '',
      imageModel: 'my-image-gen',
      videoModel: '',
    });
  });

  it('sorts by provider kind, then by name', () => {
    const entries = [
      { id: 'b-official', name: 'B', providerType: 'official', models: ['x'] },
      { id: 'odd', name: 'Odd', providerType: 'something', models: ['x'] },
      { id: 'a-official', name: 'A', providerType: 'official', models: ['x'] },
      { id: 'mine', name: 'Mine', providerType: 'custom', models: ['x'] },
      { id: 'relay', name: 'Relay', providerType: 'openai-compatible', models: ['x'] },
      builtIn('evolink'),
      builtIn('apimart-mirror'),
      builtIn('apimart'),
    ];
    expect(normalizeProviders(entries).map((p) => p.id)).toEqual([
      'apimart',
      'apimart-mirror',
      'evolink',
      'relay',
      'mine',
      'odd',
      'a-official',
      'b-official',
    ]);
  });
});

describe('mergeBuiltInProviders', () => {
  it('adds every built-in entry to an empty list', () => {
    const merged = mergeBuiltInProviders([]);
    expect(merged.map((p) => p.id).slice(0, 4)).toEqual([
      'apimart',
      'apimart-mirror',
      'evolink',
      'custom-openai-compatible',
    ]);
    expect(new Set(merged.map((p) => p.id))).toEqual(new Set(builtInProviders().map((p) => p.id)));
  });

  it('keeps user edits, re-enables built-in models and keeps the user providers', () => {
    const stored = [
      {
        ...builtIn('apimart'),
        baseURL: 'https://relay.example.com/v1',
        models: ['gpt-5.4', 'my-extra'],
        llmModel: 'gpt-5.4',
        modelCapabilityOverrides: { 'my-extra': ['text'] },
      },
      {
        id: 'my-gateway',
        name: 'My gateway',
        providerType: 'custom',
        models: ['m1'],
        apiKeyRef: 'provider:my-gateway',
      },
      null,
      { name: 'no id' },
    ];
    const merged = mergeBuiltInProviders(stored);
    const apimart = merged.find((p) => p.id === 'apimart');
    expect(apimart).toMatchObject({
      baseURL: 'https://relay.example.com/v1',
      llmModel: 'gpt-5.4',
      modelCapabilityOverrides: { 'my-extra': ['text'] },
      isDefault: true,
    });
    expect(apimart?.models).toEqual([...builtIn('apimart').models, 'my-extra']);
    expect(merged.find((p) => p.id === 'my-gateway')).toBeDefined();
    expect(merged).toHaveLength(12);
  });
});

describe('selection', () => {
  it('finds the selected provider or the first one', () => {
    const providers = builtInProviders();
    expect(selectedProvider(providers, 'openai')?.id).toBe('openai');
    expect(selectedProvider(providers, 'gone')?.id).toBe('apimart');
    expect(selectedProvider([], 'openai')).toBeUndefined();
  });

  it('swaps the backup when the new main provider was the backup', () => {
    const preferences = { defaultProviderId: 'apimart', fallbackProviderId: 'openai', queueConcurrency: 3 };
    expect(preferencesForSelectedProvider(preferences, 'apimart', 'openai')).toEqual({
      defaultProviderId: 'openai',
      fallbackProviderId: 'apimart',
      queueConcurrency: 3,
    });
    expect(preferencesForSelectedProvider(preferences, 'apimart', 'deepseek')).toMatchObject({
      defaultProviderId: 'deepseek',
      fallbackProviderId: 'openai',
    });
  });

  it.each([
    ['', 'openai'],
    ['apimart', 'openai'],
    ['deepseek', 'deepseek'],
  ])('moves a tool window on provider %j to %s', (current, expected) => {
    expect(toolProviderForSelectedProvider(current, 'apimart', 'openai')).toBe(expected);
  });
});
