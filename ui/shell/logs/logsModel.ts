// What the logs page derives from log entries: labels, search text, the local filter, the first page merged
// with the database, and the detail blocks shown in the detail dialog.
import { compareLogsNewestFirst, type LogEntry, type LogLevel } from '../../core/logEntries';
import { localTime } from '../../core/localTime';

/** The scope of the entries the logs page writes itself. */
export const LOGS_SCOPE = '系统日志';
export const LOGS_PAGE_SIZE = 30;
export const DETAIL_PREVIEW_LIMIT = 8000;
export const DETAIL_TRUNCATED_NOTE = '... 内容较长，已截断预览。复制详情可获取完整日志。';

export const LEVEL_LABELS: Readonly<Record<LogLevel, string>> = {
  error: '错误',
  warning: '警告',
  info: '信息',
  debug: '调试',
};
export const LOG_LEVELS: readonly LogLevel[] = ['error', 'warning', 'info', 'debug'];

const CATEGORY_LABELS: Readonly<Record<string, string>> = {
  app: '应用',
  provider: '供应商',
  storage: '本地存储',
  task: '任务',
  ui: '界面',
  gallery: '画廊',
  tool: '工具',
  export: '导出',
  system: '系统',
  runtime: '运行时',
};

export function levelLabel(level: string): string {
  return (LEVEL_LABELS as Record<string, string>)[level] ?? level;
}

export function categoryLabel(category: string): string {
  return CATEGORY_LABELS[category] ?? category;
}

/** JSON text of any value; what JSON cannot write (cycles, big integers) is turned into text instead of failing. */
export function safeJson(value: unknown, indent?: number): string {
  if (typeof value === 'string') return value;
  try {
    const seen = new WeakSet<object>();
    const text = JSON.stringify(
      value,
      (_key, member: unknown) => {
        if (typeof member === 'bigint') return member.toString();
        if (member !== null && typeof member === 'object') {
          if (seen.has(member)) return '[circular]';
          seen.add(member);
        }
        return member;
      },
      indent,
    );
    return text ?? String(value);
  } catch {
    try {
      return String(value);
    } catch {
      return '[unsupported]';
    }
  }
}

/** The lower-cased text the page's search looks in, one field a line. */
export function logSearchText(entry: LogEntry): string {
  return [
    entry.scope,
    entry.event,
    entry.message,
    entry.detail,
    entry.taskId,
    entry.providerId,
    entry.platformId,
    entry.source,
    entry.stack,
    entry.metadata === undefined ? '' : safeJson(entry.metadata),
  ]
    .map((value) => (value === undefined || value === null ? '' : String(value)))
    .join('\n')
    .toLowerCase();
}

export interface LogFilters {
  level: string;
  category: string;
  search: string;
}

export function filterLogs(logs: readonly LogEntry[], filters: LogFilters): LogEntry[] {
  const needle = filters.search.trim().toLowerCase();
  return logs.filter(
    (entry) =>
      (filters.level === 'all' || entry.level === filters.level) &&
      (filters.category === 'all' || entry.category === filters.category) &&
      (needle === '' || logSearchText(entry).includes(needle)),
  );
}

/**
 * Whether the page lists an entry: "debug" entries (the application's internal steps) only with the debug switch
 * on, or when the level filter asks for them by name.
 */
export function listedAtLevel(entry: LogEntry, level: string, showDebug: boolean): boolean {
  return entry.level !== 'debug' || showDebug || level === 'debug';
}

/** Page 1: held matches and the database page, newest first, one copy per id, the first 30. */
export function mergeFirstPage(
  held: readonly LogEntry[],
  database: readonly LogEntry[],
  size = LOGS_PAGE_SIZE,
): LogEntry[] {
  const byId = new Map<string, LogEntry>();
  for (const entry of [...held, ...database]) if (!byId.has(entry.id)) byId.set(entry.id, entry);
  return [...byId.values()].sort(compareLogsNewestFirst).slice(0, size);
}

/** The categories present among the held logs, in first-seen order. */
export function categoriesOf(logs: readonly LogEntry[]): string[] {
  return [
    ...new Set(
      logs
        .map((entry) => entry.category)
        .filter((category): category is string => typeof category === 'string' && category !== ''),
    ),
  ];
}

/** A debug block's text: JSON indented by two blanks (texts as they are), cut after 8,000 characters. */
export function detailBlock(value: unknown): { text: string; truncated: boolean } {
  const text = safeJson(value, 2);
  if (text.length <= DETAIL_PREVIEW_LIMIT) return { text, truncated: false };
  return { text: `${text.slice(0, DETAIL_PREVIEW_LIMIT)}\n\n${DETAIL_TRUNCATED_NOTE}`, truncated: true };
}

/** The items of the detail grid, leaving out those without a value. */
export function detailItems(entry: LogEntry): Array<[string, string]> {
  const items: Array<[string, string | number | undefined]> = [
    ['级别', levelLabel(entry.level)],
    ['模块', entry.category ? categoryLabel(entry.category) : undefined],
    ['范围', entry.scope],
    ['事件码', entry.event],
    ['时间', localTime(entry.createdAt)],
    ['HTTP 状态', entry.statusCode],
    ['任务 ID', entry.taskId],
    ['供应商', entry.providerId],
    ['平台', entry.platformId],
    ['请求 ID', entry.requestId],
    [
      '耗时',
      typeof entry.durationMs === 'number' && Number.isFinite(entry.durationMs)
        ? `${Math.round(entry.durationMs)}ms`
        : undefined,
    ],
    ['来源', entry.source],
    ['可恢复', typeof entry.recoverable === 'boolean' ? (entry.recoverable ? '是' : '否') : undefined],
  ];
  return items.flatMap(([label, value]) =>
    value === undefined || value === '' ? [] : [[label, String(value)] as [string, string]],
  );
}

export const PRUNE_KEEP = { keepErrors: 1000, keepWarnings: 1000, keepInfo: 1000, keepDebug: 200 } as const;

export function pruneOptions(retentionDays: number) {
  return {
    errorRetentionDays: retentionDays,
    warningRetentionDays: retentionDays,
    infoRetentionDays: retentionDays,
    debugRetentionDays: 3,
    shortRetentionDays: 3,
    ...PRUNE_KEEP,
  };
}
