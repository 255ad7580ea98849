import { describe, expect, it } from 'vitest';
import {
  ERROR_REQUEST_ID_PATHS,
  ERROR_TYPE_PATHS,
  ProviderTransportError,
  UPLOADED_FILE_URL_PATHS,
  classifyProviderFailure,
  classifyTransportError,
  createProviderHttpError,
  extractProviderError,
  extractUploadExpiry,
  extractUploadedFileUrl,
  normalizeAppError,
  readPath,
  readTextAt,
  readTimeAt,
  requestIdFromHeaders,
} from './errors';

describe('dotted paths', () => {
  it.each([
    [{ errors: [{ message: 'first' }] }, 'errors.0.message', 'first'],
    [{ errors: { 0: 'object, not list' } }, 'errors.0', 'object, not list'],
    [{ a: 'text' }, 'a.b', undefined],
    [{ list: ['x'] }, 'list.first', undefined],
    [null, 'a', undefined],
  ])('reads %j at %s', (body, path, expected) => {
    expect(readPath(body, path)).toBe(expected);
  });

  it('text reader skips blanks, trims and turns finite numbers into text', () => {
    expect(readTextAt({ a: '   ', b: '  hi ' }, ['a', 'b'])).toBe('hi');
    expect(readTextAt({ a: Number.NaN, b: 1002 }, ['a', 'b'])).toBe('1002');
  });

  it.each([
    [1_700_000_000, '2023-11-14T22:13:20.000Z'],
    ['1700000000000', '2023-11-14T22:13:20.000Z'],
    ['2024-01-02T03:04:05Z', '2024-01-02T03:04:05.000Z'],
    ['not a date', undefined],
  ])('time reader reads %j', (value, expected) => {
    expect(readTimeAt({ t: value }, ['t'])).toBe(expected);
  });

  it('derives the type and request-id path lists', () => {
    expect(ERROR_TYPE_PATHS.slice(0, 4)).toEqual(['error.type', 'error.error_type', 'error_type', 'type']);
    expect(ERROR_TYPE_PATHS[ERROR_TYPE_PATHS.length - 1]).toBe('data.errors.0.error_type');
    expect(ERROR_REQUEST_ID_PATHS).toHaveLength(24);
    expect(ERROR_REQUEST_ID_PATHS.slice(4, 6)).toEqual(['data.request_id', 'data.requestId']);
    expect(UPLOADED_FILE_URL_PATHS).toHaveLength(107);
  });
});

describe('provider HTTP errors', () => {
  it('builds the full message of a 401 with code, type and request id', () => {
    const body = { error: { message: 'Incorrect API key', code: 'invalid_api_key', type: 'invalid_request_error' } };
    const requestId = requestIdFromHeaders({ 'X-Request-Id': 'abc' });
    const error = createProviderHttpError(body, { fallback: '模型读取失败', statusCode: 401, requestId });
    expect(error.message).toBe(
      '模型读取失败：HTTP 401，Incorrect API key，错误码 invalid_api_key，类型 invalid_request_error，请求 ID abc',
    );
    expect(error).toMatchObject({
      statusCode: 401,
      providerErrorCode: 'invalid_api_key',
      providerErrorType: 'invalid_request_error',
      providerRequestId: 'abc',
    });
    expect(classifyProviderFailure(error)).toMatchObject({ code: 'provider_auth_failed', retryable: false });
    expect(normalizeAppError(error, { category: 'provider' })).toMatchObject({
      code: 'provider_auth_failed',
      retryable: false,
      recoverable: false,
      statusCode: 401,
      providerRequestId: 'abc',
    });
  });

  it('reads a numeric body code as text and the body request id when no header has one', () => {
    expect(
      extractProviderError({ code: 1002, msg: 'bad', data: { trace_id: 't-9' } }, { fallback: 'f', statusCode: 400 }),
    ).toEqual({
      statusCode: 400,
      message: 'bad',
      providerErrorCode: '1002',
      providerRequestId: 't-9',
    });
  });

  it('repeats the fallback for a 404 with an empty body and classifies it by its words', () => {
    const plain = createProviderHttpError({}, { fallback: '图片任务创建失败', statusCode: 404 });
    expect(plain.message).toBe('图片任务创建失败：HTTP 404，图片任务创建失败');
    expect(classifyProviderFailure(plain, 404)).toMatchObject({
      code: 'provider_unknown_error',
      retryable: true,
      statusCode: 404,
    });
    const model = createProviderHttpError('', { fallback: '模型不存在', statusCode: 404 });
    expect(classifyProviderFailure(model, 404)).toMatchObject({ code: 'provider_unavailable', retryable: true });
  });

  it('takes the first known request-id header in list order', () => {
    expect(requestIdFromHeaders({ 'cf-ray': 'ray', 'trace-id': ' t1 ', 'x-request-id': '  ' })).toBe('t1');
    expect(requestIdFromHeaders({ other: 'x' })).toBeUndefined();
  });
});

