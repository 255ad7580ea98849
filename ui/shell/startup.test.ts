import { beforeEach, describe, expect, it, vi } from 'vitest';
import { defaultAppPreferences } from '../runtime/preferences';

const bridge = vi.hoisted(() => ({
  initializeLocalRuntime: vi.fn(async () => undefined),
  loadToolWindowBootstrapState: vi.fn(async () => ({ providers: [] as unknown[], keyPresence: {}, preferences: {} })),
  queryRuntimeRecords: vi.fn(
    async (_kind: string, _options: unknown) => [] as Array<Record<string, unknown> & { id: string }>,
  ),
  loadRuntimeState: vi.fn(),
  getAppStorageInfo: vi.fn(),
  getRuntimeDiagnostics: vi.fn(),
  runStorageCleanup: vi.fn(),
}));
vi.mock('../core/bridge', async (importOriginal) => ({
  ...(await importOriginal<typeof import('../core/bridge')>()),
  ...bridge,
}));

const { loadInitialRuntime, requestInitialRuntime, diagnosticsLogEntry, startupCleanupLogEntry } =
  await import('./startup');

const mergeProviders = (stored: unknown[]) => [...stored, { id: 'built-in' }];
const records = (prefix: string, count: number) =>
  Array.from({ length: count }, (_unused, index) => ({
    id: `${prefix}_${index}`,
    createdAt: new Date(Date.UTC(2025, 0, 1, 0, 0, index)).toISOString(),
  }));

beforeEach(() => {
  vi.clearAllMocks();
  bridge.queryRuntimeRecords.mockImplementation(async () => []);
});

describe('start-up', () => {
  it('asks for the first pages with their limits and sets has-more on full pages', async () => {
    bridge.queryRuntimeRecords.mockImplementation(async (kind: string) =>
      kind === 'task' ? records('task', 120) : kind === 'log' ? records('log', 10) : [],
    );
    const initial = await loadInitialRuntime({ mergeProviders });
    expect(bridge.queryRuntimeRecords.mock.calls).toEqual([
      ['task', { limit: 120, offset: 0, sort: 'newest' }],
      ['asset', { limit: 120, offset: 0, sort: 'newest' }],
      ['log', { limit: 250, offset: 0, sort: 'newest' }],
      ['roiHistory', { limit: 120, offset: 0, sort: 'newest' }],
      ['toolRun', { limit: 120, offset: 0, sort: 'newest' }],
    ]);
    expect(initial.hasMore).toEqual({ tasks: true, assets: false, logs: false });
    expect(initial.logs[0].id).toBe('log_9');
    expect(bridge.loadRuntimeState).not.toHaveBeenCalled();
    expect(initial.providers).toEqual([{ id: 'built-in' }]);
  });

  it('imports the lists of an older document when the database holds nothing', async () => {
    bridge.loadRuntimeState.mockResolvedValue({
      tasks: records('task', 130),
      assets: [{ id: 'asset_1', filePath: '/home/me/a.png', createdAt: 'x' }],
      logs: [],
      roiHistory: [],
      toolRuns: [],
      providers: [{ id: 'stored' }],
      keyPresence: { stored: true },
      preferences: { ...defaultAppPreferences(), defaultProviderId: 'openai', logRetentionDays: 30 },
    });
    const initial = await loadInitialRuntime({ mergeProviders });
    expect(initial.tasks).toHaveLength(120);
    expect(initial.hasMore.tasks).toBe(true);
    expect(initial.assets[0].uri).toBe('asset://localhost/%2Fhome%2Fme%2Fa.png');
    expect(initial.providers).toEqual([{ id: 'stored' }, { id: 'built-in' }]);
    expect(initial.keyPresence).toEqual({ stored: true });
    expect(initial.preferences).toMatchObject({ defaultProviderId: 'openai', logRetentionDays: 7 });
  });

  it.each([
    [100, [['runtime.initial_records_query_slow', 'info']]],
    [
      300,
      [
        ['runtime.initial_records_query_slow', 'info'],
        ['runtime.bootstrap_slow', 'info'],
      ],
    ],
    [
      1000,
      [
        ['runtime.initial_records_query_slow', 'warning'],
        ['runtime.bootstrap_slow', 'warning'],
      ],
    ],
  ])('logs slow phases by their thresholds (%i ms a query)', async (step, expected) => {
    let clock = 0;
    bridge.queryRuntimeRecords.mockImplementation(async () => {
      clock += step;
      return [];
    });
    bridge.loadRuntimeState.mockResolvedValue({
      tasks: [],
      assets: [],
      logs: [],
      roiHistory: [],
      toolRuns: [],
      providers: [],
      keyPresence: {},
      preferences: {},
    });
    const initial = await loadInitialRuntime({ mergeProviders, now: () => clock });
    expect(initial.entries.map((entry) => [entry.event, entry.level])).toEqual(expected);
  });

  it('logs the purge of an older key cache only when something went', async () => {
    bridge.loadRuntimeState.mockResolvedValue({
      tasks: [],
      assets: [],
      logs: [],
      roiHistory: [],
      toolRuns: [],
      providers: [],
      keyPresence: {},
      preferences: {},
    });
    expect((await loadInitialRuntime({ mergeProviders, purgeLegacyKeyCache: () => 0 })).entries).toEqual([]);
    const purged = await loadInitialRuntime({ mergeProviders, purgeLegacyKeyCache: () => 2 });
    expect(purged.entries).toEqual([
      expect.objectContaining({ event: 'provider.legacy_key_cache_purged', metadata: { removed: 2 } }),
    ]);
  });

  it('falls back to defaults and logs the failure when storage cannot start', async () => {
    bridge.initializeLocalRuntime.mockRejectedValueOnce('sqlite_permission: 打开运行时数据库失败：readonly');
    const initial = await loadInitialRuntime({ mergeProviders });
    expect(initial.preferences).toEqual(defaultAppPreferences());
    expect(initial.entries).toEqual([
      expect.objectContaining({
        event: 'runtime.init_failed',
        category: 'storage',
        scope: '本地运行时',
        message: '本地状态加载失败，已回退到内存状态',
      }),
    ]);
  });
});

