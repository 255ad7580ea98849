import { describe, expect, it } from 'vitest';
import type { StorageCleanupResult } from '../../core/bridge';
import type { AssetRecord, TaskRecord } from '../../runtime/records';
import {
  cleanupNotice,
  formatBytes,
  rewriteWorkspacePath,
  rewriteWorkspaceRecordPaths,
  runLocalStorageCleanup,
} from './storageModel';

const emptyResult = (): StorageCleanupResult => ({
  deletedLogs: 0,
  deletedTasks: 0,
  deletedAssets: 0,
  deletedToolRuns: 0,
  deletedTempFiles: 0,
  deletedUploadFiles: 0,
  deletedVideoFiles: 0,
  deletedExportFiles: 0,
  deletedLogFiles: 0,
  deletedBytes: 0,
  errors: [],
});

describe('formatBytes', () => {
  it.each([
    [0, '0 B'],
    [undefined, '0 B'],
    [1023, '1023 B'],
    [1024, '1.0 KB'],
    [1536, '1.5 KB'],
    [5 * 1024 * 1024, '5.0 MB'],
    [3 * 1024 ** 4, '3072.0 GB'],
  ])('%s → %s', (value, text) => {
    expect(formatBytes(value)).toBe(text);
  });
});

describe('cleanupNotice', () => {
  it('counts records and files and shows the released size', () => {
    const result = { ...emptyResult(), deletedLogs: 2, deletedTasks: 1, deletedTempFiles: 3, deletedBytes: 1536 };
    expect(cleanupNotice(result)).toBe('已清理 3 条记录、3 个文件，释放 1.5 KB。');
  });

  it('adds the unprocessed files and speaks of a missing result', () => {
    expect(cleanupNotice({ ...emptyResult(), deletedBytes: 12, errors: ['a', 'b'] })).toBe(
      '已清理 0 条记录、0 个文件，释放 12 B。有 2 个文件未能处理。',
    );
    expect(cleanupNotice(undefined)).toBe('清理没有返回结果，请查看系统日志。');
  });
});

describe('rewriteWorkspacePath', () => {
  it.each([
    ['/a/ws/assets/x.png', '/a/ws', '/b/ws', '/b/ws/assets/x.png'],
    ['/a/ws/assets/x.png', '/a/ws/', '/b/ws/', '/b/ws/assets/x.png'],
    ['/a/ws', '/a/ws', '/b/ws', '/b/ws'],
    ['/a/other/y.png', '/a/ws', '/b/ws', undefined],
    ['/a/wsx/z.png', '/a/ws', '/b/ws', undefined],
    ['/A/WS/x.png', '/a/ws', '/b/ws', undefined],
    ['C:\\Users\\me\\WS\\assets\\x.png', 'c:/users/me/ws', 'D:/ws', 'D:/ws/assets/x.png'],
  ])('%s from %s to %s', (path, source, target, expected) => {
    expect(rewriteWorkspacePath(path, source, target)).toBe(expected);
  });

  it('moves held assets and tasks under the source only, stamping changed tasks', () => {
    const assets = [
      { id: 'a1', filePath: '/a/ws/assets/x.png', uri: 'old' },
      { id: 'a2', filePath: '/a/other/y.png', uri: 'keep' },
    ] as unknown as AssetRecord[];
    const tasks = [
      { id: 't1', filePath: '/a/ws/assets/x.png', updatedAt: 'then' },
      { id: 't2', updatedAt: 'then' },
    ] as unknown as TaskRecord[];
    const result = rewriteWorkspaceRecordPaths({ assets, tasks }, '/a/ws', '/b/ws', 'now');
    expect(result.changedAssets.map((asset) => [asset.id, asset.filePath])).toEqual([['a1', '/b/ws/assets/x.png']]);
    expect(result.changedAssets[0].uri).toContain(encodeURIComponent('/b/ws/assets/x.png'));
    expect(result.assets[1]).toBe(assets[1]);
    expect(result.changedTasks).toEqual([{ id: 't1', filePath: '/b/ws/assets/x.png', updatedAt: 'now' }]);
    expect(result.tasks[1]).toBe(tasks[1]);
  });
});

describe('runLocalStorageCleanup', () => {
  const state = {
    tasks: [],
    assets: [],
    logs: [],
    providers: [],
    keyPresence: {},
    roiHistory: [],
    toolRuns: [],
    preferences: {} as never,
  };
  const options = {
    workspaceDir: null,
    logRetentionDays: 3,
    tempRetentionDays: 7,
    exportRetentionDays: 90,
    videoRetentionDays: 180,
  };

  it('reloads the records and logs a warning when files could not be processed', async () => {
    const logged: string[] = [];
    let replaced = false;
    const result = await runLocalStorageCleanup(
      {
        runStorageCleanup: () => Promise.resolve({ ...emptyResult(), errors: ['x'] }),
        loadRuntimeState: () => Promise.resolve(state),
        replaceRecords: () => {
          replaced = true;
        },
        log: (entries) => logged.push(...entries.map((entry) => `${entry.level}:${entry.event}`)),
      },
      options,
    );
    expect(result?.errors).toEqual(['x']);
    expect(replaced).toBe(true);
    expect(logged).toEqual(['warning:storage.cleanup_completed']);
  });

  it.each([
    ['a failure', () => Promise.reject(new Error('boom')), '本地存储清理失败'],
    ['no answer', () => Promise.resolve(undefined), '本地存储清理失败，当前环境没有返回清理结果'],
  ])('logs storage.cleanup_failed on %s', async (_name, run, message) => {
    const logged: { event: string; message: string }[] = [];
    const result = await runLocalStorageCleanup(
      {
        runStorageCleanup: run,
        loadRuntimeState: () => Promise.resolve(state),
        replaceRecords: () => undefined,
        log: (entries) => logged.push(...entries),
      },
      options,
    );
    expect(result).toBeUndefined();
    expect(logged.map((entry) => [entry.event, entry.message])).toEqual([['storage.cleanup_failed', message]]);
  });
});
