// Lenient readers of provider answers: values at dotted JSON paths, the provider error objects and the
// upload answers' file address and expiry. Nothing here throws.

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

/** Non-blank text, trimmed, or a finite number as text; anything else reads as nothing. */
export function textValue(value: unknown): string | undefined {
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
  'error.message',
  'error_msg',
  'errorMessage',
  'message',
  'msg',
  'detail',
  'data.error.message',
  'data.error_msg',
  'data.errorMessage',
  'data.message',
  'data.msg',
  'data.detail',
  'data.result.error.message',
  'data.result.message',
  'data.result.msg',
  'result.error.message',
  'result.message',
  'result.msg',
  'errors.0.message',
  'errors.0.msg',
  'data.errors.0.message',
  'data.errors.0.msg',
];

export const ERROR_CODE_PATHS: readonly string[] = [
  'error.code',
  'error.error_code',
  'error_code',
  'code',
  'data.error.code',
  'data.error.error_code',
  'data.error_code',
  'data.code',
  'data.result.error.code',
  'data.result.error.error_code',
  'data.result.error_code',
  'data.result.code',
  'result.error.code',
  'result.error_code',
  'result.code',
  'errors.0.code',
  'errors.0.error_code',
  'data.errors.0.code',
  'data.errors.0.error_code',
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
  'x-request-id',
  'x-requestid',
  'request-id',
  'requestid',
  'x-trace-id',
  'trace-id',
  'traceid',
  'x-correlation-id',
  'correlation-id',
  'x-amzn-requestid',
  'x-amz-request-id',
  'cf-ray',
];

const URL_KEYS = ['url', 'image_url', 'imageUrl', 'file_url', 'fileUrl', 'download_url', 'downloadUrl'];

export const UPLOADED_FILE_URL_PATHS: readonly string[] = [
  ...under(['', 'data.', 'data.0.'], URL_KEYS),
  'image.url',
  'image.image_url',
  'image.imageUrl',
  'file.url',
  'file.file_url',
  'file.download_url',
  ...under(['result.'], URL_KEYS),
  'data.image.url',
  'data.image.image_url',
  'data.file.url',
  'data.file.download_url',
  ...under(['data.result.', 'output.', 'data.output.'], URL_KEYS),
  'asset.url',
  'asset.download_url',
  'asset.downloadUrl',
  'data.asset.url',
  'data.asset.download_url',
  'data.asset.downloadUrl',
  ...under(
    ['files.0.', 'data.files.0.', 'attachments.0.', 'data.attachments.0.', 'outputs.0.', 'data.outputs.0.'],
    URL_KEYS,
  ),
];

const NESTED_UPLOAD_PREFIXES = [
  'result.',
  'file.',
  'asset.',
  'data.asset.',
  'files.0.',
  'data.files.0.',
  'attachments.0.',
  'data.attachments.0.',
];

export const UPLOAD_EXPIRY_TIME_PATHS: readonly string[] = [
  ...under(['', 'data.'], ['expires_at', 'expiresAt', 'expire_at', 'expireAt', 'expiration']),
  ...under(['data.0.', ...NESTED_UPLOAD_PREFIXES], ['expires_at', 'expiresAt']),
];

export const UPLOAD_EXPIRY_LIFETIME_PATHS: readonly string[] = [
  'expires_in',
  'expiresIn',
  'expire_in',
  'expireIn',
  'ttl',
  'ttl_seconds',
  'ttlSeconds',
  ...under(['data.'], ['expires_in', 'expiresIn', 'ttl', 'ttl_seconds', 'ttlSeconds']),
  ...under(['data.0.'], ['expires_in', 'expiresIn']),
  ...under(NESTED_UPLOAD_PREFIXES, ['expires_in', 'expiresIn', 'ttl', 'ttl_seconds', 'ttlSeconds']),
];

export const UPLOAD_CREATED_AT_PATHS: readonly string[] = [
  'created_at',
  'createdAt',
  'data.created_at',
  'data.createdAt',
  'data.0.created_at',
  'result.created_at',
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
  const headerRequestId =
    typeof options.requestId === 'string' && options.requestId.trim() !== '' ? options.requestId.trim() : undefined;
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
