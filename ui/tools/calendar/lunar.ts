// Chinese lunisolar calendar for the Gregorian years the calendar supports.
//
// The conversion itself is the web view's Chinese calendar (CLDR data through Intl). Converting every day
// through Intl is slow (about 0.15 ms a call), so a year is read as its lunar months instead: one probe
// 30 days after a month's first day tells whether that month has 29 or 30 days and names the next month.
// About fourteen calls describe a whole year; every day name and festival date is arithmetic afterwards.
//
// The web view's Chinese calendar computes new moons with a coarse lunar theory. When a new moon falls
// within minutes of midnight in China it can put the month's first day on the wrong date (the lunar new
// year 2027 comes out on 7 February instead of 6 February). Every month boundary is therefore checked
// against a precise new-moon computation and moved by that one day when they disagree; the month names
// and the leap months stay as the web view gives them.
import { assertSupportedYear, civilDate, dayNumber, type CivilDate } from './dates';
import { newMoonNear } from './newMoon';

export const LUNAR_DAY_NAMES: readonly string[] = [
  '初一', '初二', '初三', '初四', '初五', '初六', '初七', '初八', '初九', '初十',
  '十一', '十二', '十三', '十四', '十五', '十六', '十七', '十八', '十九', '二十',
  '廿一', '廿二', '廿三', '廿四', '廿五', '廿六', '廿七', '廿八', '廿九', '三十',
];

const MONTH_NUMBERS: Readonly<Record<string, number>> = {
  正月: 1, 二月: 2, 三月: 3, 四月: 4, 五月: 5, 六月: 6, 七月: 7, 八月: 8, 九月: 9, 十月: 10, 十一月: 11, 腊月: 12,
};

export interface LunarMonth {
  /** Day number of the month's first day. */
  start: number;
  length: number;
  /** 1–12. */
  month: number;
  leap: boolean;
  /** The zh-CN long name, "闰" included for a leap month ("闰四月"). */
  name: string;
}

export interface LunarDate {
  month: number;
  leap: boolean;
  day: number;
  monthName: string;
}

interface Probe {
  monthName: string;
  month: number;
  leap: boolean;
  day: number;
}

let formatter: Intl.DateTimeFormat | null | undefined;

function chineseFormatter(): Intl.DateTimeFormat | null {
  if (formatter !== undefined) return formatter;
  try {
    const candidate = new Intl.DateTimeFormat('zh-CN-u-ca-chinese', { timeZone: 'UTC', month: 'long', day: 'numeric' });
    formatter = candidate.resolvedOptions().calendar === 'chinese' ? candidate : null;
  } catch {
    formatter = null;
  }
  return formatter;
}

export function lunarConversionAvailable(): boolean {
  return chineseFormatter() !== null;
}

/** One direct conversion through Intl; undefined when it fails or lacks a month or a day. */
export function convertWithIntl(dayNo: number): Probe | undefined {
  const format = chineseFormatter();
  if (!format) return undefined;
  let monthName = '';
  let dayText = '';
  try {
    for (const part of format.formatToParts(new Date(dayNo * 86_400_000))) {
      if (part.type === 'month') monthName = part.value;
      else if (part.type === 'day') dayText = part.value;
    }
  } catch {
    return undefined;
  }
  const leap = monthName.startsWith('闰');
  const month = MONTH_NUMBERS[leap ? monthName.slice(1) : monthName];
  const day = Number(dayText);
  if (month === undefined || !Number.isInteger(day) || day < 1 || day > 30) return undefined;
  return { monthName, month, leap, day };
}

const yearCache = new Map<number, LunarMonth[] | null>();

/**
 * The lunar months that cover the Gregorian year, from the month holding 1 January to the month holding
 * 1 January of the next year. Null when the web view cannot convert.
 */
export function lunarMonthsOfYear(year: number): LunarMonth[] | null {
  assertSupportedYear(year);
  const cached = yearCache.get(year);
  if (cached !== undefined) return cached;
  // Starting a month early leaves a month before the year whose end can move with the first boundary.
  const months = readMonths(dayNumber(year, 1, 1) - 31, dayNumber(year + 1, 1, 1));
  if (months) correctBoundaries(months);
  yearCache.set(year, months);
  return months;
}

