// Interpretation of provider answers and failures: lenient readers over dotted JSON paths, the provider
// error objects, the failure classification and the application-wide error normaliser. Nothing here throws.

// ---------------------------------------------------------------------------------------------------------
// Dotted-path readers

/** Reads one dotted path; a purely numeric key indexes a list. Missing keys and non-objects yield undefined. */
export function readPath(value: unknown, path: string): unknown {
  let current: unknown = value;
  for (const key of path.split('.')) {
    if (current === null || typeof current !== 'object') return undefined;
    if (Array.isArray(current)) {
      if (!/^\d+$/.test(key)) return undefined;
      current = current[Number(key)];
    } else {
      if (!Object.prototype.hasOwnProperty.call(current, key)) return undefined;
      current = (current as Record<string, unknown>)[key];
    }
  }
  return current;
}

function textValue(value: unknown): string | undefined {
  if (typeof value === 'string') {
    const trimmed = value.trim();
    return trimmed === '' ? undefined : trimmed;
  }
  if (typeof value === 'number' && Number.isFinite(value)) return String(value);
  return undefined;
}

/** A finite number, or numeric text holding one; anything else reads as nothing. */
export function numberValue(value: unknown): number | undefined {
  if (typeof value === 'number') return Number.isFinite(value) ? value : undefined;
  if (typeof value === 'string' && value.trim() !== '') {
    const parsed = Number(value.trim());
    return Number.isFinite(parsed) ? parsed : undefined;
  }
  return undefined;
}

function epochToMs(value: number): number {
  return value < 10_000_000_000 ? value * 1000 : value;
}

function isoFromMs(ms: number): string | undefined {
  if (!Number.isFinite(ms)) return undefined;
  const date = new Date(ms);
  return Number.isNaN(date.getTime()) ? undefined : date.toISOString();
}

function timeValue(value: unknown): string | undefined {
  if (typeof value === 'number' && Number.isFinite(value)) return isoFromMs(epochToMs(value));
  if (typeof value === 'string') {
    const trimmed = value.trim();
    if (trimmed === '') return undefined;
    if (/^\d+$/.test(trimmed)) return isoFromMs(epochToMs(Number(trimmed)));
    return isoFromMs(Date.parse(trimmed));
  }
  return undefined;
}

function firstOf<T>(body: unknown, paths: readonly string[], read: (value: unknown) => T | undefined): T | undefined {
  for (const path of paths) {
    const hit = read(readPath(body, path));
    if (hit !== undefined) return hit;
  }
  return undefined;
}

/** First non-blank text (trimmed) or finite number (as text) among the paths. */
export function readTextAt(body: unknown, paths: readonly string[]): string | undefined {
  return firstOf(body, paths, textValue);
}

/** First finite number, or numeric text, among the paths. */
export function readNumberAt(body: unknown, paths: readonly string[]): number | undefined {
  return firstOf(body, paths, numberValue);
}

/** First time among the paths as ISO-8601 UTC text; numbers are epoch seconds below 1e10, else milliseconds. */
export function readTimeAt(body: unknown, paths: readonly string[]): string | undefined {
  return firstOf(body, paths, timeValue);
}

const under = (prefixes: readonly string[], keys: readonly string[]): string[] =>
  prefixes.flatMap((prefix) => keys.map((key) => prefix + key));

export const ERROR_MESSAGE_PATHS: readonly string[] = [
  'error.message', 'error_msg', 'errorMessage', 'message', 'msg', 'detail',
  'data.error.message', 'data.error_msg', 'data.errorMessage', 'data.message', 'data.msg', 'data.detail',
  'data.result.error.message', 'data.result.message', 'data.result.msg',
  'result.error.message', 'result.message', 'result.msg',
  'errors.0.message', 'errors.0.msg', 'data.errors.0.message', 'data.errors.0.msg',
];

export const ERROR_CODE_PATHS: readonly string[] = [
  'error.code', 'error.error_code', 'error_code', 'code',
  'data.error.code', 'data.error.error_code', 'data.error_code', 'data.code',
  'data.result.error.code', 'data.result.error.error_code', 'data.result.error_code', 'data.result.code',
  'result.error.code', 'result.error_code', 'result.code',
  'errors.0.code', 'errors.0.error_code', 'data.errors.0.code', 'data.errors.0.error_code',
];

