// A whole image-set run over loopback, written into an in-memory store shaped like the runtime store.
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import { startFakeProvider, type FakeProvider } from '../../../e2e/fakeProvider.mjs';
import { builtInProviders } from '../../providers/catalog';
import type { RoutingContext } from '../../providers/routing';
import type { LogEntry } from '../../core/logEntries';
import type { AssetRecord, TaskRecord, ToolRunRecord } from '../../runtime/records';
import { getPlatformProfile } from '../../core/platformProfiles';
import { findVisualTemplate } from './catalogue';
import { runImageSet, runnableSlots, type ImageSetRunInput, type RunSlot } from './imageSetRun';
import { createLoopbackPort } from '../shared/testing/loopbackPort';
import { defaultRecipes, defaultSelection, defaultStoryboard, rowsFromSelection } from './planning';
import type { ReferenceImage } from '../shared/pipeline';
import type { ToolRunStore } from '../shared/runStore';

let fake: FakeProvider;
beforeAll(async () => {
  fake = await startFakeProvider();
  fake.addProvider('sk-run', { pollsUntilDone: 1 });
});
afterAll(async () => {
  await fake.close();
});
afterEach(() => {
  fake.clearFaults();
});

function memoryStore() {
  const tasks = new Map<string, TaskRecord>();
  const taskUpdates: Partial<TaskRecord>[] = [];
  const runs = new Map<string, ToolRunRecord>();
  const assets: AssetRecord[] = [];
  const logs: LogEntry[] = [];
  const store: ToolRunStore = {
    enqueueTask: (input) => {
      const task: TaskRecord = {
        id: 'task_1',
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
    updateTask: (id, patch) => {
      taskUpdates.push(patch);
      tasks.set(id, { ...(tasks.get(id) as TaskRecord), ...patch });
    },
    saveToolRun: (record) => runs.set(record.id, record),
    updateToolRun: (id, patch) => runs.set(id, { ...(runs.get(id) as ToolRunRecord), ...patch }),
    recordAsset: ({ asset }) => {
      assets.push(asset);
      return asset;
    },
    log: (entries) => logs.push(...entries),
  };
  return { store, tasks, taskUpdates, runs, assets, logs };
}

const photo: ReferenceImage = {
  id: 'ref_1',
  name: 'p.png',
  mime: 'image/png',
  size: 3,
  localPath: '/ws/references/p.png',
  previewUrl: '',
  file: { name: 'p.png', type: 'image/png', arrayBuffer: () => Promise.resolve(new Uint8Array([1, 2, 3]).buffer) },
};

function setup(overrides: Partial<ImageSetRunInput> = {}) {
  const memory = memoryStore();
  const providers = builtInProviders()
    .filter((provider) => provider.id === 'apimart')
    .map((provider) => ({ ...provider, baseURL: fake.baseURL }));
  const routing: RoutingContext = {
    providers,
    provider: providers[0],
    preferences: {},
    providerKeyPresence: { apimart: true },
  };
  const selection = defaultSelection();
  const platform = getPlatformProfile('淘宝-天猫');
  const rows = rowsFromSelection(selection, [], platform.id);
  const slots: RunSlot[] = rows.flatMap((row) =>
    Array.from({ length: row.count }, (_, index) => ({
      id: `${row.outputType}-${index}`,
      outputType: row.outputType,
      index,
      size: row.size,
      status: 'idle' as const,
    })),
  );
  const notices: string[] = [];
  const slotStatus = new Map<string, string>();
  const input: ImageSetRunInput = {
    store: memory.store,
    port: createLoopbackPort({ keys: { 'provider:apimart': 'sk-run' } }),
    routing,
    provider: providers[0],
    model: 'gpt-image-2',
    runId: 'suite_test_run',
    targetType: 'all',
    slots,
    rows,
    recipes: defaultRecipes(selection, rows),
    storyboard: defaultStoryboard(rows),
    productName: '保温杯',
    brandName: '',
    productBrief: '316 不锈钢，12 小时保温',
    language: '简体中文 / Chinese Simplified / 中国大陆',
    resolution: '1k',
    platform,
    template: findVisualTemplate('none'),
    references: [photo],
    ownedRoots: ['/ws'],
    agentTrace: { agentConstraintSource: 'system_default' },
    polling: { intervalMs: 10 },
    onNotice: (notice) => notices.push(notice),
    onSlot: (slotId, patch) => slotStatus.set(slotId, patch.status),
    ...overrides,
  };
  return { input, memory, notices, slotStatus };
}

describe('an image-set run', () => {
  it('records the task, the tool run and six gallery assets, with the notices of a run', async () => {
    const { input, memory, notices, slotStatus } = setup();
    const result = await runImageSet(input);
    const task = memory.tasks.get('task_1') as TaskRecord;
    expect(task).toMatchObject({
      toolId: 'main-image',
      toolName: '电商套图生成',
      status: 'succeeded',
      progress: 100,
      inputSummary: '保温杯 · 淘宝/天猫 · 6 张',
    });
    expect(task.outputAssetIds).toHaveLength(6);
    expect(task.metadata).toMatchObject({
      managedByTool: true,
      providerSlotConcurrency: 6,
      providerGroupCount: 6,
      localAssetCount: 6,
    });
    expect(memory.taskUpdates.map((patch) => patch.progress)).toEqual([8, 20, 36, 47, 59, 71, 82, 94, 100]);
    expect(JSON.parse(task.prompt ?? '{}')).not.toHaveProperty('output');
    expect(memory.runs.get('suite_test_run')).toMatchObject({
      status: 'succeeded',
      mode: 'queued',
      assetIds: task.outputAssetIds,
    });
    expect(memory.assets.map((asset) => asset.title)).toEqual(
      expect.arrayContaining(['保温杯-商品主图-01', '保温杯-详情页场景图-02']),
    );
    expect(memory.assets[0].prompt?.split('\n')[0].startsWith('商品：保温杯')).toBe(true);
    expect(notices).toEqual([
      '已使用 APIMart 开始生成 6 张图片，可移动窗口或切换到其他工具。',
      '本次完成 6/6 张，成功图片已写入画廊。',
    ]);
    expect(result.notice).toBe('本次完成 6/6 张，成功图片已写入画廊。');
    expect([...slotStatus.values()]).toEqual(Array(6).fill('succeeded'));
    const events = memory.logs.map((entry) => entry.event);
    expect(events.filter((event) => event === 'image_suite.provider_task_submitted')).toHaveLength(6);
    expect(events.at(-1)).toBe('image_suite.finished');
  });

  it('runs only the kind asked for and leaves slots already at the provider alone', () => {
    const slots: RunSlot[] = [
      { id: 'm0', outputType: 'main', index: 0, size: '1:1', status: 'polling' },
      { id: 'm1', outputType: 'main', index: 1, size: '1:1', status: 'failed' },
      { id: 'd0', outputType: 'detail', index: 0, size: '3:4', status: 'idle' },
    ];
    expect(runnableSlots(slots, 'detail').map((slot) => slot.id)).toEqual(['d0']);
    expect(runnableSlots(slots, 'all').map((slot) => slot.id)).toEqual(['m1', 'd0']);
  });

  it('says so when nothing can run', async () => {
    const { input, memory } = setup();
    const result = await runImageSet({ ...input, slots: input.slots.map((slot) => ({ ...slot, status: 'polling' })) });
    expect(result.notice).toBe('当前没有可生成的图片占位。');
    expect(memory.tasks.size).toBe(0);
  });

  it('fails every slot, the task and the tool run when the photos cannot be uploaded', async () => {
    const { input, memory, notices, slotStatus } = setup({
      references: [{ ...photo, file: undefined, localPath: '/elsewhere/p.png' }],
    });
    await runImageSet(input);
    expect(memory.tasks.get('task_1')).toMatchObject({
      status: 'failed',
      errorSummary: '当前环境无法读取已恢复的本地图片，请重新选择图片文件。',
    });
    expect(memory.runs.get('suite_test_run')?.status).toBe('failed');
    expect(notices.at(-1)).toBe('当前环境无法读取已恢复的本地图片，请重新选择图片文件。');
    expect(new Set(slotStatus.values())).toEqual(new Set(['failed']));
    expect(memory.logs.at(-1)?.event).toBe('image_suite.failed');
  });

  it('a run whose pictures all failed to save is failed and never says the gallery was written', async () => {
    const { input, memory, notices } = setup({
      port: createLoopbackPort({ keys: { 'provider:apimart': 'sk-run' }, failDownload: () => true }),
    });
    await runImageSet(input);
    expect(memory.tasks.get('task_1')).toMatchObject({
      status: 'failed',
      errorSummary: '有 6 张已生成但本地入库失败，可稍后重新同步。',
    });
    expect(notices.at(-1)).toBe('第三方已生成 6/6 张，本地入库 0 张，6 张待重新同步。');
    expect(memory.assets).toEqual([]);
    expect(memory.logs.filter((entry) => entry.event === 'image_suite.slot_local_save_failed')).toHaveLength(6);
  });
});
