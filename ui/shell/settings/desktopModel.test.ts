import { describe, expect, it } from 'vitest';
import type { RuntimeDiagnostics } from '../../core/bridge';
import { diagnosticsTiles, rebuildNotice } from './desktopModel';

const diagnostics = (patch: Partial<RuntimeDiagnostics> = {}): RuntimeDiagnostics => ({
  os: 'linux',
  arch: 'x86_64',
  appVersion: '1.0.4',
  webView2Runtime: { installed: true, version: 'not_applicable', source: 'not_windows', error: null },
  windowScaleFactor: 1,
  mainWindowInnerSize: '1280x820',
  appDataDir: '/d',
  workspaceDir: '/d',
  databasePath: '/d/merx-toolbox.sqlite',
  directoriesWritable: { appDataDir: true, workspaceDir: true },
  sqliteReady: true,
  logFts: { available: true, ready: true, tokenizer: 'trigram', indexedRows: 4, logRows: 4, fallbackReason: null },
  keyringReady: true,
  keyringInitialized: true,
  keyringWritable: true,
  keyringReadable: true,
  keyringDeletable: true,
  pathContainsUnicode: false,
  pathContainsSpaces: false,
  errors: [],
  ...patch,
});

const values = (d: RuntimeDiagnostics | undefined) =>
  Object.fromEntries(diagnosticsTiles(d).map((tile) => [tile.label, tile.value]));

describe('diagnosticsTiles', () => {
  it('reads "等待诊断" on every tile without diagnostics', () => {
    expect(new Set(Object.values(values(undefined)))).toEqual(new Set(['等待诊断']));
  });

  it('describes a healthy runtime', () => {
    expect(values(diagnostics())).toMatchObject({
      系统: 'linux · x86_64',
      WebView2: '不适用',
      窗口尺寸: '1280x820',
      缩放倍率: '1x',
      SQLite: '可用',
      日志全文索引: 'trigram · 4/4',
      系统凭据: '写入/读取可用',
      目录可写: '全部可写',
      路径特征: '普通路径',
    });
  });

  it.each([
    [
      {
        keyringReady: false,
        keyringInitialized: false,
        keyringWritable: false,
        keyringReadable: false,
        keyringDeletable: false,
      },
      '系统凭据',
      '初始化/写入/读取/删除异常',
    ],
    [{ keyringReady: false, keyringReadable: false }, '系统凭据', '读取异常'],
    [{ directoriesWritable: { a: false, b: true, c: false } }, '目录可写', '2 个目录异常'],
    [{ pathContainsUnicode: true, pathContainsSpaces: true }, '路径特征', '中文/非 ASCII / 含空格'],
    [
      {
        logFts: {
          available: true,
          ready: false,
          tokenizer: 'trigram',
          indexedRows: 1,
          logRows: 3,
          fallbackReason: 'x',
        },
      },
      '日志全文索引',
      '需重建 · 1/3',
    ],
    [
      {
        logFts: {
          available: false,
          ready: false,
          tokenizer: 'trigram',
          indexedRows: 0,
          logRows: 3,
          fallbackReason: 'x',
        },
      },
      '日志全文索引',
      '回退字段搜索',
    ],
    [{ sqliteReady: false }, 'SQLite', '异常'],
  ])('%o shows %s as %s', (patch, label, value) => {
    expect(values(diagnostics(patch))[label]).toBe(value);
  });

  it('flags a scale above 1.25', () => {
    const scale = diagnosticsTiles(diagnostics({ windowScaleFactor: 1.5 })).find((tile) => tile.key === 'scale');
    expect(scale).toMatchObject({ value: '1.5x', flagged: true });
  });
});

describe('rebuildNotice', () => {
  it('speaks of a complete and an incomplete index', () => {
    expect(
      rebuildNotice({
        available: true,
        ready: true,
        tokenizer: 'trigram',
        indexedRows: 5,
        logRows: 5,
        fallbackReason: null,
      }),
    ).toBe('日志全文索引已重建：可用，已就绪，索引 5/5 条。');
    expect(
      rebuildNotice({
        available: true,
        ready: false,
        tokenizer: 'trigram',
        indexedRows: 2,
        logRows: 5,
        fallbackReason: null,
      }),
    ).toBe('日志全文索引已重建，但仍未完整：可用，未就绪，索引 2/5 条。');
  });
});