describe('transport errors', () => {
  it.each([
    ['provider_timeout: Operation timed out after 30000 milliseconds', 'provider_timeout', true],
    ['provider_key_missing: 请先保存 API Key', 'provider_key_missing', false],
    ['provider_response_read_failed: Failure when receiving data from the peer', 'provider_unknown_error', true],
    ['provider_network_failed: Could not resolve host: api.example.com', 'provider_dns_failed', true],
    ['HTTP 403 Forbidden', 'provider_auth_failed', false],
  ])('%s → %s', (text, code, retryable) => {
    const error = new ProviderTransportError('provider_request', text);
    expect(error.providerErrorCode).toBe(code);
    expect(error.retryable).toBe(retryable);
    expect(classifyProviderFailure(error)).toMatchObject({ code, retryable });
  });

  it('uses the default text when the host said nothing', () => {
    expect(new ProviderTransportError('provider_request', '').message).toBe('Provider 调用失败。');
    expect(classifyTransportError('quota exceeded')).toBe('provider_rate_limited');
  });
});

describe('failure classification', () => {
  it.each([
    [new Error(''), 429, 'provider_rate_limited', 'Provider 触发限流'],
    [new Error(''), 503, 'provider_server_error', 'Provider 服务异常'],
    [new Error(''), undefined, 'provider_unknown_error', 'Provider 调用失败'],
    [
      Object.assign(new Error(''), { providerErrorCode: 'provider_model_missing' }),
      undefined,
      'provider_model_missing',
      'Provider 模型未配置',
    ],
    [new Error('fetch failed'), undefined, 'provider_network_failed', 'fetch failed'],
    [new Error('余额不足'), undefined, 'provider_rate_limited', '余额不足'],
  ])('%s with status %s → %s', (error, status, code, summary) => {
    expect(classifyProviderFailure(error, status)).toMatchObject({ code, summary });
  });
});

describe('normalizeAppError', () => {
  it.each([
    ['sqlite_locked: 保存运行时记录失败：database is locked', 'sqlite_locked', true],
    ['sqlite_disk_full: 保存运行时记录失败：disk full', 'sqlite_disk_full', false],
    ['sqlite_corrupt: 读取失败', 'sqlite_corrupt', false],
    ['file_not_found: 检查本地文件失败：path does not exist', 'file_not_found', true],
    ['写入失败：磁盘空间不足', 'file_disk_full', false],
    ['something odd', 'storage_failed', true],
  ])('storage: %s → %s (retryable %s)', (message, code, retryable) => {
    expect(
      normalizeAppError(new Error(message), { category: 'storage', fallbackMessage: '本地记录写入失败' }),
    ).toMatchObject({
      code,
      retryable,
      recoverable: true,
      userMessage: '本地记录写入失败',
      detail: message,
    });
  });

  it('finds a status in the text when none is given', () => {
    expect(normalizeAppError('upstream answered HTTP 502 Bad Gateway').statusCode).toBe(502);
    expect(normalizeAppError('code 1502 is not a status').statusCode).toBeUndefined();
  });

  it.each([
    [new Error('request timed out'), {}, 'provider_timeout', '网络请求失败，请稍后重试。'],
    [new Error('socket closed'), { category: 'network' }, 'network_failed', '网络请求失败，请稍后重试。'],
    [new Error(''), { category: 'validation' }, 'validation_failed', '操作失败。'],
    ['weird', {}, 'unknown_error', 'weird'],
    [undefined, {}, 'unknown_error', '操作失败。'],
    [new Error('upload failed'), {}, 'storage_failed', '本地文件处理失败，请检查文件是否存在或工作区是否可写。'],
  ])('%s %j → %s', (error, options, code, userMessage) => {
    expect(normalizeAppError(error, options)).toMatchObject({ code, userMessage });
  });
});

describe('upload answers', () => {
  const nowMs = Date.parse('2025-01-01T00:00:00.000Z');

  it('reads a data file_url with a relative lifetime', () => {
    const body = { data: { file_url: 'https://files.example.com/a.png', expires_in: 3600 } };
    expect(extractUploadedFileUrl(body)).toBe('https://files.example.com/a.png');
    expect(extractUploadExpiry(body, { nowMs })).toBe('2025-01-01T01:00:00.000Z');
  });

  it('adds 72 hours to a creation time in seconds', () => {
    const body = { data: { url: 'HTTPS://cdn.example.com/b.png', created_at: 1_735_689_600 } };
    expect(extractUploadedFileUrl(body)).toBe('HTTPS://cdn.example.com/b.png');
    expect(extractUploadExpiry(body, { nowMs })).toBe('2025-01-04T00:00:00.000Z');
  });

  it('prefers an absolute expiry and ignores non-web addresses', () => {
    expect(extractUploadExpiry({ expires_at: '2025-02-01T00:00:00Z', expires_in: 10 }, { nowMs })).toBe(
      '2025-02-01T00:00:00.000Z',
    );
    expect(extractUploadedFileUrl({ url: 'file:///tmp/x.png', files: [{ url: 'http://h/x' }] })).toBe('http://h/x');
    expect(extractUploadExpiry({}, { nowMs })).toBeUndefined();
  });
});
