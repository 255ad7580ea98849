// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  appendRuntimeLogs,
  boundCleanupOptions,
  countRuntimeRecords,
  deleteLocalFile,
  downloadRemoteAssetToAppData,
  listOpenToolWindows,
  loadRuntimeState,
  localFileExists,
  persistRuntimeState,
  queryRuntimeRecords,
  saveDataUrlWithDialog,
  upsertRuntimeRecord,
} from './index';
import { HOST_COMMAND_NAMES } from './commands.gen';
import { LOCAL_STATE_KEY } from './localDocument';

beforeEach(() => localStorage.clear());
afterEach(() => {
  delete (window as { merxHost?: unknown }).merxHost;
  vi.unstubAllGlobals();
});

const task = (id: string, createdAt: string, extra: Record<string, unknown> = {}) => ({
  id,
  createdAt,
  status: 'queued',
  progress: 0,
  toolName: id,
  ...extra,
});

describe('records without a host', () => {
  it('upserts newest first by id and pages, filters and counts the local document', async () => {
    await upsertRuntimeRecord('task', task('a', '2025-01-01T00:00:00.000Z'));
    await upsertRuntimeRecord(
      'task',
      task('b', '2025-01-03T00:00:00.000Z', { status: 'failed', toolName: '竞品图套版' }),
    );
    await upsertRuntimeRecord('task', task('c', '2025-01-02T00:00:00.000Z', { progress: 80 }));
    await upsertRuntimeRecord('task', task('a', '2025-01-01T00:00:00.000Z', { progress: 50 }));
    expect((await queryRuntimeRecords('task')).map((record) => record.id)).toEqual(['b', 'c', 'a']);
    expect((await queryRuntimeRecords('task', { sort: 'progress' })).map((record) => record.id)).toEqual([
      'c',
      'a',
      'b',
    ]);
    expect(
      (await queryRuntimeRecords('task', { sort: 'oldest', offset: 1, limit: 1 })).map((record) => record.id),
    ).toEqual(['c']);
    expect(await countRuntimeRecords('task', { status: 'failed' })).toBe(1);
    expect(await countRuntimeRecords('task', { status: 'all', query: '竞品' })).toBe(1);
  });

  it('keeps the newest 500 log entries', async () => {
    const entries = (from: number, count: number) =>
      Array.from({ length: count }, (_unused, index) => ({
        id: `log_${from + index}`,
        createdAt: new Date(from + index).toISOString(),
      }));
    await appendRuntimeLogs(entries(0, 400));
    await appendRuntimeLogs(entries(400, 200));
    const stored = JSON.parse(localStorage.getItem(LOCAL_STATE_KEY) ?? '{}') as { logs: { id: string }[] };
    expect(stored.logs).toHaveLength(500);
    expect(stored.logs[0].id).toBe('log_400');
    await expect(appendRuntimeLogs([])).resolves.toBe(true);
  });

  it('writes the shell fields without dropping the stored records', async () => {
    await upsertRuntimeRecord('task', task('a', '2025-01-01T00:00:00.000Z'));
    await persistRuntimeState({
      tasks: [],
      assets: [],
      logs: [],
      roiHistory: [],
      toolRuns: [],
      providers: [{ id: 'apimart' }],
      keyPresence: { apimart: true },
      preferences: { logRetentionDays: 9 },
    });
    const state = await loadRuntimeState();
    expect(state.tasks.map((record) => record.id)).toEqual(['a']);
    expect(state.keyPresence).toEqual({ apimart: true });
    // Preferences come back as stored: clamping them is the shell's business.
    expect(state.preferences).toEqual({ logRetentionDays: 9 });
  });

  it('reads ROI history with its mode and rows', async () => {
    localStorage.setItem(LOCAL_STATE_KEY, JSON.stringify({ roiHistory: [{ id: 'r1', skuRows: [{}] }, { id: 'r2' }] }));
    expect((await loadRuntimeState()).roiHistory).toEqual([
      { id: 'r1', skuRows: [{}], mode: 'multi' },
      { id: 'r2', skuRows: [], mode: 'single' },
    ]);
  });
});

describe('files and windows without a host', () => {
  it('refuses a malformed export and answers false for temporary paths', async () => {
    await expect(
      saveDataUrlWithDialog({
        defaultFilename: 'a.json',
        dataUrl: 'not-a-data-url',
        extension: 'json',
        description: 'x',
      }),
    ).rejects.toThrow('无效导出数据。');
    await expect(localFileExists('browser-session:a.png')).resolves.toBe(false);
    await expect(deleteLocalFile('  ')).resolves.toBe(false);
    await expect(listOpenToolWindows()).resolves.toEqual([]);
  });

  it('downloads in the page and reports a failed answer with its status', async () => {
    vi.stubGlobal(
      'fetch',
      vi.fn(async () => new Response('gone', { status: 404 })),
    );
    await expect(
      downloadRemoteAssetToAppData('https://cdn.example/a.png', { defaultFilename: 'a.png', subdir: 'generated' }),
    ).rejects.toThrow('远程图片下载失败：HTTP 404');
  });
});

describe('a host and the contract', () => {
  it('calls only commands the contract declares and falls back for the rest', async () => {
    const invoke = vi.fn(async () => true);
    Object.defineProperty(window, 'merxHost', {
      value: { invoke, listen: vi.fn(), emit: vi.fn(), emitTo: vi.fn() },
      configurable: true,
      writable: true,
    });
    await listOpenToolWindows();
    await localFileExists('/home/me/a.png');
    await saveDataUrlWithDialog({
      defaultFilename: 'a.json',
      dataUrl: 'data:application/json;base64,e30=',
      extension: 'json',
      description: 'x',
    }).catch(() => undefined);
    await upsertRuntimeRecord('task', task('a', '2025-01-01T00:00:00.000Z'));
    for (const [command] of invoke.mock.calls as unknown as Array<[string]>)
      expect(HOST_COMMAND_NAMES).toContain(command);
  });
});

describe('cleanup options', () => {
  it.each([
    [
      { logRetentionDays: Number.NaN, tempRetentionDays: 7.8, exportRetentionDays: -1 },
      { logRetentionDays: 0, tempRetentionDays: 7, exportRetentionDays: 0, videoRetentionDays: 0 },
    ],
    [
      { logRetentionDays: 30, tempRetentionDays: 0, exportRetentionDays: 0, videoRetentionDays: 3 },
      { logRetentionDays: 7, videoRetentionDays: 3 },
    ],
    [{ logRetentionDays: 0.5, tempRetentionDays: 0, exportRetentionDays: 0 }, { logRetentionDays: 1 }],
    [
      { workspaceDir: '系统默认应用数据目录', logRetentionDays: 0, tempRetentionDays: 0, exportRetentionDays: 0 },
      { workspaceDir: null },
    ],
  ])('%j', (options, expected) => {
    expect(boundCleanupOptions(options)).toMatchObject(expected);
  });
});
