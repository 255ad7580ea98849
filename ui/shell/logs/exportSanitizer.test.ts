import { describe, expect, it } from 'vitest';
import type { LogEntry } from '../../core/logEntries';
import {
  EXPORT_ARRAY_LIMIT,
  looksLikeLocalPath,
  sanitizeExportMetadata,
  sanitizeLogEntryForExport,
} from './exportSanitizer';

const entry = (extra: Partial<LogEntry>): LogEntry => ({
  id: 'log_1',
  createdAt: '2025-01-01T00:00:00.000Z',
  level: 'error',
  category: 'provider',
  event: 'provider.request_failed',
  scope: '诊断测试',
  message: '',
  ...extra,
});

describe('looksLikeLocalPath', () => {
  it.each([
    ['file:///home/li/a.png', true],
    ['C:\\Users\\li\\a.png', true],
    ['d:/shop/a.png', true],
    ['\\\\nas\\team\\a.png', true],
    ['/Users/li/Desktop/a.png', true],
    ['/home/li/shop', true],
    ['/var/lib/merx/x', true],
    ['profile at C:\\x\\AppData\\Local\\merx', true],
    ['/opt/merx/a.png', false],
    ['https://example.com/a.png', false],
    ['商品主图', false],
  ])('%s → %s', (text, expected) => {
    expect(looksLikeLocalPath(text)).toBe(expected);
  });
});

describe('sanitizeExportMetadata', () => {
  it.each<[string, unknown, unknown]>([
    ['a home path keeps its last two segments', { file: '/home/li/shop/out/a.png' }, { file: '.../out/a.png' }],
    ['a file address keeps its scheme', { file: 'file:///Users/li/x/y/z.png' }, { file: 'file://.../y/z.png' }],
    [
      'a Windows path is shortened with forward slashes',
      { dir: 'C:\\Users\\li\\Pictures\\a.png' },
      { dir: '.../Pictures/a.png' },
    ],
    [
      'secrets inside other texts are masked',
      { note: 'sent sk-abcdefghijklmnop now' },
      { note: 'sent sk-[redacted] now' },
    ],
    [
      'addresses in texts stay readable',
      { endpoint: 'https://api.example.com/v1/images' },
      { endpoint: 'https://api.example.com/v1/images' },
    ],
    ['numbers and booleans are kept', { attempt: 2, ok: false }, { attempt: 2, ok: false }],
    ['non-finite numbers become text', { ratio: Number.NaN }, { ratio: 'NaN' }],
    [
      'functions and undefined are unsupported',
      { run: () => 1, gone: undefined },
      { run: '[unsupported]', gone: '[unsupported]' },
    ],
    [
      'sensitive key names are redacted in any letter case',
      {
        Password: 'x',
        accessToken: 'y',
        clientSecret: 'z',
        APIKEY: 'k',
        api_key: 'k',
        Authorization: 'a',
        cookie: 'c',
        credentialId: 'i',
        errorCode: 'E1',
        otp: '1',
        avatarDataUrl: 'd',
        dataUrl: 'e',
        model: 'gpt-image-1',
      },
      {
        Password: '[redacted]',
        accessToken: '[redacted]',
        clientSecret: '[redacted]',
        APIKEY: '[redacted]',
        api_key: '[redacted]',
        Authorization: '[redacted]',
        cookie: '[redacted]',
        credentialId: '[redacted]',
        errorCode: '[redacted]',
        otp: '[redacted]',
        avatarDataUrl: '[redacted]',
        dataUrl: '[redacted]',
        model: 'gpt-image-1',
      },
    ],
    ['a redacted key hides a whole object', { token: { value: 'abc' } }, { token: '[redacted]' }],
    ['dates become ISO text', { at: new Date('2025-02-03T04:05:06.007Z') }, { at: '2025-02-03T04:05:06.007Z' }],
  ])('%s', (_name, input, expected) => {
    expect(sanitizeExportMetadata(input)).toEqual(expected);
  });

  it('replaces values nested beyond depth 5 by "[truncated]"', () => {
    const deep = { a: { b: { c: { d: { e: { f: 'six' } } } } } };
    expect(sanitizeExportMetadata(deep)).toEqual({ a: { b: { c: { d: { e: { f: '[truncated]' } } } } } });
    const five = { a: { b: { c: { d: { e: 'five' } } } } };
    expect(sanitizeExportMetadata(five)).toEqual(five);
  });

  it('cuts arrays to 80 items', () => {
    const list = Array.from({ length: 200 }, (_, index) => index);
    const result = sanitizeExportMetadata({ list }) as { list: number[] };
    expect(result.list).toHaveLength(EXPORT_ARRAY_LIMIT);
    expect(result.list[79]).toBe(79);
  });

  it('survives circular, huge and hostile metadata', () => {
    const circular: Record<string, unknown> = { name: 'loop' };
    circular.self = circular;
    const hostile = Object.defineProperty({}, 'boom', {
      enumerable: true,
      get() {
        throw new Error('getter failed');
      },
    });
    const huge = { rows: Array.from({ length: 100_000 }, (_, index) => ({ index, text: 'x'.repeat(20) })) };
    expect(sanitizeExportMetadata(circular)).toEqual({ name: 'loop', self: '[circular]' });
    expect(() => JSON.stringify(sanitizeExportMetadata(hostile))).not.toThrow();
    expect((sanitizeExportMetadata(huge) as { rows: unknown[] }).rows).toHaveLength(EXPORT_ARRAY_LIMIT);
  });

  it('walks a shared (not circular) object twice', () => {
    const shared = { ratio: '1:1' };
    expect(sanitizeExportMetadata({ a: shared, b: shared })).toEqual({ a: shared, b: shared });
  });
});

describe('sanitizeLogEntryForExport', () => {
  it('masks and shortens message, detail and stack, cuts the stack to 1,600 characters, leaves the entry itself alone', () => {
    const original = entry({
      message: '保存失败 /home/li/shop/out/a.png',
      detail: 'Authorization: Bearer abc.def-123, retry',
      stack: `Error: x\n at /home/li/app/main.js\n${'y'.repeat(3000)}`,
      metadata: { apiKey: 'sk-abcdefghijklmnop', filePath: '/home/li/shop/out/a.png' },
    });
    const copy = structuredClone(original);
    const result = sanitizeLogEntryForExport(original);
    expect(result.message).toBe('保存失败 .../out/a.png');
    expect(result.detail).toBe('Authorization: Bearer [redacted], retry');
    expect(result.stack).toHaveLength(1600);
    expect(result.stack).not.toContain('/home/li');
    expect(result.metadata).toEqual({ apiKey: '[redacted]', filePath: '.../out/a.png' });
    expect(original).toEqual(copy);
  });
});
