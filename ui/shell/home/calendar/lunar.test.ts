import { describe, expect, it } from 'vitest';
import { civilDate, dayNumber, easterSunday, nthWeekday } from './dates';
import { eidAlFitrDates } from './islamic';
import {
  LUNAR_DAY_NAMES,
  LUNAR_MONTH_NAMES,
  datesOfLunarDay,
  lunarDate,
  lunarDayName,
  lunarDayNamesOfMonth,
  lunarMonthsOfYear,
  lunarNewYearsEve,
} from './lunar';
import { newMoonJde, newMoonNear } from './newMoon';
import { qingming, solarTermDate } from './solarTerms';

// The platform's own Chinese calendar, read one day at a time: the reference the built-in table is held to.
const chineseCalendar = new Intl.DateTimeFormat('zh-CN-u-ca-chinese', {
  timeZone: 'UTC',
  month: 'long',
  day: 'numeric',
});

function convertWithIntl(dayNo: number): { monthName: string; day: number } | undefined {
  let monthName = '';
  let day = NaN;
  for (const part of chineseCalendar.formatToParts(new Date(dayNo * 86_400_000))) {
    if (part.type === 'month') monthName = part.value;
    else if (part.type === 'day') day = Number(part.value);
  }
  const regular = monthName.startsWith('闰') ? monthName.slice(1) : monthName;
  return LUNAR_MONTH_NAMES.includes(regular) && day >= 1 && day <= 30 ? { monthName, day } : undefined;
}

describe('lunar conversion', () => {
  it.each([
    // Gregorian date, lunar name — published almanac dates, leap months included
    ['2026-02-17', '正月初一'],
    ['2026-01-26', '腊月初八'],
    ['2026-02-16', '腊月廿九'],
    ['2024-02-09', '腊月三十'],
    ['2020-05-23', '闰四月初一'],
    ['2020-06-20', '闰四月廿九'],
    ['2020-06-21', '五月初一'],
    ['2023-03-22', '闰二月初一'],
    ['2023-04-20', '三月初一'],
    ['2025-07-25', '闰六月初一'],
    ['2033-12-22', '闰十一月初一'],
    ['2017-07-23', '闰六月初一'],
    ['2000-01-01', '十一月廿五'],
    // New moons within minutes of midnight in China (the 2027 one with the annular eclipse of 6 February).
    ['2027-02-06', '正月初一'],
    ['2027-02-05', '腊月廿九'],
    ['2030-02-03', '正月初一'],
    ['2012-08-23', '七月初七'],
    ['2018-11-08', '十月初一'],
  ])('%s is %s', (iso, name) => {
    const [year, month, day] = iso.split('-').map(Number);
    expect(lunarDayName(year, month, day)).toBe(name);
  });

  it('reports leap months as such', () => {
    expect(lunarDate(2020, 5, 23)).toEqual({ month: 4, leap: true, day: 1, monthName: '闰四月' });
    expect(lunarDate(2020, 4, 23)).toEqual({ month: 4, leap: false, day: 1, monthName: '四月' });
  });

  it('names the thirty days', () => {
    expect(LUNAR_DAY_NAMES).toHaveLength(30);
    expect([
      LUNAR_DAY_NAMES[0],
      LUNAR_DAY_NAMES[9],
      LUNAR_DAY_NAMES[10],
      LUNAR_DAY_NAMES[19],
      LUNAR_DAY_NAMES[20],
      LUNAR_DAY_NAMES[28],
      LUNAR_DAY_NAMES[29],
    ]).toEqual(['初一', '初十', '十一', '二十', '廿一', '廿九', '三十']);
  });

  // Every day must read as the platform's own Chinese calendar reads it, except in the months whose first day
  // the precise new moon moves by one day.
  it('agrees with Intl Chinese calendar on every day from 2000 to 2100 but for six near-midnight new moons', () => {
    const mismatches: number[] = [];
    for (let year = 2000; year <= 2100; year += 1) {
      for (let month = 1; month <= 12; month += 1) {
        const days = new Date(Date.UTC(year, month, 0)).getUTCDate();
        const names = lunarDayNamesOfMonth(year, month, days);
        for (let day = 1; day <= days; day += 1) {
          const direct = convertWithIntl(dayNumber(year, month, day));
          expect(direct).toBeDefined();
          const expected = direct ? direct.monthName + LUNAR_DAY_NAMES[direct.day - 1] : '';
          if (names[day - 1] !== expected) mismatches.push(dayNumber(year, month, day));
        }
      }
    }
    // Runs of consecutive mismatching days, each starting where a month boundary moved.
    const runs: Array<{ first: number; days: number }> = [];
    for (const day of mismatches) {
      const last = runs[runs.length - 1];
      if (last && last.first + last.days === day) last.days += 1;
      else runs.push({ first: day, days: 1 });
    }
    const iso = (dayNo: number) => {
      const date = civilDate(dayNo);
      return `${date.year}-${String(date.month).padStart(2, '0')}-${String(date.day).padStart(2, '0')}`;
    };
    expect(runs.map((run) => iso(run.first))).toEqual([
      '2012-08-17',
      '2018-11-07',
      '2027-02-06',
      '2030-02-02',
      '2057-09-28',
      '2070-03-12',
    ]);
    for (const run of runs) {
      expect(run.days).toBeGreaterThanOrEqual(28);
      expect(run.days).toBeLessThanOrEqual(31);
      // Each moved boundary is a new moon within ten minutes of midnight, China time.
      const moon = newMoonNear(run.first + 1);
      expect(Math.min(moon.minutes, 1440 - moon.minutes)).toBeLessThan(10);
    }
  }, 120_000);

  it('covers each Gregorian year with contiguous months of 29 or 30 days', () => {
    for (let year = 2000; year <= 2100; year += 1) {
      const months = lunarMonthsOfYear(year);
      expect(months[0].start).toBeLessThanOrEqual(dayNumber(year, 1, 1));
      const last = months[months.length - 1];
      expect(last.start + last.length).toBeGreaterThan(dayNumber(year + 1, 1, 1));
      for (let i = 1; i < months.length; i += 1)
        expect(months[i].start).toBe(months[i - 1].start + months[i - 1].length);
      for (const month of months) expect([29, 30]).toContain(month.length);
    }
  });

  it('finds lunar festival days and New Year’s Eve within the Gregorian year', () => {
    expect(datesOfLunarDay(2026, 8, 15)).toEqual([{ year: 2026, month: 9, day: 25 }]);
    // 四月初八 of 2020 falls in the regular fourth month only, not in its leap month.
    expect(datesOfLunarDay(2020, 4, 8)).toEqual([{ year: 2020, month: 4, day: 30 }]);
    expect(datesOfLunarDay(2026, 12, 30)).toEqual([]);
    expect(lunarNewYearsEve(2026)).toEqual({ date: { year: 2026, month: 2, day: 16 }, lunarName: '腊月廿九' });
  });

  it.each([1999, 2101])('refuses the year %i', (year) => {
    expect(() => lunarDayName(year, 1, 1)).toThrow(RangeError);
  });
});

