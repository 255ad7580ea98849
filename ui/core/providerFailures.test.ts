import { describe, expect, it } from 'vitest';
import { normalizeAppError } from './errors';
import {
  classifyProviderFailure,
  ProviderTransportError,
  providerFailureText,
  TRANSPORT_FAILURE_SENTENCES,
} from './providerFailures';

const DNS_RAW =
  "provider_dns_failed: Couldn't resolve host name: Could not resolve host: merx-no-such-host.invalid " +
  '(url: http://merx-no-such-host.invalid/v1/chat/completions)';

describe('transport failure sentences', () => {
  it.each([
    ['provider_timeout', 'provider_timeout: Timeout was reached (url: https://api.example/v1/models)', '超时'],
    ['provider_dns_failed', DNS_RAW, 'Base URL 是否拼写正确'],
    ['provider_tls_failed', 'provider_tls_failed: SSL peer certificate or SSH remote key was not OK', '证书'],
    ['provider_network_failed', "provider_network_failed: Couldn't connect to server", '网络和代理'],
    ['provider_key_missing', 'provider_key_missing: 请先保存 Provider API Key。keyring: No matching entry', '保存'],
  ] as const)('%s reads as a Chinese sentence with the next step', (code, raw, nextStep) => {
    const sentence = TRANSPORT_FAILURE_SENTENCES[code];
    expect(sentence).toMatch(/：请/);
    expect(sentence).toContain(nextStep);
    expect(providerFailureText(raw)).toBe(sentence);

    const error = new ProviderTransportError('provider_request', raw);
    expect(error.message).toBe(sentence);
    expect(error.rawText).toBe(raw);
    expect(error.providerErrorCode).toBe(code);
    expect(classifyProviderFailure(error)).toMatchObject({ code, summary: sentence });

    // The interface shows the sentence; the log entry's detail keeps the host's words.
    const normalized = normalizeAppError(error, { category: 'provider' });
    expect(normalized).toMatchObject({ code, userMessage: sentence, detail: raw });
    // A plain error carrying the host's text is read the same way, whatever category the caller guessed.
    expect(normalizeAppError(new Error(raw), { category: 'network' })).toMatchObject({
      code,
      userMessage: sentence,
      detail: raw,
    });
  });

  it.each([
    'provider_response_read_failed: Failure when receiving data from the peer',
    'provider_made_up_code: something new',
    'HTTP 403 Forbidden',
    '模型不存在',
    '',
  ])('keeps the raw text of %j', (raw) => {
    expect(providerFailureText(raw)).toBe(raw);
    if (raw !== '') expect(new ProviderTransportError('provider_request', raw).message).toBe(raw);
  });

  it('only reads a code at the start of the text', () => {
    const quoted = 'upstream said provider_dns_failed: x';
    expect(providerFailureText(quoted)).toBe(quoted);
  });
});
