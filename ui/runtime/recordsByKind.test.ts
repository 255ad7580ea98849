// @vitest-environment jsdom
import { beforeEach, describe, expect, it } from 'vitest';
import { heldRecordsOf, queryRecords, readRecords, saveRecord } from './recordsByKind';
import type { AssetRecord } from './records';

const ASSET_URI = 'asset://localhost/%2Fws%2Fa.png';
const JANUARY = '2025-01-01T00:00:00.000Z';

beforeEach(() => localStorage.clear());

describe('reading stored payloads by kind', () => {
  it.each([
    ['task', { id: 't1', filePath: '/ws/a.png' }, { id: 't1', filePath: '/ws/a.png' }],
    ['toolRun', { id: 'r1', toolId: 'main-image' }, { id: 'r1', toolId: 'main-image' }],
    ['asset', { id: 'a1', filePath: '/ws/a.png' }, { id: 'a1', filePath: '/ws/a.png', uri: ASSET_URI }],
    ['roiHistory', { id: 'h1', skuRows: [{}] }, { id: 'h1', skuRows: [{}], mode: 'multi' }],
    [
      'log',
      { id: 'l1', createdAt: JANUARY, scope: '任务' },
      {
        id: 'l1',
        createdAt: JANUARY,
        scope: '任务',
        level: 'info',
        category: 'task',
        event: 'legacy.event',
      },
    ],
  ] as const)('%s', (kind, payload, expected) => {
    expect(readRecords(kind, [payload])).toEqual([expect.objectContaining(expected)]);
  });

  it('reads a state document into the held lists, log entries newest first', () => {
    const held = heldRecordsOf({
      tasks: [{ id: 't1' }],
      assets: [{ id: 'a1', filePath: '/ws/a.png' }],
      logs: [
        { id: 'old', createdAt: JANUARY },
        { id: 'new', createdAt: '2025-02-01T00:00:00.000Z' },
      ],
      roiHistory: [{ id: 'h1' }],
      toolRuns: [],
    });
    expect(held.tasks).toEqual([{ id: 't1' }]);
    expect(held.assets[0].uri).toBe(ASSET_URI);
    expect(held.logs.map((entry) => entry.id)).toEqual(['new', 'old']);
    expect(held.roiHistory).toEqual([{ id: 'h1', mode: 'single', skuRows: [] }]);
    expect(held.toolRuns).toEqual([]);
  });
});

describe('typed writes and queries', () => {
  it('saves a record of a kind and reads it back as that kind', async () => {
    const asset: AssetRecord = {
      id: 'a1',
      type: 'image',
      title: '主图',
      uri: '',
      filePath: '/ws/a.png',
      createdAt: JANUARY,
    };
    await expect(saveRecord('asset', asset)).resolves.toBe(true);
    expect(await queryRecords('asset')).toEqual([{ ...asset, uri: ASSET_URI }]);
    expect(await queryRecords('task')).toEqual([]);
  });
});
