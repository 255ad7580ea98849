import { describe, expect, it } from 'vitest';
import { localTime } from './localTime';

describe('localTime', () => {
  it('reads like the locale string of the time, and leaves what is not a time alone', () => {
    for (const iso of ['2026-12-16T00:05:09.123Z', '2026-01-01T23:59:59Z', '2000-02-29T12:00:00+08:00']) {
      expect(localTime(iso)).toBe(new Date(iso).toLocaleString('zh-CN', { hour12: false }));
    }
    expect(localTime('昨天')).toBe('昨天');
    expect(localTime(undefined)).toBe('');
  });
});
