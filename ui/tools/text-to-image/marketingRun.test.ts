// Marketing runs over loopback against the fake provider, written into an in-memory store.
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import { startFakeProvider, type FakeProvider } from '../../../e2e/fakeProvider.mjs';
import { builtInProviders, type ProviderConfig } from '../../providers/catalog';
import type { RoutingContext } from '../../providers/routing';
import type { LogEntry } from '../../core/logEntries';
import type { AssetRecord, TaskRecord, ToolRunRecord } from '../../runtime/records';
import { RelayResponse } from '../../core/bridge/providerRelay';
import { createLoopbackPort } from '../shared/testing/loopbackPort';
import type { ReferenceImage } from '../shared/pipeline';
import { LANG_ZH, buildScenario, findPlatform, findPurpose, scenarioProfile } from './marketingModel';
import { fitSlots, type ResultSlot } from './marketingSlots';
import { runMarketingGeneration, type MarketingRunInput } from './marketingRun';
import type { ToolRunStore } from '../shared/runStore';

let fake: FakeProvider;
beforeAll(async () => {
  fake = await startFakeProvider();
  fake.addProvider('sk-a', { pollsUntilDone: 1 });
  fake.addProvider('sk-b', { pollsUntilDone: 1 });
  fake.addProvider('sk-e', { pollsUntilDone: 1 });
});
afterAll(async () => {
  await fake.close();
});
afterEach(() => {
  fake.clearFaults();
});

function memoryStore() {
  const tasks = new Map<string, TaskRecord>();
  const runs = new Map<string, ToolRunRecord>();
  const assets: AssetRecord[] = [];
  const logs: LogEntry[] = [];
  const store: ToolRunStore = {
    enqueueTask: (input) => {
      const task: TaskRecord = {
        id: `task_${tasks.size + 1}`,
        status: 'queued',
        progress: 0,
        createdAt: '',
        updatedAt: '',
        outputAssetIds: [],
        platformId: '',
        providerId: '',
        ...input,
      };
      tasks.set(task.id, task);
      return task;
    },
    updateTask: (id, patch) => tasks.set(id, { ...(tasks.get(id) as TaskRecord), ...patch }),
    saveToolRun: (record) => runs.set(record.id, record),
    updateToolRun: (id, patch) => runs.set(id, { ...(runs.get(id) as ToolRunRecord), ...patch }),
    recordAsset: ({ asset }) => {
      assets.push(asset);
      return asset;
    },
    log: (entries) => logs.push(...entries),
  };
  return { store, tasks, runs, assets, logs };
}

const reference: ReferenceImage = {
  id: 'ref_1',
  name: 'p.png',
  mime: 'image/png',
  size: 3,
  localPath: '/ws/references/p.png',
  previewUrl: '',
  // An address at the first provider that expires within five minutes: it must be uploaded again.
  remoteUrl: 'https://old.example/p.png',
  remoteProvider: 'apimart',
  remoteExpiresAt: new Date(Date.now() + 60_000).toISOString(),
};

function providers(ids: string[], image?: Record<string, string>): ProviderConfig[] {
  const all = builtInProviders();
  return ids
    .map((id) => all.find((provider) => provider.id === id) as ProviderConfig)
    .map((provider) => ({
      ...provider,
      baseURL: fake.baseURL,
      ...(provider.fileUploadBaseURL ? { fileUploadBaseURL: fake.origin } : {}),
      ...(image?.[provider.id] ? { imageModel: image[provider.id] } : {}),
    }));
}