export const ERROR_TYPE_PATHS: readonly string[] = ERROR_CODE_PATHS.map((path) => {
  const keys = path.split('.');
  const last = keys[keys.length - 1];
  keys[keys.length - 1] = last === 'error_code' ? 'error_type' : 'type';
  return keys.join('.');
});

export const ERROR_REQUEST_ID_PATHS: readonly string[] = under(
  ['', 'data.', 'data.result.', 'result.', 'errors.0.', 'data.errors.0.'],
  ['request_id', 'requestId', 'trace_id', 'traceId'],
);

export const REQUEST_ID_HEADERS: readonly string[] = [
  'x-request-id', 'x-requestid', 'request-id', 'requestid', 'x-trace-id', 'trace-id', 'traceid',
  'x-correlation-id', 'correlation-id', 'x-amzn-requestid', 'x-amz-request-id', 'cf-ray',
];

const URL_KEYS = ['url', 'image_url', 'imageUrl', 'file_url', 'fileUrl', 'download_url', 'downloadUrl'];

export const UPLOADED_FILE_URL_PATHS: readonly string[] = [
  ...under(['', 'data.', 'data.0.'], URL_KEYS),
  'image.url', 'image.image_url', 'image.imageUrl', 'file.url', 'file.file_url', 'file.download_url',
  ...under(['result.'], URL_KEYS),
  'data.image.url', 'data.image.image_url', 'data.file.url', 'data.file.download_url',
  ...under(['data.result.', 'output.', 'data.output.'], URL_KEYS),
  'asset.url', 'asset.download_url', 'asset.downloadUrl', 'data.asset.url', 'data.asset.download_url',
  'data.asset.downloadUrl',
  ...under(['files.0.', 'data.files.0.', 'attachments.0.', 'data.attachments.0.', 'outputs.0.', 'data.outputs.0.'], URL_KEYS),
];

const NESTED_UPLOAD_PREFIXES = [
  'result.', 'file.', 'asset.', 'data.asset.', 'files.0.', 'data.files.0.', 'attachments.0.', 'data.attachments.0.',
];

export const UPLOAD_EXPIRY_TIME_PATHS: readonly string[] = [
  ...under(['', 'data.'], ['expires_at', 'expiresAt', 'expire_at', 'expireAt', 'expiration']),
  ...under(['data.0.', ...NESTED_UPLOAD_PREFIXES], ['expires_at', 'expiresAt']),
];

export const UPLOAD_EXPIRY_LIFETIME_PATHS: readonly string[] = [
  'expires_in', 'expiresIn', 'expire_in', 'expireIn', 'ttl', 'ttl_seconds', 'ttlSeconds',
  ...under(['data.'], ['expires_in', 'expiresIn', 'ttl', 'ttl_seconds', 'ttlSeconds']),
  ...under(['data.0.'], ['expires_in', 'expiresIn']),
  ...under(NESTED_UPLOAD_PREFIXES, ['expires_in', 'expiresIn', 'ttl', 'ttl_seconds', 'ttlSeconds']),
];

export const UPLOAD_CREATED_AT_PATHS: readonly string[] = [
  'created_at', 'createdAt', 'data.created_at', 'data.createdAt', 'data.0.created_at', 'result.created_at',
];

/** 72 hours: how long an upload lives when the answer only says when it was created. */
export const DEFAULT_UPLOAD_TTL_SECONDS = 4320 * 60;

// ---------------------------------------------------------------------------------------------------------
// Provider error objects

export interface ProviderErrorOptions {
  fallback: string;
  statusCode: number;
  requestId?: string | null;
}

export interface ExtractedProviderError {
  statusCode: number;
  message: string;
  providerErrorCode?: string;
  providerErrorType?: string;
  providerRequestId?: string;
}