describe('start-up commands sent before the first render', () => {
  it('sends storage, bootstrap and the five first pages at once, in that order', async () => {
    const order: string[] = [];
    bridge.initializeLocalRuntime.mockImplementationOnce(async () => void order.push('storage'));
    bridge.loadToolWindowBootstrapState.mockImplementationOnce(async () => {
      order.push('bootstrap');
      return { providers: [], keyPresence: {}, preferences: {} };
    });
    bridge.queryRuntimeRecords.mockImplementation(async (kind: string) => {
      order.push(kind);
      return kind === 'log' ? records('log', 3) : records(kind, 1);
    });
    const requests = requestInitialRuntime();
    // Everything is on its way before anything has been awaited.
    expect(order).toEqual(['storage', 'bootstrap', 'task', 'asset', 'log', 'roiHistory', 'toolRun']);
    const initial = await loadInitialRuntime({ mergeProviders }, requests);
    expect(bridge.queryRuntimeRecords).toHaveBeenCalledTimes(5);
    expect(initial.logs.map((entry) => entry.id)).toEqual(['log_2', 'log_1', 'log_0']);
    expect(initial.tasks).toHaveLength(1);
  });

  it('uses nothing sent after a storage failure and leaves no failure unhandled', async () => {
    bridge.initializeLocalRuntime.mockRejectedValueOnce('sqlite_permission: 打开运行时数据库失败：readonly');
    bridge.loadToolWindowBootstrapState.mockRejectedValueOnce(new Error('no database'));
    bridge.queryRuntimeRecords.mockImplementation(async () => records('task', 5));
    const unhandled: unknown[] = [];
    const onUnhandled = (reason: unknown) => unhandled.push(reason);
    process.on('unhandledRejection', onUnhandled);
    try {
      const initial = await loadInitialRuntime({ mergeProviders }, requestInitialRuntime());
      await new Promise((resolve) => setTimeout(resolve, 0));
      expect(initial.tasks).toEqual([]);
      expect(initial.entries.map((entry) => entry.event)).toEqual(['runtime.init_failed']);
      expect(unhandled).toEqual([]);
    } finally {
      process.off('unhandledRejection', onUnhandled);
    }
  });
});

describe('start-up checks', () => {
  it('warns about diagnostics without a host and about problems reported', () => {
    expect(diagnosticsLogEntry(undefined)).toMatchObject({
      event: 'system.runtime_diagnostics_unavailable',
      metadata: { runtime: 'browser-fallback' },
    });
    const healthy = {
      os: 'linux',
      directoriesWritable: { appDataDir: true },
      sqliteReady: true,
      keyringReady: true,
      logFts: { available: true },
      errors: [],
    } as never;
    expect(diagnosticsLogEntry(healthy)).toMatchObject({ event: 'system.runtime_diagnostics_loaded', level: 'debug' });
    expect(diagnosticsLogEntry({ ...(healthy as object), keyringReady: false } as never)).toMatchObject({
      event: 'system.runtime_diagnostics_warning',
      level: 'warning',
    });
  });

  it('logs the cleanup only when it removed something or met errors', () => {
    const zero = {
      deletedLogs: 0,
      deletedTasks: 3,
      deletedAssets: 0,
      deletedToolRuns: 0,
      deletedTempFiles: 0,
      deletedUploadFiles: 0,
      deletedVideoFiles: 0,
      deletedExportFiles: 0,
      deletedLogFiles: 0,
      deletedBytes: 0,
      errors: [],
    };
    expect(startupCleanupLogEntry(zero, null)).toBeUndefined();
    expect(startupCleanupLogEntry({ ...zero, deletedTempFiles: 2, deletedBytes: 10 }, null)).toMatchObject({
      level: 'info',
      message: '启动临时文件清理完成',
    });
    expect(startupCleanupLogEntry({ ...zero, errors: ['删除文件失败'] }, null)).toMatchObject({
      level: 'warning',
      message: '启动临时文件清理完成，但存在失败项',
    });
  });
});
