import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { LogEntry } from '../core/logEntries';
import type { AssetRecord, RoiHistoryRecord, TaskRecord, ToolRunRecord } from './records';

const bridge = vi.hoisted(() => ({
  upsertRuntimeRecord: vi.fn(async (_kind: string, _payload: unknown) => true),
  deleteRuntimeRecord: vi.fn(async (_kind: string, _id: string) => true),
  appendRuntimeLogs: vi.fn(async (_entries: unknown[]) => true),
}));
const sync = vi.hoisted(() => ({ emitRuntimeSync: vi.fn(async (_event: string, _payload: unknown) => undefined) }));

vi.mock('../core/bridge', async (importOriginal) => ({
  ...(await importOriginal<typeof import('../core/bridge')>()),
  ...bridge,
}));
vi.mock('./runtimeSync', async (importOriginal) => ({
  ...(await importOriginal<typeof import('./runtimeSync')>()),
  ...sync,
}));

const { createRuntimeStore } = await import('./runtimeStore');
const { runQueueTick } = await import('./taskQueue');

function held<T>(initial: T[] = []) {
  let list = initial;
  return { get: () => list, set: (next: T[]) => void (list = next) };
}

function makeStore(options: { sync?: boolean } = {}) {
  const lists = {
    tasks: held<TaskRecord>(),
    assets: held<AssetRecord>(),
    logs: held<LogEntry>(),
    toolRuns: held<ToolRunRecord>(),
    roiHistory: held<RoiHistoryRecord>(),
  };
  const onChange = vi.fn();
  const store = createRuntimeStore({
    getPlatformId: () => 'amazon',
    getProviderId: () => 'apimart',
    ...lists,
    normalizeAsset: (asset) => asset,
    sync: options.sync,
    syncOrigin: 'tool',
    onChange,
  });
  return { store, lists, onChange };
}

const flush = () => new Promise((resolve) => setTimeout(resolve, 0));

beforeEach(() => {
  vi.clearAllMocks();
});

describe('runtime store', () => {
  it('enqueues a queued task with the current selections, persists it and logs it', async () => {
    const { store, lists, onChange } = makeStore();
    const task = store.enqueueTask({ toolId: 'main-image', toolName: '电商套图生成', inputSummary: '防晒衣 主图' });
    expect(task).toMatchObject({
      status: 'queued',
      progress: 0,
      platformId: 'amazon',
      providerId: 'apimart',
      outputAssetIds: [],
    });
    expect(task.id).toMatch(/^task_/);
    expect(lists.tasks.get()[0]).toBe(task);
    expect(bridge.upsertRuntimeRecord).toHaveBeenCalledWith('task', task);
    expect(lists.logs.get()[0]).toMatchObject({
      event: 'tool.task.queued',
      scope: '电商套图生成',
      taskId: task.id,
      metadata: { toolId: 'main-image' },
    });
    expect(onChange).toHaveBeenCalled();
    expect(sync.emitRuntimeSync).not.toHaveBeenCalled();
  });

  it('marks a tool-managed task at creation, so a queue tick in between leaves it alone', () => {
    const { store, lists } = makeStore();
    store.enqueueTask({
      toolId: 'main-image',
      toolName: '电商套图生成',
      inputSummary: 'x',
      metadata: { managedByTool: true },
    });
    const tick = runQueueTick(lists.tasks.get(), { autoStartQueue: true, maxLocalConcurrency: 3 });
    expect(tick.tasks[0]).toMatchObject({ status: 'queued', progress: 0 });
    expect(tick.assets).toEqual([]);
  });

  it('updates a held task in place and ignores unknown ids without writing', () => {
    const { store, lists } = makeStore();
    const first = store.enqueueTask({ toolId: 'a', toolName: 'A', inputSummary: '1' });
    store.enqueueTask({ toolId: 'b', toolName: 'B', inputSummary: '2' });
    bridge.upsertRuntimeRecord.mockClear();
    store.updateTask('task_missing', { status: 'failed' });
    expect(bridge.upsertRuntimeRecord).not.toHaveBeenCalled();
    store.updateTask(first.id, { status: 'failed', errorSummary: 'boom' });
    expect(lists.tasks.get()[1]).toMatchObject({ id: first.id, status: 'failed', errorSummary: 'boom' });
    expect(bridge.upsertRuntimeRecord).toHaveBeenCalledTimes(1);
  });

  it('logs a refused write as a storage error and keeps the change', async () => {
    bridge.upsertRuntimeRecord.mockResolvedValueOnce(false);
    const { store, lists } = makeStore();
    const task = store.enqueueTask({ toolId: 'a', toolName: 'A', inputSummary: '1' });
    await flush();
    expect(lists.tasks.get()[0].id).toBe(task.id);
    expect(lists.logs.get()[0]).toMatchObject({
      event: 'runtime.record_persist_failed',
      category: 'storage',
      scope: '本地记录',
      detail: 'upsertRuntimeRecord(task) returned false',
      source: 'createRuntimeStore.enqueueTask',
      taskId: task.id,
    });
  });

  it('broadcasts record changes with their origin when syncing', () => {
    const { store } = makeStore({ sync: true });
    const asset = store.recordAsset({ asset: { id: 'asset_1', type: 'image', title: 't', uri: 'u', createdAt: 'x' } });
    expect(sync.emitRuntimeSync).toHaveBeenCalledWith('runtime-asset-created', { record: asset, origin: 'tool' });
    store.deleteRoiHistory('roi_1');
    expect(bridge.deleteRuntimeRecord).toHaveBeenCalledWith('roiHistory', 'roi_1');
    expect(sync.emitRuntimeSync).toHaveBeenCalledWith('runtime-roi-history-deleted', {
      record: { id: 'roi_1' },
      origin: 'tool',
    });
  });

  it('keeps at most 500 tool runs, newest first', () => {
    const { store, lists } = makeStore();
    for (let index = 0; index < 502; index += 1) store.saveToolRun({ id: `run_${index}`, toolId: 'roi-calculator' });
    expect(lists.toolRuns.get()).toHaveLength(500);
    expect(lists.toolRuns.get()[0].id).toBe('run_501');
  });
});