function setup(
  over: Partial<MarketingRunInput> & {
    providerIds?: string[];
    keys?: Record<string, string>;
    image?: Record<string, string>;
  } = {},
) {
  const memory = memoryStore();
  const list = providers(over.providerIds ?? ['apimart', 'apimart-mirror'], over.image);
  const routing: RoutingContext = {
    providers: list,
    provider: list[0],
    preferences: { defaultProviderId: list[0].id, fallbackProviderId: list[1]?.id },
    providerKeyPresence: Object.fromEntries(list.map((provider) => [provider.id, true])),
    log: (entries) => memory.logs.push(...entries),
  };
  const platform = findPlatform('xiaohongshu')!;
  const scenario = buildScenario(platform, findPurpose('marketing'));
  let slots: ResultSlot[] = fitSlots([], over.count ?? 1);
  const notices: string[] = [];
  const port = createLoopbackPort({
    keys: over.keys ?? { 'provider:apimart': 'sk-a', 'provider:apimart-mirror': 'sk-b', 'provider:evolink': 'sk-e' },
    workspaceDir: '/ws',
  });
  const input: MarketingRunInput = {
    store: memory.store,
    port,
    routing,
    provider: list[0],
    model: list[0].imageModel ?? 'gpt-image-2',
    ownedRoots: ['/ws'],
    runId: 'run_1',
    mode: 'image',
    scenario,
    profile: scenarioProfile(scenario, platform),
    styleId: 'clean',
    styleName: '干净测评',
    ratio: '3:4',
    resolution: '1k',
    count: 1,
    language: LANG_ZH,
    brief: '商品：防晒衣',
    productLabel: '防晒衣',
    picturePrompt: '生成一张小红书可用的小红书营销图片。',
    references: [reference],
    slots,
    agentFields: { agentId: 'agent_1' },
    extraPayload: {},
    polling: { intervalMs: 5, maxDurationMs: 2_000 },
    onSlots: (update) => {
      slots = update(slots);
    },
    onNotice: (notice) => notices.push(notice),
    ...over,
  };
  slots = fitSlots([], input.count);
  input.slots = slots;
  return { input, memory, notices, port, slots: () => slots };
}

const since = (key: string, path: string, from: number) => fake.requestsFor(key, path).slice(from);

