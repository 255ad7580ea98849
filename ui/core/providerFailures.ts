// Classification of provider failures: the failure codes with their retry rule and summary, the transport
// error of a relayed call and the reading of any thrown value as text. Nothing here throws.
import { textValue } from './providerAnswers';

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
  [
    /provider_key_missing|请先保存|keyring|credential|凭据|API Key|api key|key not found|No matching entry|No entry/i,
    'provider_key_missing',
  ],
  [/provider_timeout|timed out|timeout|超时/i, 'provider_timeout'],
  [
    /provider_dns_failed|dns|resolve|解析|Name or service not known|No such host|nodename nor servname/i,
    'provider_dns_failed',
  ],
  [/provider_tls_failed|tls|ssl|certificate|证书|handshake/i, 'provider_tls_failed'],
  [
    /provider_network_failed|network|connection|connect|连接|refused|reset|unreachable|offline/i,
    'provider_network_failed',
  ],
  [/401|403|unauthorized|forbidden|鉴权|认证/i, 'provider_auth_failed'],
  [/429|rate|limit|限流|quota|余额/i, 'provider_rate_limited'],
];

// ---------------------------------------------------------------------------------------------------------
// What the user reads for a transport failure

export type ProviderTransportCode = Extract<
  ProviderFailureCode,
  | 'provider_timeout'
  | 'provider_dns_failed'
  | 'provider_tls_failed'
  | 'provider_network_failed'
  | 'provider_key_missing'
>;

/** The sentence shown for each transport failure the host reports: what went wrong and what to do next. */
export const TRANSPORT_FAILURE_SENTENCES: Readonly<Record<ProviderTransportCode, string>> = {
  provider_timeout: '服务响应超时：请检查网络或代理是否通畅，稍后重试；持续超时可切换到备用 Provider。',
  provider_dns_failed: '无法解析服务地址：请检查 Base URL 是否拼写正确，以及网络或代理设置。',
  provider_tls_failed:
    '安全连接（TLS/证书）失败：请检查 Base URL 是否应为 https、系统时间是否准确，以及代理是否替换了证书。',
  provider_network_failed: '无法连接到服务：请检查网络和代理设置，以及 Base URL 的地址和端口是否正确。',
  provider_key_missing: '尚未保存 API Key：请在“系统设置 → 模型与 API”中保存该 Provider 的 Key 后重试。',
};

export function isProviderTransportCode(value: unknown): value is ProviderTransportCode {
  return typeof value === 'string' && Object.prototype.hasOwnProperty.call(TRANSPORT_FAILURE_SENTENCES, value);
}

/** The transport code a host error text starts with ("provider_dns_failed: Couldn't resolve …"), if any. */
export function leadingTransportCode(text: string): ProviderTransportCode | undefined {
  const found = /^\s*(provider_[a-z_]+)\b/.exec(text);
  return found && isProviderTransportCode(found[1]) ? found[1] : undefined;
}

/** The text to show for a failure text: the sentence for a leading transport code, otherwise the text as is. */
export function providerFailureText(text: string): string {
  const code = leadingTransportCode(text);
  return code ? TRANSPORT_FAILURE_SENTENCES[code] : text;
}

/** The raw text behind a failure: what the host said for a transport error, otherwise the error's own text. */
export function rawErrorText(error: unknown): string {
  if (error instanceof ProviderTransportError) return error.rawText;
  return errorText(error);
}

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

/**
 * A relay command (request, upload) that failed before any provider answer arrived. Its message is the sentence
 * for a transport failure the host named by code; the host's own words stay in `rawText` for the log.
 */
export class ProviderTransportError extends Error {
  readonly providerTransportCommand: string;
  readonly providerErrorCode: ProviderFailureCode;
  readonly retryable: boolean;
  readonly rawText: string;

  constructor(command: string, cause: unknown) {
    const text = errorText(cause);
    const raw = text === '' ? PROVIDER_TRANSPORT_FALLBACK : text;
    super(providerFailureText(raw));
    this.name = 'ProviderTransportError';
    this.rawText = raw;
    this.providerTransportCommand = command;
    this.providerErrorCode = classifyTransportError(raw);
    this.retryable =
      this.providerErrorCode !== 'provider_key_missing' && this.providerErrorCode !== 'provider_auth_failed';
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

/** The provider's error code, type and request id a thrown value carries. */
export function providerFieldsOf(error: unknown): ProviderFields {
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
  [
    /dns|resolve|解析|Name or service not known|No such host|nodename nor servname/i,
    'provider_dns_failed',
    'Provider 域名解析失败',
  ],
  [/tls|ssl|certificate|证书|handshake/i, 'provider_tls_failed', 'Provider TLS/证书连接失败'],
  [
    /network|fetch|connection|connect|连接|refused|reset|unreachable|offline/i,
    'provider_network_failed',
    'Provider 网络连接失败',
  ],
  [/key|unauthorized|forbidden|鉴权|认证/i, 'provider_auth_failed', null],
  [/rate|limit|限流|quota|余额/i, 'provider_rate_limited', null],
  [/model|not found|unavailable|不存在|不可用/i, 'provider_unavailable', null],
];

/** Classifies any error met while calling a provider. */
export function classifyProviderFailure(error: unknown, statusCode?: number): ClassifiedProviderFailure {
  const raw = errorText(error);
  const message = providerFailureText(raw);
  const fields = providerFieldsOf(error);
  const result = (code: ProviderFailureCode, summary: string): ClassifiedProviderFailure => {
    const classified: ClassifiedProviderFailure = {
      code,
      retryable: PROVIDER_FAILURES[code].retryable,
      summary,
      ...fields,
    };
    if (statusCode !== undefined) classified.statusCode = statusCode;
    return classified;
  };
  const own =
    error !== null && typeof error === 'object'
      ? (error as { providerErrorCode?: unknown }).providerErrorCode
      : undefined;
  if (isProviderFailureCode(own)) return result(own, message || PROVIDER_FAILURES[own].summary);
  const leading = leadingTransportCode(raw);
  if (leading) return result(leading, message);
  if (statusCode === 401 || statusCode === 403) return result('provider_auth_failed', message || 'Provider 鉴权失败');
  if (statusCode === 429) return result('provider_rate_limited', message || 'Provider 触发限流');
  if (statusCode !== undefined && statusCode >= 500)
    return result('provider_server_error', message || 'Provider 服务异常');
  for (const [pattern, code, summary] of FAILURE_RULES) {
    if (pattern.test(message)) return result(code, message || summary || '');
  }
  return result('provider_unknown_error', message || 'Provider 调用失败');
}