describe('new moons', () => {
  it('reproduces the worked example of the lunar theory (new moon of February 1977)', () => {
    expect(newMoonJde(-283)).toBeCloseTo(2443192.65118, 4);
  });

  it.each([
    // The annular eclipses of 17 February 2026 (12:01 UTC) and 6 February 2027 (15:56 UTC).
    ['2026-02-17', 20 * 60 + 1],
    ['2027-02-06', 23 * 60 + 56],
  ])('the new moon of %s falls at %i minutes China time', (iso, minutes) => {
    const [year, month, day] = iso.split('-').map(Number);
    const moon = newMoonNear(dayNumber(year, month, day));
    expect(moon.day).toBe(dayNumber(year, month, day));
    expect(Math.abs(moon.minutes - minutes)).toBeLessThan(3);
  });
});

describe('solar terms', () => {
  it.each([
    [2000, 4],
    [2001, 5],
    [2008, 4],
    [2013, 4],
    [2015, 5],
    [2019, 5],
    [2020, 4],
    [2021, 4],
    [2022, 5],
    [2023, 5],
    [2024, 4],
    [2025, 4],
    [2026, 5],
  ])('清明 %i falls on 4 April + %i - 4', (year, day) => {
    expect(qingming(year)).toEqual({ year, month: 4, day });
  });

  it.each([
    [2020, 21],
    [2021, 21],
    [2022, 22],
    [2023, 22],
    [2024, 21],
    [2025, 21],
    [2026, 22],
  ])('the winter solstice %i falls on 12-%i in China', (year, day) => {
    expect(solarTermDate(year, 270, 12, 21)).toEqual({ year, month: 12, day });
  });
});

describe('date rules', () => {
  it.each([
    [2000, 4, 23],
    [2008, 3, 23],
    [2011, 4, 24],
    [2019, 4, 21],
    [2024, 3, 31],
    [2025, 4, 20],
    [2026, 4, 5],
    [2038, 4, 25],
  ])('Easter %i is %i-%i', (year, month, day) => expect(easterSunday(year)).toEqual({ year, month, day }));

  it.each([
    [2026, 5, 0, 2, 10],
    [2026, 5, 1, -1, 25],
    [2026, 6, 0, 3, 21],
    [2026, 9, 1, 1, 7],
    [2026, 11, 4, 4, 26],
    [2024, 11, 4, 4, 28],
    [2021, 5, 1, -1, 31],
  ])('%i-%i weekday %i number %i is day %i', (year, month, wanted, n, day) => {
    expect(nthWeekday(year, month, wanted, n)).toEqual({ year, month, day });
  });

  it('round-trips day numbers', () => {
    expect(civilDate(dayNumber(2100, 12, 31))).toEqual({ year: 2100, month: 12, day: 31 });
  });

  it.each([
    [2026, ['03-20']],
    [2024, ['04-10']],
    [2000, ['01-08', '12-27']],
  ])('Eid al-Fitr %i', (year, expected) => {
    expect(
      eidAlFitrDates(year).map((date) => `${String(date.month).padStart(2, '0')}-${String(date.day).padStart(2, '0')}`),
    ).toEqual(expected);
  });

  it('finds every Eid al-Fitr of 2000–2100 where the platform’s Umm al-Qura calendar has 1 Shawwal', () => {
    const umalqura = new Intl.DateTimeFormat('en-u-ca-islamic-umalqura-nu-latn', {
      timeZone: 'UTC',
      month: 'numeric',
      day: 'numeric',
    });
    expect(umalqura.resolvedOptions().calendar).toBe('islamic-umalqura');
    const firstOfShawwal = (dayNo: number) => {
      const parts = umalqura.formatToParts(new Date(dayNo * 86_400_000));
      return (
        parts.find((part) => part.type === 'month')?.value === '10' &&
        parts.find((part) => part.type === 'day')?.value === '1'
      );
    };
    for (let year = 2000; year <= 2100; year += 1) {
      const expected: number[] = [];
      for (let day = dayNumber(year, 1, 1); day <= dayNumber(year, 12, 31); day += 1)
        if (firstOfShawwal(day)) expected.push(day);
      expect(
        eidAlFitrDates(year).map((date) => dayNumber(date.year, date.month, date.day)),
        String(year),
      ).toEqual(expected);
    }
  }, 60_000);
});
