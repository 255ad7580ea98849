// The application-wide error funnel: any thrown value read as a provider, storage, validation or network
// failure with a user message. Also the entry point for the provider answer readers and failure codes.
import {
  classifyProviderFailure,
  errorText,
  leadingTransportCode,
  providerFieldsOf,
  rawErrorText,
  type ProviderFailureCode,
  type ProviderFields,
} from './providerFailures';

export * from './providerAnswers';
export * from './providerFailures';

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

export type AppErrorCode =
  ProviderFailureCode | StorageFailureCode | 'validation_failed' | 'network_failed' | 'unknown_error';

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

const SQLITE_CODES: readonly StorageFailureCode[] = [
  'sqlite_locked',
  'sqlite_permission',
  'sqlite_disk_full',
  'sqlite_io_error',
  'sqlite_corrupt',
];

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

const NOT_RETRYABLE_STORAGE: ReadonlySet<AppErrorCode> = new Set([
  'file_disk_full',
  'sqlite_disk_full',
  'sqlite_corrupt',
]);

function nonEmpty(text: string | undefined): string | undefined {
  return typeof text === 'string' && text !== '' ? text : undefined;
}

/** Turns any failure into the application's error shape. Never throws. */
export function normalizeAppError(error: unknown, options: NormalizeAppErrorOptions = {}): NormalizedAppError {
  const fallback = nonEmpty(options.fallbackMessage);
  const message = nonEmpty(errorText(error)) ?? fallback ?? DEFAULT_ERROR_MESSAGE;
  // The detail keeps the host's own words; the user message is the sentence that says what to do.
  const detail = nonEmpty(rawErrorText(error)) ?? message;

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
  const base = (
    code: AppErrorCode,
    userMessage: string,
    retryable: boolean,
    recoverable: boolean,
  ): NormalizedAppError => {
    const normalized: NormalizedAppError = { code, userMessage, detail, retryable, recoverable, ...fields };
    if (statusCode !== undefined) normalized.statusCode = statusCode;
    return normalized;
  };

  // A transport failure the host named by code is a provider failure whatever category the caller guessed.
  if (options.category === 'provider' || leadingTransportCode(detail) !== undefined) {
    const classified = classifyProviderFailure(error, statusCode);
    statusCode = classified.statusCode;
    return base(
      classified.code,
      nonEmpty(classified.summary) ?? fallback ?? PROVIDER_USER_MESSAGE,
      classified.retryable,
      classified.retryable,
    );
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
