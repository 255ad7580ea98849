import { describe, expect, it } from 'vitest';
import type { TaskRecord } from './records';
import { queueShouldRun, runQueueTick } from './taskQueue';

const NOW = new Date('2025-03-01T00:00:10.000Z');

function task(id: string, overrides: Partial<TaskRecord> = {}): TaskRecord {
  return {
    id,
    toolId: 'main-image',
    toolName: '电商套图生成',
    platformId: 'amazon',
    providerId: 'apimart',
    status: 'queued',
    progress: 0,
    createdAt: '2025-03-01T00:00:00.000Z',
    updatedAt: '2025-03-01T00:00:00.000Z',
    inputSummary: `输入 ${id}`,
    outputAssetIds: [],
    ...overrides,
  };
}

const queued = (count: number) => Array.from({ length: count }, (_unused, index) => task(`t${index}`));
const statuses = (tasks: TaskRecord[]) => tasks.map((item) => item.status);

describe('queue limits', () => {
  it.each([
    [0, true, 1],
    [50, true, 12],
    [4, true, 4],
    [Number.NaN, true, 3],
    ['', true, 3],
    [4, false, 0],
  ])('maxLocalConcurrency %j with auto start %s starts %i of 14', (maxLocalConcurrency, autoStartQueue, started) => {
    const result = runQueueTick(queued(14), { autoStartQueue, maxLocalConcurrency }, NOW);
    expect(statuses(result.tasks).filter((status) => status === 'running')).toHaveLength(started);
    // newest first: the list order decides who starts
    if (started > 0) expect(result.tasks[0].status).toBe('running');
  });

  it('counts running tasks against the limit', () => {
    const tasks = [
      task('r1', { status: 'running', progress: 10 }),
      task('r2', { status: 'running', progress: 10 }),
      ...queued(3),
    ];
    const result = runQueueTick(tasks, { autoStartQueue: true, maxLocalConcurrency: 3 }, NOW);
    expect(statuses(result.tasks)).toEqual(['running', 'running', 'running', 'queued', 'queued']);
  });

  it('lets running tasks finish while auto start is off', () => {
    const tasks = [task('r', { status: 'running', progress: 90 }), task('q')];
    expect(queueShouldRun(tasks, { autoStartQueue: false, maxLocalConcurrency: 3 })).toBe(true);
    const result = runQueueTick(tasks, { autoStartQueue: false, maxLocalConcurrency: 3 }, NOW);
    expect(statuses(result.tasks)).toEqual(['succeeded', 'queued']);
    expect(queueShouldRun(result.tasks, { autoStartQueue: false, maxLocalConcurrency: 3 })).toBe(false);
  });
});

describe('queue progress', () => {
  it('finishes a task at 80 on the next tick with a placeholder picture', () => {
    const result = runQueueTick(
      [task('t80', { status: 'running', progress: 80 })],
      { autoStartQueue: true, maxLocalConcurrency: 3 },
      NOW,
    );
    const [done] = result.tasks;
    expect(done).toMatchObject({
      status: 'succeeded',
      progress: 100,
      durationMs: 10_000,
      updatedAt: NOW.toISOString(),
    });
    expect(result.assets).toHaveLength(1);
    expect(result.assets[0]).toMatchObject({ taskId: 't80', type: 'image', title: '输入 t80' });
    expect(result.assets[0].id).toMatch(/^asset_[0-9a-z]+_[0-9a-z]{6}$/);
    expect(result.assets[0].uri.startsWith('data:image/svg+xml')).toBe(true);
    expect(done.outputAssetIds).toEqual([result.assets[0].id]);
    expect(result.logs[0]).toMatchObject({ event: 'task.succeeded', message: '任务完成，产物已写入本地画廊' });
  });

  it.each([
    ['without an asset list', undefined, 1],
    ['with an asset of its own', ['asset_own'], 0],
  ])('finishes a task read back %s', (_label, outputAssetIds, placeholders) => {
    const record = { ...task('old', { status: 'running', progress: 90 }), outputAssetIds } as unknown as TaskRecord;
    const result = runQueueTick([record], { autoStartQueue: true, maxLocalConcurrency: 3 }, NOW);
    expect(result.tasks[0].status).toBe('succeeded');
    expect(result.assets).toHaveLength(placeholders);
    expect(result.tasks[0].outputAssetIds).toHaveLength(1);
  });

  it('gives a finished ROI task no placeholder', () => {
    const result = runQueueTick(
      [task('roi', { toolId: 'roi-calculator', status: 'running', progress: 99 })],
      { autoStartQueue: true, maxLocalConcurrency: 3 },
      NOW,
    );
    expect(result.tasks[0].status).toBe('succeeded');
    expect(result.assets).toEqual([]);
  });

  it('never touches tasks a tool manages, and leaves the list object alone when nothing moved', () => {
    const managed = [
      task('m1', { metadata: { managedByTool: true } }),
      task('m2', { status: 'running', progress: 50, metadata: { managedByTool: true } }),
    ];
    const settings = { autoStartQueue: true, maxLocalConcurrency: 3 };
    expect(queueShouldRun(managed, settings)).toBe(false);
    const result = runQueueTick(managed, settings, NOW);
    expect(result.tasks).toBe(managed);
    expect(result.changed).toBe(false);
  });
});
