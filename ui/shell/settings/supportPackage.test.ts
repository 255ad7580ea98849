import { describe, expect, it } from 'vitest';
import { builtInProviders } from '../../providers/catalog';
import type { LogEntry } from '../../core/logEntries';
import { defaultAppPreferences } from '../../runtime/preferences';
import type { AssetRecord, TaskRecord } from '../../runtime/records';
import { addressHost, buildSupportPackage, type SupportPackageInput } from './supportPackage';

const log = (index: number, extra: Partial<LogEntry> = {}): LogEntry => ({
  id: `log_${index}`,
  createdAt: new Date(Date.UTC(2025, 0, 1, 0, 0, index)).toISOString(),
  level: 'info',
  category: 'app',
  event: 'app.test',
  scope: '测试',
  message: `第 ${index} 条`,
  ...extra,
});

function input(extra: Partial<SupportPackageInput> = {}): SupportPackageInput {
  return {
    diagnostics: undefined,
    storageInfo: undefined,
    versionInfo: null,
    preferences: { ...defaultAppPreferences(), workspaceDir: '/home/li/shop/workspace' },
    providers: builtInProviders().slice(0, 1),
    keyPresence: {},
    tasks: [],
    assets: [],
    toolRuns: [],
    logs: [],
    shellToolWindows: [],
    nativeToolWindows: [],
    ...extra,
  };
}

describe('addressHost', () => {
  it.each([
    ['https://dl.example.com/merx/1.0.5.deb?sig=abc', 'dl.example.com'],
    ['not an address token=abc123', 'not an address token=[redacted]'],
    ['', null],
    [null, null],
  ])('%s → %s', (address, expected) => {
    expect(addressHost(address)).toBe(expected);
  });
});

describe('buildSupportPackage', () => {
  it('keeps the 250 newest logs, export-sanitised, newest first', () => {
    const logs = Array.from({ length: 300 }, (_, index) =>
      log(index, { metadata: { token: 'abc', file: '/home/li/a/b/c.png' } }),
    );
    const document = buildSupportPackage(input({ logs }), new Date('2025-02-01T00:00:00.000Z'));
    const recent = document.recentLogs as LogEntry[];
    expect(document.schemaVersion).toBe(1);
    expect(document.purpose).toBe('MERX desktop support diagnostics');
    expect(document.exportedAt).toBe('2025-02-01T00:00:00.000Z');
    expect(recent).toHaveLength(250);
    expect(recent[0].id).toBe('log_299');
    expect(recent[249].id).toBe('log_50');
    expect(recent[0].metadata).toEqual({ token: '[redacted]', file: '.../b/c.png' });
  });

  it('shortens every folder and masks diagnostics errors', () => {
    const document = buildSupportPackage(
      input({
        storageInfo: {
          appDataDir: '/home/li/.local/share/com.merx.ecommerce-toolbox',
          workspaceDir: '/home/li/店铺/workspace',
          usingCustomWorkspace: true,
          databasePath: '/home/li/.local/share/com.merx.ecommerce-toolbox/merx-toolbox.sqlite',
          assetsDir: '/home/li/店铺/workspace/assets',
          uploadsDir: '/home/li/店铺/workspace/assets/uploads',
          generatedDir: '/home/li/店铺/workspace/assets/generated',
          videosDir: '/home/li/店铺/workspace/assets/videos',
          exportsDir: '/home/li/店铺/workspace/assets/exports',
          avatarsDir: '/home/li/店铺/workspace/assets/avatars',
          tempDir: '/home/li/店铺/workspace/temp',
          logsDir: '/home/li/店铺/workspace/logs',
        },
        diagnostics: {
          appDataDir: '/home/li/.local/share/com.merx.ecommerce-toolbox',
          workspaceDir: '/home/li/店铺/workspace',
          databasePath: '/home/li/.local/share/com.merx.ecommerce-toolbox/merx-toolbox.sqlite',
          errors: ['apiKey=abc123 rejected at /home/li/店铺/workspace/logs/a.log'],
        } as never,
      }),
    );
    const text = JSON.stringify(document);
    expect(text).not.toContain('/home/li');
    expect(text).not.toContain('abc123');
    expect((document.storage as Record<string, unknown>).usingCustomWorkspace).toBe(true);
    expect((document.storage as Record<string, unknown>).generatedDir).toBe('.../assets/generated');
    expect((document.appState as Record<string, unknown>).selectedWorkspace).toBe('.../shop/workspace');
  });

  it('describes records by their newest 80 with shortened paths and no prompt text', () => {
    const assets: AssetRecord[] = Array.from({ length: 90 }, (_, index) => ({
      id: `asset_${index}`,
      type: 'image',
      title: `图 ${index}`,
      uri: '',
      filePath: `/home/li/ws/assets/generated/${index}.png`,
      prompt: '秘密的提示词',
      createdAt: new Date(Date.UTC(2025, 0, 1, 0, index)).toISOString(),
    }));
    const tasks = [
      {
        id: 'task_1',
        toolId: 'main-image',
        toolName: '电商套图生成',
        platformId: 'amazon',
        providerId: 'apimart',
        status: 'failed',
        progress: 40,
        createdAt: '2025-01-01T00:00:00.000Z',
        updatedAt: '2025-01-02T00:00:00.000Z',
        inputSummary: 'apiKey=abc123',
        outputAssetIds: ['a', 'b'],
        errorSummary: 'Bearer abcdefghijklmn',
      } as TaskRecord,
    ];
    const document = buildSupportPackage(input({ assets, tasks }));
    const recentAssets = document.recentAssets as Record<string, unknown>[];
    expect(recentAssets).toHaveLength(80);
    expect(recentAssets[0]).toMatchObject({ id: 'asset_89', filePath: '.../generated/89.png', promptLength: 6 });
    expect(JSON.stringify(recentAssets)).not.toContain('秘密');
    expect((document.recentTasks as Record<string, unknown>[])[0]).toMatchObject({
      outputAssetCount: 2,
      inputSummary: 'apiKey=[redacted]',
    });
  });
});