export function extractProviderError(body: unknown, options: ProviderErrorOptions): ExtractedProviderError {
  const headerRequestId = typeof options.requestId === 'string' && options.requestId.trim() !== '' ? options.requestId.trim() : undefined;
  const extracted: ExtractedProviderError = {
    statusCode: options.statusCode,
    message: readTextAt(body, ERROR_MESSAGE_PATHS) ?? options.fallback,
  };
  const code = readTextAt(body, ERROR_CODE_PATHS);
  const type = readTextAt(body, ERROR_TYPE_PATHS);
  const requestId = headerRequestId ?? readTextAt(body, ERROR_REQUEST_ID_PATHS);
  if (code !== undefined) extracted.providerErrorCode = code;
  if (type !== undefined) extracted.providerErrorType = type;
  if (requestId !== undefined) extracted.providerRequestId = requestId;
  return extracted;
}

/** A non-2xx answer of a provider. */
export class ProviderHttpError extends Error {
  readonly statusCode: number;
  readonly providerErrorCode: string | undefined;
  readonly providerErrorType: string | undefined;
  readonly providerRequestId: string | undefined;

  constructor(message: string, fields: Omit<ExtractedProviderError, 'message'>) {
    super(message);
    this.name = 'ProviderHttpError';
    this.statusCode = fields.statusCode;
    this.providerErrorCode = fields.providerErrorCode;
    this.providerErrorType = fields.providerErrorType;
    this.providerRequestId = fields.providerRequestId;
  }
}

export function createProviderHttpError(body: unknown, options: ProviderErrorOptions): ProviderHttpError {
  const extracted = extractProviderError(body, options);
  let message = `${options.fallback}：HTTP ${options.statusCode}，${extracted.message}`;
  if (extracted.providerErrorCode !== undefined) message += `，错误码 ${extracted.providerErrorCode}`;
  if (extracted.providerErrorType !== undefined) message += `，类型 ${extracted.providerErrorType}`;
  if (extracted.providerRequestId !== undefined) message += `，请求 ID ${extracted.providerRequestId}`;
  return new ProviderHttpError(message, extracted);
}

/** The request id of an answer: the first non-blank value among the known headers (names compared case-insensitively). */
export function requestIdFromHeaders(headers: Record<string, unknown> | null | undefined): string | undefined {
  if (!headers || typeof headers !== 'object') return undefined;
  const byName = new Map<string, unknown>();
  for (const [name, value] of Object.entries(headers)) byName.set(name.toLowerCase(), value);
  for (const name of REQUEST_ID_HEADERS) {
    let value = byName.get(name);
    if (Array.isArray(value)) value = value[0];
    if (typeof value === 'string' && value.trim() !== '') return value.trim();
  }
  return undefined;
}

// ---------------------------------------------------------------------------------------------------------
// Upload answers

