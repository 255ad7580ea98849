import { describe, expect, it } from 'vitest';
import type { TaskRecord } from '../runtime/records';
import {
  classifyErrorSummary,
  filterTasks,
  formatDuration,
  pageCount,
  taskCost,
  taskFailure,
  taskProviderTaskId,
  taskRatio,
} from './taskDetails';

const task = (overrides: Partial<TaskRecord> = {}): TaskRecord => ({
  id: 'task_1',
  toolId: 'main-image',
  toolName: '电商套图生成',
  platformId: 'amazon',
  providerId: 'apimart',
  status: 'succeeded',
  progress: 100,
  createdAt: '2025-01-01T00:00:00.000Z',
  updatedAt: '2025-01-01T00:00:00.000Z',
  inputSummary: '防晒衣',
  outputAssetIds: [],
  ...overrides,
});

describe('durations', () => {
  it.each([
    [850, '850ms'],
    [42_400, '42s'],
    [59_600, '1m'],
    [61_000, '1m 1s'],
    [120_000, '2m'],
  ])('%i ms reads %s', (ms, text) => {
    expect(formatDuration(ms)).toBe(text);
  });
});

describe('failure explanations', () => {
  it.each([
    ['Request UNAUTHORIZED by upstream', 'provider_auth_failed'],
    ['sqlite_locked: 保存运行时记录失败：database is locked', 'sqlite_locked'],
    ['图片写入失败', 'storage_failed'],
    ['代理异常', 'provider_network_failed'],
    ['余额不足', 'provider_rate_limited'],
    ['模型不可用', 'provider_unavailable'],
    ['奇怪的事情', 'unknown_error'],
  ])('%s → %s', (summary, code) => {
    expect(classifyErrorSummary(summary)).toBe(code);
  });

  it('explains an unauthorized failure as needing action', () => {
    expect(taskFailure(task({ status: 'failed', errorSummary: 'Unauthorized' }))).toMatchObject({
      code: 'provider_auth_failed',
      title: 'Provider 鉴权失败',
      retryable: false,
      summary: 'Unauthorized',
    });
  });

  it('prefers the code in the metadata and falls back to unknown_error for codes it does not know', () => {
    expect(
      taskFailure(task({ status: 'failed', errorSummary: 'Unauthorized', metadata: { errorCode: 'provider_timeout' } }))
        ?.code,
    ).toBe('provider_timeout');
    expect(taskFailure(task({ status: 'failed', metadata: { code: 'mystery' } }))).toMatchObject({
      code: 'unknown_error',
      summary: '未知错误',
    });
    expect(taskFailure(task())).toBeUndefined();
  });
});

describe('derived values and filtering', () => {
  it('reads provider task, ratio and cost from the record or its metadata', () => {
    const derived = task({
      providerTaskIds: [''],
      metadata: { providerTaskIds: ['', 'p-2'], size: '1024x1024', cost: 0.4 },
    });
    expect(taskProviderTaskId(derived)).toBe('p-2');
    expect(taskRatio(derived)).toBe('1024x1024');
    expect(taskCost(derived)).toBe(0.4);
  });

  it('filters by status and by the lower-cased search text', () => {
    const tasks = [
      task({ id: 'a', status: 'failed', metadata: { requestId: 'REQ-77' } }),
      task({ id: 'b', status: 'running' }),
    ];
    expect(filterTasks(tasks, 'all', ' req-77 ').map((item) => item.id)).toEqual(['a']);
    expect(filterTasks(tasks, 'running', '').map((item) => item.id)).toEqual(['b']);
  });

  it.each([
    [0, 1],
    [30, 1],
    [31, 2],
    [95, 4],
  ])('%i tasks make %i pages', (total, pages) => {
    expect(pageCount(total)).toBe(pages);
  });
});