describe('marketing run', () => {
  it('makes three pictures in one provider task on gpt-image-2 and keeps prompt and remote address out of the gallery', async () => {
    const { input, memory, notices, port, slots } = setup({ count: 3 });
    const before = fake.requestsFor('sk-a', '/images/generations').length;
    const result = await runMarketingGeneration(input);
    expect(result.status).toBe('succeeded');
    const created = since('sk-a', '/images/generations', before);
    expect(created).toHaveLength(1);
    expect(created[0].json).toMatchObject({ n: 3, size: '3:4', prompt: '生成一张小红书可用的小红书营销图片。' });
    // The near-expiry address was not trusted: the stored file went up again.
    expect(port.uploadsFromPath).toEqual(['/ws/references/p.png']);
    expect(memory.assets).toHaveLength(3);
    for (const asset of memory.assets) {
      expect(asset.prompt).toBeUndefined();
      expect(asset.remoteUrl).toBeUndefined();
      expect(asset.metadata?.sourceRemoteUrl).toBeUndefined();
      expect(asset.generationParams).toMatchObject({ scenarioId: 'xiaohongshu-marketing', ratio: '3:4', count: 3 });
    }
    expect(memory.assets.map((asset) => asset.title)).toEqual([
      '小红书营销图片-防晒衣-01',
      '小红书营销图片-防晒衣-02',
      '小红书营销图片-防晒衣-03',
    ]);
    const task = [...memory.tasks.values()][0];
    expect(task).toMatchObject({
      status: 'succeeded',
      progress: 100,
      inputSummary: '防晒衣 · 小红书营销图片 · 3 张',
      toolId: 'text-to-image',
      platformId: '小红书',
    });
    expect(memory.runs.get('run_1')).toMatchObject({
      status: 'succeeded',
      assetIds: memory.assets.map((asset) => asset.id),
    });
    expect(slots().map((slot) => slot.state)).toEqual(['ready', 'ready', 'ready']);
    expect(notices.at(-1)).toBe('营销生图完成 3/3 张，结果已写入画廊。');
  });

  it('makes one task per picture on the evolink gemini model', async () => {
    const { input } = setup({
      count: 3,
      providerIds: ['evolink'],
      image: { evolink: 'gemini-3.1-flash-image-preview' },
      model: 'gemini-3.1-flash-image-preview',
    });
    const before = fake.requestsFor('sk-e', '/images/generations').length;
    await runMarketingGeneration(input);
    const created = since('sk-e', '/images/generations', before);
    expect(created).toHaveLength(3);
    expect(created[0].json).toMatchObject({ size: '3:4', quality: '1K' });
    expect(created[0].json?.n).toBeUndefined();
  });

  it('moves to the next provider after a retryable failure, uploading the references there', async () => {
    const { input, memory, slots } = setup();
    const beforeB = fake.requestsFor('sk-b', '/images/generations').length;
    const uploadsB = fake.requestsFor('sk-b').filter((request) => request.path.includes('upload')).length;
    fake.fail({ key: 'sk-a', path: '/images/generations' }, { status: 503, times: 1 });
    const result = await runMarketingGeneration(input);
    expect(result.status).toBe('succeeded');
    expect(since('sk-b', '/images/generations', beforeB)).toHaveLength(1);
    expect(fake.requestsFor('sk-b').filter((request) => request.path.includes('upload')).length).toBe(uploadsB + 1);
    expect(memory.assets[0].providerId).toBe('apimart-mirror');
    expect(memory.logs.some((entry) => entry.event === 'marketing_image.provider_failover_retry')).toBe(true);
    expect(slots()[0].state).toBe('ready');
  });

  it('does not fail over when the provider itself fails the task', async () => {
    const { input, memory, notices, slots } = setup();
    const beforeB = fake.requestsFor('sk-b', '/images/generations').length;
    fake.fail(
      { key: 'sk-a', path: /\/tasks\// },
      { status: 200, body: { data: { status: 'failed', error: { message: '内容安全审核未通过' } } }, times: 1 },
    );
    const result = await runMarketingGeneration(input);
    expect(result.status).toBe('failed');
    expect(since('sk-b', '/images/generations', beforeB)).toHaveLength(0);
    expect(slots()[0]).toMatchObject({ state: 'failed', errorSummary: '内容安全审核未通过' });
    expect([...memory.tasks.values()][0]).toMatchObject({ status: 'failed', errorSummary: '有 1 张图片生成失败。' });
    expect(memory.runs.get('run_1')?.status).toBe('failed');
    expect(notices.at(-1)).toBe('营销生图失败，请查看系统日志。');
    expect(
      memory.logs.some(
        (entry) => entry.event === 'marketing_image.provider_batch_failed' && entry.detail === '内容安全审核未通过',
      ),
    ).toBe(true);
  });

  it('keeps a partial success and never pays a second provider for it', async () => {
    const { input, memory, slots } = setup({
      count: 2,
      providerIds: ['evolink', 'apimart'],
      image: { evolink: 'gemini-3.1-flash-image-preview' },
      model: 'gemini-3.1-flash-image-preview',
    });
    const beforeA = fake.requestsFor('sk-a', '/images/generations').length;
    // The second of two single-picture tasks fails with a retryable status.
    let calls = 0;
    const original = input.port.request.bind(input.port);
    input.port.request = (provider, path, options) => {
      if (path === '/images/generations' && (calls += 1) === 2)
        return Promise.resolve(new RelayResponse(503, {}, '{"error":{"message":"busy"}}'));
      return original(provider, path, options);
    };
    const result = await runMarketingGeneration(input);
    expect(result.status).toBe('succeeded');
    expect(since('sk-a', '/images/generations', beforeA)).toHaveLength(0);
    expect(memory.assets).toHaveLength(1);
    expect(slots().map((slot) => slot.state)).toEqual(['ready', 'failed']);
    expect([...memory.tasks.values()][0]).toMatchObject({ status: 'succeeded', errorSummary: '有 1 张图片生成失败。' });
  });

  it('refuses a reference it cannot upload anywhere', async () => {
    const { input, memory } = setup({
      references: [
        { id: 'r', name: 'r.png', mime: 'image/png', size: 1, localPath: 'browser-session:r', previewUrl: '' },
      ],
    });
    const result = await runMarketingGeneration(input);
    expect(result.notice).toBe('参考图没有可上传的本地文件或远程 URL，请重新选择图片。');
    expect(memory.assets).toHaveLength(0);
  });
});
