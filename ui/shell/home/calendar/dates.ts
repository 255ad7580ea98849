// Civil dates as whole day numbers (days since 1970-01-01), so date arithmetic never meets a time zone.

export const CALENDAR_MIN_YEAR = 2000;
export const CALENDAR_MAX_YEAR = 2100;
export const CALENDAR_RANGE_MESSAGE = `仅支持 ${CALENDAR_MIN_YEAR}–${CALENDAR_MAX_YEAR} 年的日历`;

const MS_PER_DAY = 86_400_000;

export interface CivilDate {
  year: number;
  month: number;
  day: number;
}

export function isSupportedYear(year: number): boolean {
  return Number.isInteger(year) && year >= CALENDAR_MIN_YEAR && year <= CALENDAR_MAX_YEAR;
}

/** Throws a RangeError carrying the user-facing message when the year is outside the supported range. */
export function assertSupportedYear(year: number): void {
  if (!isSupportedYear(year)) throw new RangeError(`${CALENDAR_RANGE_MESSAGE}（收到 ${String(year)}）`);
}

export function dayNumber(year: number, month: number, day: number): number {
  return Math.floor(Date.UTC(year, month - 1, day) / MS_PER_DAY);
}

export function civilDate(dayNo: number): CivilDate {
  const date = new Date(dayNo * MS_PER_DAY);
  return { year: date.getUTCFullYear(), month: date.getUTCMonth() + 1, day: date.getUTCDate() };
}

export function daysInMonth(year: number, month: number): number {
  return new Date(Date.UTC(year, month, 0)).getUTCDate();
}

/** Sunday 0 … Saturday 6. */
export function weekday(year: number, month: number, day: number): number {
  return new Date(Date.UTC(year, month - 1, day)).getUTCDay();
}

/** The n-th given weekday of a month (n = -1 for the last one). */
export function nthWeekday(year: number, month: number, weekdayWanted: number, n: number): CivilDate {
  if (n > 0) {
    const first = weekday(year, month, 1);
    const day = 1 + ((weekdayWanted - first + 7) % 7) + (n - 1) * 7;
    return { year, month, day };
  }
  const lastDay = daysInMonth(year, month);
  const last = weekday(year, month, lastDay);
  return { year, month, day: lastDay - ((last - weekdayWanted + 7) % 7) };
}

/** Western (Gregorian) Easter Sunday, by the anonymous Gregorian computus. */
export function easterSunday(year: number): CivilDate {
  const a = year % 19;
  const b = Math.floor(year / 100);
  const c = year % 100;
  const d = Math.floor(b / 4);
  const e = b % 4;
  const f = Math.floor((b + 8) / 25);
  const g = Math.floor((b - f + 1) / 3);
  const h = (19 * a + b - d - g + 15) % 30;
  const i = Math.floor(c / 4);
  const k = c % 4;
  const l = (32 + 2 * e + 2 * i - h - k) % 7;
  const m = Math.floor((a + 11 * h + 22 * l) / 451);
  const month = Math.floor((h + l - 7 * m + 114) / 31);
  const day = ((h + l - 7 * m + 114) % 31) + 1;
  return { year, month, day };
}

export function addDays(date: CivilDate, days: number): CivilDate {
  return civilDate(dayNumber(date.year, date.month, date.day) + days);
}

/** 2026-06-18 form. */
export function isoDay(year: number, month: number, day: number): string {
  return `${year}-${String(month).padStart(2, '0')}-${String(day).padStart(2, '0')}`;
}
