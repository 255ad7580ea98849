// The one family of builders for the interface's structured log entries. Every text is scrubbed of
// secrets, addresses and local paths and capped before it can reach the host's log store.
import { normalizeAppError } from './errors';
import { errorText } from './providerFailures';

export type LogLevel = 'error' | 'warning' | 'info' | 'debug';

export type LogCategory =
  'app' | 'provider' | 'storage' | 'task' | 'ui' | 'gallery' | 'tool' | 'export' | 'system' | 'runtime' | 'network';

export interface LogEntry {
  id: string;
  createdAt: string;
  level: LogLevel;
  /** A LogCategory when made here; entries read back from the store or another window may carry others. */
  category: string;
  event: string;
  scope: string;
  message: string;
  detail?: string;
  statusCode?: number;
  taskId?: string;
  providerId?: string;
  platformId?: string;
  requestId?: string;
  durationMs?: number;
  source?: string;
  stack?: string;
  recoverable?: boolean;
  metadata?: Record<string, unknown>;
}

/** What a caller hands in: the id and time are filled when missing. */
export type LogEntryInput = Omit<LogEntry, 'id' | 'createdAt'> & { id?: string; createdAt?: string };

export const LOG_TEXT_LIMIT = 600;
export const LOG_METADATA_DEPTH = 8;
const TRUNCATED_SUFFIX = '...[truncated]';

const LOG_ENTRY_KEYS: ReadonlyArray<keyof LogEntry> = [
  'id',
  'createdAt',
  'level',
  'category',
  'event',
  'scope',
  'message',
  'detail',
  'statusCode',
  'taskId',
  'providerId',
  'platformId',
  'requestId',
  'durationMs',
  'source',
  'stack',
  'recoverable',
  'metadata',
];

function newLogId(): string {
  return `log_${crypto.randomUUID()}`;
}

// ---------------------------------------------------------------------------------------------------------
// Text scrubbing

