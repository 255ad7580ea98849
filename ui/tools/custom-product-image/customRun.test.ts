// Custom-product steps over loopback against the fake provider.
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import { startFakeProvider, type FakeProvider } from '../../../e2e/fakeProvider.mjs';
import { builtInProviders, type ProviderConfig } from '../../providers/catalog';
import type { LogEntry } from '../../core/logEntries';
import type { AssetRecord, TaskRecord, ToolRunRecord } from '../../runtime/records';
import { createLoopbackPort } from '../shared/testing/loopbackPort';
import { taskPrompt, viewSlots, type CustomSlot } from './customModel';
import { runCustomStep, type CustomStepInput } from './customRun';
import type { ToolRunStore } from '../shared/runStore';

let fake: FakeProvider;
beforeAll(async () => {
  fake = await startFakeProvider();
  fake.addProvider('sk-c1', { pollsUntilDone: 1 });
  fake.addProvider('sk-c2', { pollsUntilDone: 1 });
});
afterAll(async () => {
  await fake.close();
});
afterEach(() => fake.clearFaults());

function setup(over: Partial<CustomStepInput>) {
  const tasks = new Map<string, TaskRecord>();
  const assets: AssetRecord[] = [];
  const logs: LogEntry[] = [];
  const runs = new Map<string, ToolRunRecord>();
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
  const all = builtInProviders();
  const providers = ['apimart', 'apimart-mirror'].map((id) => ({
    ...(all.find((item) => item.id === id) as ProviderConfig),
    baseURL: fake.baseURL,
  }));
  const port = createLoopbackPort({
    keys: { 'provider:apimart': 'sk-c1', 'provider:apimart-mirror': 'sk-c2' },
    workspaceDir: '/ws',
  });
  const slots = new Map<string, Partial<CustomSlot>>();
  const input: CustomStepInput = {
    store,
    port,
    routing: {
      providers,
      provider: providers[0],
      preferences: { defaultProviderId: 'apimart', fallbackProviderId: 'apimart-mirror' },
      providerKeyPresence: { apimart: true, 'apimart-mirror': true },
    },
    provider: providers[0],
    model: 'gpt-image-2',
    ownedRoots: ['/ws'],
    type: 'basic_custom',
    productName: '帆布袋',
    inputSummary: '帆布袋 · Logo 定制 · 三视图',
    prompt: taskPrompt('basic_custom', { productName: '帆布袋', customizationType: 'logo', requirement: '正面居中' }),
    slots: viewSlots(),
    onePerTask: true,
    references: [
      {
        id: 'r1',
        kind: 'basic-product',
        name: 'bag.png',
        mime: 'image/png',
        size: 3,
        localPath: '/ws/references/bag.png',
        previewUrl: '',
      },
    ],
    sources: [],
    polling: { intervalMs: 5, maxDurationMs: 2_000 },
    onSlot: (id, patch) => slots.set(id, { ...(slots.get(id) ?? {}), ...patch }),
    ...over,
  };
  return { input, tasks, assets, port, slots, logs };
}

describe('custom-product steps', () => {
  it('makes the three views as three provider tasks, each with its own view instruction', async () => {
    const env = setup({});
    const before = fake.requestsFor('sk-c1', '/images/generations').length;
    const result = await runCustomStep(env.input);
    expect(result).toMatchObject({ saved: 3, status: 'succeeded' });
    const created = fake
      .requestsFor('sk-c1', '/images/generations')
      .slice(before)
      .map((request) => request.json);
    expect(created).toHaveLength(3);
    expect(created.map((body) => (body?.prompt as string).split('\n').at(-1)?.slice(0, 14))).toEqual([
      '视角要求：只生成商品正面视角',
      '视角要求：只生成商品侧面视角',
      '视角要求：只生成商品背面视角',
    ]);
    expect(env.assets.map((asset) => asset.title)).toEqual([
      '帆布袋-正面定制效果',
      '帆布袋-侧面定制效果',
      '帆布袋-背面定制效果',
    ]);
    expect([...env.tasks.values()][0]).toMatchObject({
      status: 'succeeded',
      resolution: '1k',
      platformId: 'custom-product',
    });
  });

  it('uploads a result without a web address from its saved file and sends 4K', async () => {
    const env = setup({
      type: 'print_4k',
      slots: [{ id: 'print-4k', title: '4K 高清图', state: 'empty' }],
      references: [],
      onePerTask: false,
      sources: [
        {
          name: 'preview.png',
          remoteUrl: 'merx-asset://local/ws/generated/preview.png',
          filePath: '/ws/generated/preview.png',
        },
      ],
    });
    const before = fake.requestsFor('sk-c1', '/images/generations').length;
    const result = await runCustomStep(env.input);
    expect(result.status).toBe('succeeded');
    expect(env.port.uploadsFromPath).toEqual(['/ws/generated/preview.png']);
    const body = fake.requestsFor('sk-c1', '/images/generations').slice(before)[0].json;
    expect(body?.resolution).toBe('4K');
    expect((body?.image_urls as string[]).every((url) => url.startsWith('http'))).toBe(true);
    expect([...env.tasks.values()][0].resolution).toBe('4k');
  });

  it('a step with no picture address fails whole, each slot explained, and logs the provider failure', async () => {
    const run = setup({ references: [], sources: [] });
    expect(await runCustomStep(run.input)).toMatchObject({ status: 'failed', message: '没有可用于生成的图片 URL。' });
    expect([...run.slots.values()].map((slot) => slot.errorSummary)).toEqual([
      '没有可用于生成的图片 URL。',
      '没有可用于生成的图片 URL。',
      '没有可用于生成的图片 URL。',
    ]);
    expect(run.logs.find((entry) => entry.event === 'custom_product_image.basic_custom_failed')).toMatchObject({
      level: 'error',
      category: 'provider',
      message: '没有可用于生成的图片 URL。',
      source: 'CustomProductImageTool.runImageTask',
    });
  });

  it('moves to the backup provider after a retryable failure, but not after a provider-reported one', async () => {
    const retry = setup({
      slots: [{ id: 'print-preview', title: '白底正视图预览', state: 'empty' }],
      type: 'print_preview',
    });
    fake.fail({ key: 'sk-c1', path: '/images/generations' }, { status: 503, times: 1 });
    expect((await runCustomStep(retry.input)).status).toBe('succeeded');
    expect(retry.assets[0].providerId).toBe('apimart-mirror');

    const refused = setup({
      slots: [{ id: 'print-preview', title: '白底正视图预览', state: 'empty' }],
      type: 'print_preview',
    });
    const before = fake.requestsFor('sk-c2', '/images/generations').length;
    fake.fail(
      { key: 'sk-c1', path: /\/tasks\// },
      { status: 200, body: { data: { status: 'failed', error: { message: '主体无法识别' } } }, times: 1 },
    );
    expect(await runCustomStep(refused.input)).toMatchObject({ status: 'failed', message: '主体无法识别' });
    expect(fake.requestsFor('sk-c2', '/images/generations').length).toBe(before);
    expect(refused.slots.get('print-preview')).toMatchObject({ state: 'failed', errorSummary: '主体无法识别' });
  });
});