export function extractUploadedFileUrl(body: unknown): string | undefined {
  for (const path of UPLOADED_FILE_URL_PATHS) {
    const value = readPath(body, path);
    if (typeof value === 'string' && /^https?:\/\//i.test(value)) return value;
  }
  return undefined;
}

export interface UploadExpiryOptions {
  nowMs?: number;
  defaultTtlSeconds?: number;
}

export function extractUploadExpiry(body: unknown, options: UploadExpiryOptions = {}): string | undefined {
  const absolute = readTimeAt(body, UPLOAD_EXPIRY_TIME_PATHS);
  if (absolute !== undefined) return absolute;
  const nowMs = options.nowMs ?? Date.now();
  const lifetime = readNumberAt(body, UPLOAD_EXPIRY_LIFETIME_PATHS);
  if (lifetime !== undefined) return isoFromMs(nowMs + lifetime * 1000);
  const created = readNumberAt(body, UPLOAD_CREATED_AT_PATHS);
  if (created !== undefined) {
    const ttl = options.defaultTtlSeconds ?? DEFAULT_UPLOAD_TTL_SECONDS;
    return isoFromMs(epochToMs(created) + ttl * 1000);
  }
  return undefined;
}

// ---------------------------------------------------------------------------------------------------------
// Failure codes and classification

export type ProviderFailureCode =
  | 'provider_key_missing'
  | 'provider_capability_missing'
  | 'provider_model_missing'
  | 'provider_unavailable'
  | 'provider_rate_limited'
  | 'provider_auth_failed'
  | 'provider_timeout'
  | 'provider_network_failed'
  | 'provider_dns_failed'
  | 'provider_tls_failed'
  | 'provider_server_error'
  | 'provider_unknown_error';

export const PROVIDER_FAILURES: Readonly<Record<ProviderFailureCode, { retryable: boolean; summary: string }>> = {
  provider_key_missing: { retryable: false, summary: 'Provider API Key 未就绪' },
  provider_capability_missing: { retryable: false, summary: 'Provider 能力不支持' },
  provider_model_missing: { retryable: false, summary: 'Provider 模型未配置' },
  provider_unavailable: { retryable: true, summary: 'Provider 或模型不可用' },
  provider_rate_limited: { retryable: true, summary: 'Provider 触发限流或额度不足' },
  provider_auth_failed: { retryable: false, summary: 'Provider 鉴权失败' },
  provider_timeout: { retryable: true, summary: 'Provider 请求超时' },
  provider_network_failed: { retryable: true, summary: 'Provider 网络连接失败' },
  provider_dns_failed: { retryable: true, summary: 'Provider 域名解析失败' },
  provider_tls_failed: { retryable: true, summary: 'Provider TLS/证书连接失败' },
  provider_server_error: { retryable: true, summary: 'Provider 服务异常' },
  provider_unknown_error: { retryable: true, summary: 'Provider 调用失败' },
};

export function isProviderFailureCode(value: unknown): value is ProviderFailureCode {
  return typeof value === 'string' && Object.prototype.hasOwnProperty.call(PROVIDER_FAILURES, value);
}

const TRANSPORT_RULES: ReadonlyArray<[RegExp, ProviderFailureCode]> = [
  [/provider_key_missing|请先保存|keyring|credential|凭据|API Key|api key|key not found|No matching entry|No entry/i, 'provider_key_missing'],
  [/provider_timeout|timed out|timeout|超时/i, 'provider_timeout'],
  [/provider_dns_failed|dns|resolve|解析|Name or service not known|No such host|nodename nor servname/i, 'provider_dns_failed'],
  [/provider_tls_failed|tls|ssl|certificate|证书|handshake/i, 'provider_tls_failed'],
  [/provider_network_failed|network|connection|connect|连接|refused|reset|unreachable|offline/i, 'provider_network_failed'],
  [/401|403|unauthorized|forbidden|鉴权|认证/i, 'provider_auth_failed'],
  [/429|rate|limit|限流|quota|余额/i, 'provider_rate_limited'],
];

/** Classifies the error text of a failed relay command. */
export function classifyTransportError(message: string): ProviderFailureCode {
  for (const [pattern, code] of TRANSPORT_RULES) if (pattern.test(message)) return code;
  return 'provider_unknown_error';
}

/** Text form of anything thrown: an error's message, a string as is, otherwise its string or JSON form. */
export function errorText(error: unknown): string {
  if (error instanceof Error) return error.message;
  if (typeof error === 'string') return error;
  if (error === null || error === undefined) return '';
  if (typeof error === 'object') {
    const message = (error as { message?: unknown }).message;
    if (typeof message === 'string') return message;
    try {
      return JSON.stringify(error) ?? '';
    } catch {
      // Circular or otherwise unserialisable: its tag is all that is left to say.
      return Object.prototype.toString.call(error);
    }
  }
  if (typeof error === 'number' || typeof error === 'boolean' || typeof error === 'bigint') return String(error);
  if (typeof error === 'symbol') return error.toString();
  if (typeof error === 'function') return `[function ${error.name || 'anonymous'}]`;
  return '';
}

export const PROVIDER_TRANSPORT_FALLBACK = 'Provider 调用失败。';

/** A relay command (request, upload) that failed before any provider answer arrived. */
export class ProviderTransportError extends Error {
  readonly providerTransportCommand: string;
  readonly providerErrorCode: ProviderFailureCode;
  readonly retryable: boolean;

  constructor(command: string, cause: unknown) {
    const text = errorText(cause);
    super(text === '' ? PROVIDER_TRANSPORT_FALLBACK : text);
    this.name = 'ProviderTransportError';
    this.providerTransportCommand = command;
    this.providerErrorCode = classifyTransportError(this.message);
    this.retryable = this.providerErrorCode !== 'provider_key_missing' && this.providerErrorCode !== 'provider_auth_failed';
  }
}

export interface ProviderFields {
  providerErrorCode?: string;
  providerErrorType?: string;
  providerRequestId?: string;
}

export interface ClassifiedProviderFailure extends ProviderFields {
  code: ProviderFailureCode;
  retryable: boolean;
  statusCode?: number;
  summary: string;
}

function providerFieldsOf(error: unknown): ProviderFields {
  const fields: ProviderFields = {};
  if (error === null || typeof error !== 'object') return fields;
  const source = error as Record<string, unknown>;
  for (const key of ['providerErrorCode', 'providerErrorType', 'providerRequestId'] as const) {
    const value = textValue(source[key]);
    if (value !== undefined) fields[key] = value;
  }
  return fields;
}

const FAILURE_RULES: ReadonlyArray<[RegExp, ProviderFailureCode, string | null]> = [
  [/timeout|timed out|超时/i, 'provider_timeout', 'Provider 请求超时'],
  [/dns|resolve|解析|Name or service not known|No such host|nodename nor servname/i, 'provider_dns_failed', 'Provider 域名解析失败'],
  [/tls|ssl|certificate|证书|handshake/i, 'provider_tls_failed', 'Provider TLS/证书连接失败'],
  [/network|fetch|connection|connect|连接|refused|reset|unreachable|offline/i, 'provider_network_failed', 'Provider 网络连接失败'],
  [/key|unauthorized|forbidden|鉴权|认证/i, 'provider_auth_failed', null],
  [/rate|limit|限流|quota|余额/i, 'provider_rate_limited', null],
  [/model|not found|unavailable|不存在|不可用/i, 'provider_unavailable', null],
];

/** Classifies any error met while calling a provider. */
export function classifyProviderFailure(error: unknown, statusCode?: number): ClassifiedProviderFailure {
  const message = errorText(error);
  const fields = providerFieldsOf(error);
  const result = (code: ProviderFailureCode, summary: string): ClassifiedProviderFailure => {
    const classified: ClassifiedProviderFailure = { code, retryable: PROVIDER_FAILURES[code].retryable, summary, ...fields };
    if (statusCode !== undefined) classified.statusCode = statusCode;
    return classified;
  };
  const own = error !== null && typeof error === 'object' ? (error as { providerErrorCode?: unknown }).providerErrorCode : undefined;
  if (isProviderFailureCode(own)) return result(own, message || PROVIDER_FAILURES[own].summary);
  if (statusCode === 401 || statusCode === 403) return result('provider_auth_failed', message || 'Provider 鉴权失败');
  if (statusCode === 429) return result('provider_rate_limited', message || 'Provider 触发限流');
  if (statusCode !== undefined && statusCode >= 500) return result('provider_server_error', message || 'Provider 服务异常');
  for (const [pattern, code, summary] of FAILURE_RULES) {
    if (pattern.test(message)) return result(code, message || summary || '');
  }
  return result('provider_unknown_error', message || 'Provider 调用失败');
}

// ---------------------------------------------------------------------------------------------------------
// Application-wide normalisation

export type StorageFailureCode =
  | 'sqlite_locked'
  | 'sqlite_permission'
  | 'sqlite_disk_full'
  | 'sqlite_io_error'
  | 'sqlite_corrupt'
  | 'file_permission_denied'
  | 'file_not_found'
  | 'file_invalid_path'
  | 'file_disk_full'
  | 'file_io_error'
  | 'storage_failed';

export type AppErrorCode = ProviderFailureCode | StorageFailureCode | 'validation_failed' | 'network_failed' | 'unknown_error';

export type AppErrorCategory = 'provider' | 'storage' | 'validation' | 'network';

export interface NormalizedAppError extends ProviderFields {
  code: AppErrorCode;
  userMessage: string;
  detail: string;
  retryable: boolean;
  recoverable: boolean;
  statusCode?: number;
}

export interface NormalizeAppErrorOptions {
  /** An AppErrorCategory picks the classification; any other text (a log category) leaves it to the message. */
  category?: string;
  statusCode?: number;
  fallbackMessage?: string;
}

export const DEFAULT_ERROR_MESSAGE = '操作失败。';
export const STORAGE_USER_MESSAGE = '本地文件处理失败，请检查文件是否存在或工作区是否可写。';
export const VALIDATION_USER_MESSAGE = '输入参数不完整，请检查后重试。';
export const NETWORK_USER_MESSAGE = '网络请求失败，请稍后重试。';
export const UNKNOWN_USER_MESSAGE = '操作失败，请查看系统日志。';
export const PROVIDER_USER_MESSAGE = 'Provider 调用失败。';

const SQLITE_CODES: readonly StorageFailureCode[] = ['sqlite_locked', 'sqlite_permission', 'sqlite_disk_full', 'sqlite_io_error', 'sqlite_corrupt'];

const FILE_RULES: ReadonlyArray<[RegExp, StorageFailureCode]> = [
  [/file_permission_denied|permission denied|denied|无权限|权限/i, 'file_permission_denied'],
  [/file_not_found|not found|不存在/i, 'file_not_found'],
  [/file_invalid_path|invalid path|invalid input|路径非法/i, 'file_invalid_path'],
  [/file_disk_full|disk full|no space|空间不足|磁盘/i, 'file_disk_full'],
  [/file_io_error|io error|占用|锁定/i, 'file_io_error'],
];

export function classifyStorageError(message: string): StorageFailureCode {
  const lower = message.toLowerCase();
  for (const code of SQLITE_CODES) if (lower.includes(code)) return code;
  for (const [pattern, code] of FILE_RULES) if (pattern.test(message)) return code;
  return 'storage_failed';
}

const NOT_RETRYABLE_STORAGE: ReadonlySet<AppErrorCode> = new Set(['file_disk_full', 'sqlite_disk_full', 'sqlite_corrupt']);

function nonEmpty(text: string | undefined): string | undefined {
  return typeof text === 'string' && text !== '' ? text : undefined;
}

/** Turns any failure into the application's error shape. Never throws. */
export function normalizeAppError(error: unknown, options: NormalizeAppErrorOptions = {}): NormalizedAppError {
  const fallback = nonEmpty(options.fallbackMessage);
  const message = nonEmpty(errorText(error)) ?? fallback ?? DEFAULT_ERROR_MESSAGE;

  let statusCode: number | undefined = options.statusCode;
  if (statusCode === undefined && error !== null && typeof error === 'object') {
    const own = (error as { statusCode?: unknown }).statusCode;
    if (typeof own === 'number' && Number.isFinite(own)) statusCode = own;
  }
  if (statusCode === undefined) {
    const found = /\b(4\d\d|5\d\d)\b/.exec(message);
    if (found) statusCode = Number(found[1]);
  }
  const fields = providerFieldsOf(error);
  const base = (code: AppErrorCode, userMessage: string, retryable: boolean, recoverable: boolean): NormalizedAppError => {
    const normalized: NormalizedAppError = { code, userMessage, detail: message, retryable, recoverable, ...fields };
    if (statusCode !== undefined) normalized.statusCode = statusCode;
    return normalized;
  };

  if (options.category === 'provider') {
    const classified = classifyProviderFailure(error, statusCode);
    statusCode = classified.statusCode;
    return base(classified.code, nonEmpty(classified.summary) ?? fallback ?? PROVIDER_USER_MESSAGE, classified.retryable, classified.retryable);
  }
  if (options.category === 'storage' || /file|path|保存|写入|读取|download|upload|sqlite/i.test(message)) {
    const code = classifyStorageError(message);
    return base(code, fallback ?? STORAGE_USER_MESSAGE, !NOT_RETRYABLE_STORAGE.has(code), true);
  }
  if (options.category === 'validation') {
    return base('validation_failed', fallback ?? nonEmpty(message) ?? VALIDATION_USER_MESSAGE, false, true);
  }
  if (options.category === 'network' || /network|fetch|timeout|timed out|连接|超时/i.test(message)) {
    const code: AppErrorCode = /timeout|timed out|超时/i.test(message) ? 'provider_timeout' : 'network_failed';
    return base(code, fallback ?? NETWORK_USER_MESSAGE, true, true);
  }
  return base('unknown_error', fallback ?? nonEmpty(message) ?? UNKNOWN_USER_MESSAGE, true, true);
}
