import { describe, expect, it } from 'vitest';
import type { LogEntry } from '../core/logEntries';
import type { TaskRecord } from './records';
import { applyRuntimeSyncEvent, type SyncedLists } from './runtimeSync';

const task = { id: 'task_1', toolId: 'a', toolName: 'A', status: 'running', progress: 26 } as TaskRecord;
const lists = (): SyncedLists => ({ tasks: [task], assets: [], logs: [], toolRuns: [], roiHistory: [{ id: 'roi_1' }] });

describe('applying sync events', () => {
  it.each([
    ['wrapped', { record: { ...task }, origin: 'tool-main-image' }],
    ['bare', { ...task }],
  ])('an identical %s task keeps the list object', (_name, payload) => {
    const held = lists();
    const change = applyRuntimeSyncEvent(held, 'runtime-task-updated', payload);
    expect(change.kind === 'lists' && change.lists.tasks).toBe(held.tasks);
  });

  it('puts a changed task first', () => {
    const held = lists();
    const change = applyRuntimeSyncEvent(held, 'runtime-task-updated', {
      record: { ...task, progress: 52 },
      origin: 'main',
    });
    expect(change).toMatchObject({ kind: 'lists', lists: { tasks: [{ id: 'task_1', progress: 52 }] } });
  });

  it('merges logs once by id', () => {
    const held = lists();
    const entry = {
      id: 'log_a',
      createdAt: '2025-01-01T00:00:00.000Z',
      level: 'info',
      category: 'ui',
      event: 'e',
      scope: 's',
      message: 'm',
    } as LogEntry;
    const first = applyRuntimeSyncEvent(held, 'runtime-logs-created', { record: [entry], origin: 'tool' });
    expect(first.kind === 'lists' && first.lists.logs?.map((item) => item.id)).toEqual(['log_a']);
    const again = applyRuntimeSyncEvent({ ...held, logs: [entry] }, 'runtime-logs-created', {
      record: [entry],
      origin: 'tool',
    });
    expect(again.kind).toBe('none');
  });

  it('sanitises received preferences and removes deleted ROI history', () => {
    expect(applyRuntimeSyncEvent(lists(), 'runtime-preferences-updated', { logRetentionDays: 30 })).toMatchObject({
      kind: 'preferences',
      preferences: { logRetentionDays: 7, defaultProviderId: 'apimart' },
    });
    expect(
      applyRuntimeSyncEvent(lists(), 'runtime-roi-history-deleted', { record: { id: 'roi_1' }, origin: 'tool' }),
    ).toEqual({
      kind: 'lists',
      lists: { roiHistory: [] },
    });
  });
});