function readMonths(firstDay: number, lastDay: number): LunarMonth[] | null {
  const first = convertWithIntl(firstDay);
  if (!first) return null;
  const months: LunarMonth[] = [];
  let start = firstDay - (first.day - 1);
  let current: Probe = first;
  while (start <= lastDay) {
    // Thirty days after a month's first day is the next month's first day (a 30-day month) or its second (29 days).
    const probe = convertWithIntl(start + 30);
    if (!probe || probe.monthName === current.monthName || (probe.day !== 1 && probe.day !== 2)) return null;
    const length = probe.day === 1 ? 30 : 29;
    months.push({ start, length, month: current.month, leap: current.leap, name: current.monthName });
    start += length;
    current = probe;
  }
  return months;
}

/** Moves a month's first day to the date of its precise new moon when the two differ by one day. */
function correctBoundaries(months: LunarMonth[]): void {
  for (let index = 1; index < months.length; index += 1) {
    const previous = months[index - 1];
    const month = months[index];
    const shift = newMoonNear(month.start).day - month.start;
    if (shift !== 1 && shift !== -1) continue;
    const previousLength = previous.length + shift;
    const length = month.length - shift;
    const next = months[index + 1];
    // The last month's end is not known here; its length must stay plausible on its own.
    if (previousLength < 29 || previousLength > 30 || length < 29 || length > 30) {
      if (next !== undefined || length < 28 || length > 31) continue;
    }
    previous.length = previousLength;
    month.start += shift;
    month.length = length;
  }
}

function findMonth(months: readonly LunarMonth[], dayNo: number): LunarMonth | undefined {
  let low = 0;
  let high = months.length - 1;
  while (low <= high) {
    const middle = (low + high) >> 1;
    const month = months[middle];
    if (dayNo < month.start) high = middle - 1;
    else if (dayNo >= month.start + month.length) low = middle + 1;
    else return month;
  }
  return undefined;
}

export function lunarDate(year: number, month: number, day: number): LunarDate | undefined {
  const months = lunarMonthsOfYear(year);
  if (!months) return undefined;
  const dayNo = dayNumber(year, month, day);
  const found = findMonth(months, dayNo);
  if (!found) return undefined;
  return { month: found.month, leap: found.leap, day: dayNo - found.start + 1, monthName: found.name };
}

/** "正月初一"; empty when the conversion fails. */
export function lunarDayName(year: number, month: number, day: number): string {
  const date = lunarDate(year, month, day);
  return date ? date.monthName + LUNAR_DAY_NAMES[date.day - 1] : '';
}

/** Every lunar day name of a Gregorian month, index 0 for day 1; empty strings when the conversion fails. */
export function lunarDayNamesOfMonth(year: number, month: number, days: number): string[] {
  const months = lunarMonthsOfYear(year);
  const names: string[] = [];
  const first = dayNumber(year, month, 1);
  for (let offset = 0; offset < days; offset += 1) {
    const found = months ? findMonth(months, first + offset) : undefined;
    names.push(found ? found.name + LUNAR_DAY_NAMES[first + offset - found.start] : '');
  }
  return names;
}

/** The Gregorian dates in the year whose lunar date is the given day of a regular (not leap) month: zero, one or two. */
export function datesOfLunarDay(year: number, lunarMonth: number, lunarDay: number): CivilDate[] {
  const months = lunarMonthsOfYear(year);
  if (!months) return [];
  const dates: CivilDate[] = [];
  for (const month of months) {
    if (month.leap || month.month !== lunarMonth || lunarDay > month.length) continue;
    const date = civilDate(month.start + lunarDay - 1);
    if (date.year === year) dates.push(date);
  }
  return dates;
}

/** New Year's Eve: the last day of the lunar year, with its lunar day name ("腊月廿九" or "腊月三十"). */
export function lunarNewYearsEve(year: number): { date: CivilDate; lunarName: string } | undefined {
  const months = lunarMonthsOfYear(year);
  if (!months) return undefined;
  const newYear = months.find((month) => month.month === 1 && !month.leap && civilDate(month.start).year === year);
  if (!newYear) return undefined;
  const eve = newYear.start - 1;
  const before = findMonth(months, eve);
  if (!before) return undefined;
  return { date: civilDate(eve), lunarName: before.name + LUNAR_DAY_NAMES[eve - before.start] };
}

export function resetLunarCacheForTests(): void {
  yearCache.clear();
}