const SECRET_RULES: ReadonlyArray<[RegExp, string | ((...groups: string[]) => string)]> = [
  [/(authorization\s*[:=]\s*bearer\s+)[^\s,;"}]+/gi, '$1[redacted]'],
  [
    /(accessToken|refreshToken|apiKey|api_key|password|secret|token|验证码|verificationCode)(["'\s:=]+)[^"',;\s}]+/gi,
    '$1$2[redacted]',
  ],
  [/sk-[A-Za-z0-9_-]{12,}/g, 'sk-[redacted]'],
  [/[A-Za-z0-9_-]{24,}\.[A-Za-z0-9_-]{12,}\.[A-Za-z0-9_-]{12,}/g, '[redacted-jwt]'],
  [/data:image\/[a-zA-Z0-9.+-]+;base64,[A-Za-z0-9+/=]+/g, '[redacted-image-data-url]'],
  [/\b(code|otp)=\d{4,8}\b/gi, '$1=[redacted]'],
];

const TRAILING_PUNCTUATION = /[),;，。]+$/;

/** Keeps only the last two segments of a local path, so a log never reveals a user's folders. */
export function shortenPath(path: string): string {
  if (path.startsWith('browser-session:')) return path;
  const segments = applySecretPatterns(path)
    .replace(/\\/g, '/')
    .split('/')
    .filter((segment) => segment !== '');
  if (segments.length === 0) return '[redacted-path]';
  return `.../${segments.slice(-2).join('/')}`;
}

function shortenMatch(match: string, prefix = ''): string {
  const trailing = TRAILING_PUNCTUATION.exec(match)?.[0] ?? '';
  const path = trailing ? match.slice(0, -trailing.length) : match;
  return prefix + shortenPath(path.slice(prefix.length)) + trailing;
}

function applySecretPatterns(text: string): string {
  let result = text;
  for (const [pattern, replacement] of SECRET_RULES) result = result.replace(pattern, replacement as string);
  return result;
}

function applyPathShortening(text: string): string {
  return text
    .replace(/file:\/\/[^\s"'<>]+/gi, (match) => shortenMatch(match, match.slice(0, 7)))
    .replace(
      /(^|[^A-Za-z0-9])([A-Za-z]:[\\/][^\s"'<>|]*)/g,
      (_all, lead: string, path: string) => lead + shortenMatch(path),
    )
    .replace(
      /(^|[^\\])(\\\\[^\s\\"'<>]+\\[^\s"'<>]*)/g,
      (_all, lead: string, path: string) => lead + shortenMatch(path),
    )
    .replace(
      /(^|[\s(])(\/(?:Users|home|var)\/\S*\.[A-Za-z0-9]{1,12})(?=$|[\s),;，。])/g,
      (_all, lead: string, path: string) => lead + shortenMatch(path),
    );
}

function applyGeneralPatterns(text: string): string {
  return text
    .replace(/\[redacted-image-data-url\]/g, '[redacted-data-url]')
    .replace(/\bdata:[^;,\s"']*;base64,[A-Za-z0-9+/=]+/gi, '[redacted-data-url]')
    .replace(/\bdata:[^\s"']+/gi, '[redacted-data-url]')
    .replace(/https?:\/\/[^\s"'<>]+/gi, '[redacted-url]')
    .replace(/\b(?:Bearer|Token)\s+[A-Za-z0-9._~+/=-]+/g, '[redacted-secret]')
    .replace(/\bsk-[A-Za-z0-9_-]{12,}\b/g, '[redacted-secret]')
    .replace(/\b(api[-_]?key|token|authorization|secret)=([^&\s]+)/g, '$1=[redacted-secret]')
    .replace(/\/(?:Users|Volumes|private|tmp|var\/folders)\/[^\s"'<>]*/g, '[redacted-path]')
    .replace(/\b[A-Za-z]:\\[^\s"'<>]*/g, '[redacted-path]');
}

export function capLogText(text: string): string {
  return text.length > LOG_TEXT_LIMIT ? text.slice(0, LOG_TEXT_LIMIT) + TRUNCATED_SUFFIX : text;
}

/** Scrubs secrets, then local paths, then addresses and leftovers, then caps the length. */
export function redactLogText(text: string): string {
  if (typeof text !== 'string') return text;
  return capLogText(applyGeneralPatterns(applyPathShortening(applySecretPatterns(text))));
}

/** Secret masking and path shortening only, for exports that must stay readable. */
export function maskSecretsAndPaths(text: string): string {
  return applyPathShortening(applySecretPatterns(text));
}

// ---------------------------------------------------------------------------------------------------------
// Metadata redaction

const SENSITIVE_KEY =
  /(^prompt$|final[-_]?prompt|agent[-_]?prompt|system[-_]?prompt|selling[-_]?points?|api[-_]?key|token|password|authorization|secret|验证码|verification|base64|data[-_]?url|local[-_]?path|file[-_]?name|remote[-_]?url|source[-_]?remote[-_]?url)/i;

function redactValue(value: unknown, depth: number, visited: Set<object>): unknown {
  if (typeof value === 'string') return redactLogText(value);
  if (value === null || typeof value !== 'object') return value;
  if (value instanceof Date) return Number.isNaN(value.getTime()) ? String(value) : value.toISOString();
  if (visited.has(value)) return '[circular]';
  if (depth >= LOG_METADATA_DEPTH) return '[truncated-depth]';
  visited.add(value);
  if (Array.isArray(value)) return value.map((item) => redactValue(item, depth + 1, visited));
  const result: Record<string, unknown> = {};
  for (const [key, member] of Object.entries(value)) {
    result[key] = SENSITIVE_KEY.test(key) ? '[redacted]' : redactValue(member, depth + 1, visited);
  }
  return result;
}

/** Deep copy of metadata with sensitive members masked, texts scrubbed, cycles and deep nesting cut. */
export function redactLogMetadata(metadata: Record<string, unknown>): Record<string, unknown> {
  const redacted = redactValue(metadata, 0, new Set());
  return redacted !== null && typeof redacted === 'object' && !Array.isArray(redacted)
    ? (redacted as Record<string, unknown>)
    : { value: redacted };
}

function scrub(entry: LogEntry): LogEntry {
  if (typeof entry.message === 'string') entry.message = redactLogText(entry.message);
  if (typeof entry.detail === 'string') entry.detail = redactLogText(entry.detail);
  if (typeof entry.stack === 'string') entry.stack = redactLogText(entry.stack);
  if (entry.metadata !== undefined && entry.metadata !== null && typeof entry.metadata === 'object') {
    entry.metadata = redactLogMetadata(entry.metadata);
  }
  return entry;
}

// ---------------------------------------------------------------------------------------------------------
// Builders

/** For new entries: id and time when missing, then scrubbing. */
export function normalizeLogEntry(entry: LogEntryInput): LogEntry {
  const base = { id: newLogId(), createdAt: new Date().toISOString() };
  const merged = { ...base } as LogEntry;
  for (const [key, value] of Object.entries(entry)) {
    if (value !== undefined) Reflect.set(merged, key, value);
  }
  return scrub(merged);
}

function categoryFromScope(scope: unknown): string {
  const text = typeof scope === 'string' ? scope : '';
  if (text.includes('任务') || text.includes('生成')) return 'task';
  if (text.includes('Provider') || text.includes('API')) return 'provider';
  if (text.includes('设置')) return 'storage';
  return 'app';
}

const blank = (value: unknown): boolean => typeof value !== 'string' || value.trim() === '';

/** For entries read back, received from another window or added to a held list: defaults, scrubbing, known members only. */
export function normalizeStoredLogEntry(entry: unknown): LogEntry {
  const source = entry !== null && typeof entry === 'object' ? (entry as Record<string, unknown>) : {};
  const kept: Partial<Record<keyof LogEntry, unknown>> = {};
  for (const key of LOG_ENTRY_KEYS) if (source[key] !== undefined) kept[key] = source[key];
  if (blank(kept.id)) kept.id = newLogId();
  if (blank(kept.level)) kept.level = 'info';
  if (blank(kept.category)) kept.category = categoryFromScope(kept.scope);
  if (blank(kept.event)) kept.event = 'legacy.event';
  if (blank(kept.createdAt)) kept.createdAt = new Date().toISOString();
  if (typeof kept.scope !== 'string') kept.scope = '';
  if (typeof kept.message !== 'string') kept.message = errorText(kept.message);
  // Every required member now holds text; the optional ones are as they were stored.
  return scrub(kept as LogEntry);
}

interface EntryContext {
  category: LogCategory;
  scope: string;
  event: string;
  message: string;
  source?: string;
  metadata?: Record<string, unknown>;
}

function asError(error: unknown): Error {
  if (error instanceof Error) return error;
  return new Error(errorText(error));
}

export function createErrorLogEntry(options: EntryContext & { error: unknown }): LogEntry {
  const error = asError(options.error);
  return normalizeLogEntry({
    level: 'error',
    category: options.category,
    scope: options.scope,
    event: options.event,
    message: options.message,
    source: options.source,
    detail: error.message,
    stack: error.stack,
    recoverable: true,
    metadata: options.metadata,
  });
}

export const SLOW_OPERATION_INFO_MS = 300;
export const SLOW_OPERATION_WARNING_MS = 2000;

/** Nothing under 300 ms; info up to 1,999 ms; a recoverable warning from 2,000 ms. */
export interface SlowOperationThresholds {
  /** From this duration the operation is logged as "info". */
  infoMs: number;
  /** From this duration the operation is logged as a "warning". */
  warningMs: number;
}

export function createSlowOperationLogEntry(
  options: Omit<EntryContext, 'category'> & {
    durationMs: number;
    category?: LogCategory;
    /** For an operation whose normal duration is known to exceed the general limits. */
    thresholds?: SlowOperationThresholds;
  },
): LogEntry | undefined {
  const { durationMs } = options;
  const infoMs = options.thresholds?.infoMs ?? SLOW_OPERATION_INFO_MS;
  const warningMs = options.thresholds?.warningMs ?? SLOW_OPERATION_WARNING_MS;
  if (!Number.isFinite(durationMs) || durationMs < infoMs) return undefined;
  const warning = durationMs >= warningMs;
  return normalizeLogEntry({
    level: warning ? 'warning' : 'info',
    category: options.category ?? 'app',
    scope: options.scope,
    event: options.event,
    message: options.message,
    source: options.source,
    durationMs,
    recoverable: warning,
    metadata: options.metadata,
  });
}

export function createStorageErrorLogEntry(
  options: Omit<EntryContext, 'category'> & { error: unknown; taskId?: string },
): LogEntry {
  const normalized = normalizeAppError(options.error, { category: 'storage', fallbackMessage: options.message });
  return normalizeLogEntry({
    level: 'error',
    category: 'storage',
    scope: options.scope,
    event: options.event,
    message: normalized.userMessage,
    detail: normalized.detail,
    statusCode: normalized.statusCode,
    recoverable: normalized.recoverable,
    source: options.source,
    taskId: options.taskId,
    metadata: {
      ...options.metadata,
      errorCode: normalized.code,
      retryable: normalized.retryable,
      recoverable: normalized.recoverable,
      statusCode: normalized.statusCode,
    },
  });
}

/** Newest first by creation time; entries without a time go last. */
export function compareLogsNewestFirst(a: Pick<LogEntry, 'createdAt'>, b: Pick<LogEntry, 'createdAt'>): number {
  const left = typeof a.createdAt === 'string' ? a.createdAt : '';
  const right = typeof b.createdAt === 'string' ? b.createdAt : '';
  return left < right ? 1 : left > right ? -1 : 0;
}

/** Merges new entries into a held list: newest first, one copy per id, at most `limit`. */
export function mergeLogEntries(held: readonly LogEntry[], incoming: readonly LogEntry[], limit: number): LogEntry[] {
  const byId = new Map<string, LogEntry>();
  for (const entry of [...incoming, ...held]) if (!byId.has(entry.id)) byId.set(entry.id, entry);
  return [...byId.values()].sort(compareLogsNewestFirst).slice(0, Math.max(0, limit));
}
