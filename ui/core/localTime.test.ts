import { afterEach, describe, expect, it, vi } from 'vitest';

// The machine may run under C or en-US, and the web view's default locale follows it: the shown times must not.
const englishDefault = () => {
  const Native = Intl.DateTimeFormat;
  const made: unknown[] = [];
  const Patched = function (locales?: string | string[], options?: Intl.DateTimeFormatOptions) {
    made.push(locales);
    return new Native(locales ?? 'en-US', options);
  } as unknown as typeof Intl.DateTimeFormat;
  Object.assign(Patched, Native);
  vi.spyOn(Intl, 'DateTimeFormat').mockImplementation(Patched);
  vi.spyOn(Date.prototype, 'toLocaleString').mockImplementation(function (this: Date) {
    return new Native('en-US', { dateStyle: 'short', timeStyle: 'medium' }).format(this);
  });
  return made;
};

afterEach(() => {
  vi.restoreAllMocks();
  vi.resetModules();
});

describe('local time under a non-Chinese default locale', () => {
  it.each([
    ['2026-12-16T19:38:49', '2026/12/16 19:38:49', '2026/12/16'],
    ['2026-01-02T03:04:05', '2026/01/02 03:04:05', '2026/01/02'],
    ['2000-02-29T00:00:00', '2000/02/29 00:00:00', '2000/02/29'],
  ])('%s → %s', async (local, dateTime, date) => {
    englishDefault();
    expect(new Date(local).toLocaleString()).toMatch(/[AP]M/);
    const { localDate, localTime } = await import('./localTime');
    const at = new Date(local);
    for (const value of [local, at, at.getTime()]) {
      expect(localTime(value)).toBe(dateTime);
      expect(localDate(value)).toBe(date);
    }
  });

  it('leaves what is not a time alone', async () => {
    const { localDate, localTime } = await import('./localTime');
    expect(localTime('昨天')).toBe('昨天');
    expect(localDate('昨天')).toBe('昨天');
    for (const empty of [undefined, null, '', Number.NaN]) expect(localTime(empty)).toBe('');
  });

  it('makes each formatter on first use only, and once', async () => {
    const made = englishDefault();
    const { localDate, localTime } = await import('./localTime');
    expect(made).toEqual([]);
    for (let i = 0; i < 50; i += 1) {
      localTime(Date.UTC(2026, 0, 1, 0, 0, i));
      localDate(Date.UTC(2026, 0, 1, 0, 0, i));
    }
    expect(made).toEqual(['zh-CN', 'zh-CN']);
  });
});
