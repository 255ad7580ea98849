import { describe, expect, it } from 'vitest';
import { normalizeLogEntry, type LogEntry } from '../../core/logEntries';
import {
  DETAIL_PREVIEW_LIMIT,
  DETAIL_TRUNCATED_NOTE,
  categoryLabel,
  detailBlock,
  detailItems,
  filterLogs,
  listedAtLevel,
  mergeFirstPage,
  pruneOptions,
  safeJson,
} from './logsModel';

const log = (id: string, createdAt: string, extra: Partial<LogEntry> = {}): LogEntry => ({
  id,
  createdAt,
  level: 'info',
  category: 'app',
  event: 'app.test',
  scope: '测试',
  message: id,
  ...extra,
});

describe('filterLogs', () => {
  const list = [
    log('a', '2025-01-03T00:00:00.000Z', { level: 'error', category: 'provider', providerId: 'apimart' }),
    log('b', '2025-01-02T00:00:00.000Z', { metadata: { model: 'GPT-Image-1' } }),
    log('c', '2025-01-01T00:00:00.000Z', { level: 'warning', category: 'storage', detail: '100% 写入失败' }),
  ];
  it.each<[string, Partial<{ level: string; category: string; search: string }>, string[]]>([
    ['no filter', {}, ['a', 'b', 'c']],
    ['level', { level: 'error' }, ['a']],
    ['category', { category: 'storage' }, ['c']],
    ['provider id', { search: 'APIMART' }, ['a']],
    ['metadata JSON', { search: 'gpt-image' }, ['b']],
    ['percent sign is plain text', { search: '100%' }, ['c']],
    ['underscore is plain text', { search: '_' }, []],
  ])('%s', (_name, extra, ids) => {
    expect(filterLogs(list, { level: 'all', category: 'all', search: '', ...extra }).map((entry) => entry.id)).toEqual(
      ids,
    );
  });
});

describe('mergeFirstPage', () => {
  it('merges newest first, one copy per id, at most 30', () => {
    const held = [
      log('h1', '2025-01-05T00:00:00.000Z'),
      log('both', '2025-01-04T00:00:00.000Z', { message: 'held copy' }),
    ];
    const database = [
      log('both', '2025-01-04T00:00:00.000Z', { message: 'db copy' }),
      log('d1', '2025-01-06T00:00:00.000Z'),
    ];
    const merged = mergeFirstPage(held, database);
    expect(merged.map((entry) => entry.id)).toEqual(['d1', 'h1', 'both']);
    expect(merged[2].message).toBe('held copy');
    const many = Array.from({ length: 40 }, (_, index) =>
      log(`x${index}`, new Date(Date.UTC(2025, 0, 1, index)).toISOString()),
    );
    expect(mergeFirstPage(many, [])).toHaveLength(30);
  });
});

describe('detailBlock', () => {
  it('cuts 10,000 characters of metadata JSON to 8,000 with the note', () => {
    const metadata = { text: 'x'.repeat(10_000) };
    const block = detailBlock(metadata);
    expect(block.truncated).toBe(true);
    expect(block.text).toBe(
      `${JSON.stringify(metadata, null, 2).slice(0, DETAIL_PREVIEW_LIMIT)}\n\n${DETAIL_TRUNCATED_NOTE}`,
    );
  });

  it('shows texts as they are and survives cycles and big integers', () => {
    expect(detailBlock('Error: x\n  at y').text).toBe('Error: x\n  at y');
    const circular: Record<string, unknown> = { a: 1 };
    circular.self = circular;
    expect(safeJson(circular)).toBe('{"a":1,"self":"[circular]"}');
    expect(safeJson({ n: BigInt(5) })).toBe('{"n":"5"}');
  });
});

describe('detail items and labels', () => {
  it('leaves out items without value and labels the rest', () => {
    const items = detailItems(
      log('a', '2025-01-01T00:00:00.000Z', { level: 'error', statusCode: 401, durationMs: 12.4, recoverable: false }),
    );
    expect(items.map(([label]) => label)).toEqual([
      '级别',
      '模块',
      '范围',
      '事件码',
      '时间',
      'HTTP 状态',
      '耗时',
      '可恢复',
    ]);
    expect(Object.fromEntries(items)).toMatchObject({
      级别: '错误',
      模块: '应用',
      'HTTP 状态': '401',
      耗时: '12ms',
      可恢复: '否',
    });
  });

  it.each([
    ['storage', '本地存储'],
    ['runtime', '运行时'],
    ['network', 'network'],
  ])('category %s → %s', (category, label) => {
    expect(categoryLabel(category)).toBe(label);
  });

  it('prunes with the retention days for errors, warnings and info', () => {
    expect(pruneOptions(5)).toEqual({
      errorRetentionDays: 5,
      warningRetentionDays: 5,
      infoRetentionDays: 5,
      debugRetentionDays: 3,
      shortRetentionDays: 3,
      keepErrors: 1000,
      keepWarnings: 1000,
      keepInfo: 1000,
      keepDebug: 200,
    });
  });
});

describe('debug entries and the debug switch', () => {
  it.each([
    ['debug', 'all', false, false],
    ['debug', 'all', true, true],
    ['debug', 'debug', false, true],
    ['info', 'all', false, true],
    ['error', 'all', false, true],
  ] as const)('a %s entry, level filter %s, switch %s → listed %s', (entryLevel, filter, showDebug, listed) => {
    const entry = normalizeLogEntry({
      level: entryLevel,
      category: 'ui',
      scope: '工具窗口',
      event: 'tool_window.webview_load_started',
      message: 'x',
    });
    expect(listedAtLevel(entry, filter, showDebug)).toBe(listed);
  });
});
