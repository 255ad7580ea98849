// Chinese lunisolar calendar for the Gregorian years the calendar supports.
//
// The months come from a built-in table: the zh-CN Chinese calendar (CLDR data), with each month's first day
// on the date of its new moon in China. The web view's own Chinese calendar computes new moons with a coarse
// lunar theory and puts six month starts of 2000–2100 one day off (the lunar new year 2027 on 7 February
// instead of 6 February); the table has the precise dates. Reading the table needs no Intl, so showing the
// home page's calendar loads none of the web view's date-formatting data.
import { assertSupportedYear, civilDate, dayNumber, type CivilDate } from './dates';

export const LUNAR_DAY_NAMES: readonly string[] = [
  '初一',
  '初二',
  '初三',
  '初四',
  '初五',
  '初六',
  '初七',
  '初八',
  '初九',
  '初十',
  '十一',
  '十二',
  '十三',
  '十四',
  '十五',
  '十六',
  '十七',
  '十八',
  '十九',
  '二十',
  '廿一',
  '廿二',
  '廿三',
  '廿四',
  '廿五',
  '廿六',
  '廿七',
  '廿八',
  '廿九',
  '三十',
];

export const LUNAR_MONTH_NAMES: readonly string[] = [
  '正月',
  '二月',
  '三月',
  '四月',
  '五月',
  '六月',
  '七月',
  '八月',
  '九月',
  '十月',
  '十一月',
  '腊月',
];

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

// The table starts with the tenth month of the lunar year 1999 (1999-11-08), which holds 1 December 1999,
// and ends with the twelfth month of the lunar year 2100, which holds 1 January 2101.
const FIRST_MONTH = { lunarYear: 1999, month: 10, start: dayNumber(1999, 11, 8) };
/** The leap month of each lunar year that has one: it follows the regular month of the same number. */
const LEAP_MONTHS: Readonly<Record<number, number>> = {
  2001: 4,
  2004: 2,
  2006: 7,
  2009: 5,
  2012: 4,
  2014: 9,
  2017: 6,
  2020: 4,
  2023: 2,
  2025: 6,
  2028: 5,
  2031: 3,
  2033: 11,
  2036: 6,
  2039: 5,
  2042: 2,
  2044: 7,
  2047: 5,
  2050: 3,
  2052: 8,
  2055: 6,
  2058: 4,
  2061: 3,
  2063: 7,
  2066: 5,
  2069: 4,
  2071: 8,
  2074: 6,
  2077: 4,
  2080: 3,
  2082: 7,
  2085: 5,
  2088: 4,
  2090: 8,
  2093: 6,
  2096: 4,
  2099: 2,
};
/** The lengths of the months in order, four to a hex digit, most significant bit first: 1 is 30 days, 0 is 29. */
const MONTH_LENGTHS =
  'd92da95d4ada55aaab5556c9764b725752b6956aaad555aa5d52da95d4aea4dd' +
  '2ad555aa9b54b6a57527693749b54d6a9ad52da95d4ada4dd25e92ea96d52d69' +
  '5b52b6937497a4baa5b52b6956d2ada4dd25e92ec96d4aea56aaab655749764b' +
  'b25b52ba95b4ab5556aa6d52ea96d4aea56d2ad555aaab54baa5b52ba93b49b9' +
  '4daaab5536a96d4aea4ed16e936a96d535a95b52ba93b45ba2bb25d52';
const MONTH_COUNT = 1252;

let table: LunarMonth[] | undefined;

function lunarTable(): LunarMonth[] {
  if (table) return table;
  const months: LunarMonth[] = [];
  let { lunarYear, month, start } = FIRST_MONTH;
  let leap = false;
  for (let index = 0; index < MONTH_COUNT; index += 1) {
    const long = (parseInt(MONTH_LENGTHS[index >> 2], 16) >> (3 - (index & 3))) & 1;
    const length = long ? 30 : 29;
    const name = LUNAR_MONTH_NAMES[month - 1];
    months.push({ start, length, month, leap, name: leap ? `闰${name}` : name });
    start += length;
    if (!leap && LEAP_MONTHS[lunarYear] === month) {
      leap = true;
    } else {
      leap = false;
      month = month === 12 ? 1 : month + 1;
      if (month === 1) lunarYear += 1;
    }
  }
  table = months;
  return months;
}

/** The lunar months that cover the Gregorian year, from the month holding 1 January to the month holding 1 January of the next year. */
export function lunarMonthsOfYear(year: number): LunarMonth[] {
  assertSupportedYear(year);
  const months = lunarTable();
  const first = dayNumber(year, 1, 1);
  const last = dayNumber(year + 1, 1, 1);
  return months.filter((month) => month.start + month.length > first && month.start <= last);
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
  const dayNo = dayNumber(year, month, day);
  const found = findMonth(months, dayNo);
  if (!found) return undefined;
  return { month: found.month, leap: found.leap, day: dayNo - found.start + 1, monthName: found.name };
}

/** "正月初一". */
export function lunarDayName(year: number, month: number, day: number): string {
  const date = lunarDate(year, month, day);
  return date ? date.monthName + LUNAR_DAY_NAMES[date.day - 1] : '';
}

/** Every lunar day name of a Gregorian month, index 0 for day 1. */
export function lunarDayNamesOfMonth(year: number, month: number, days: number): string[] {
  const months = lunarMonthsOfYear(year);
  const names: string[] = [];
  const first = dayNumber(year, month, 1);
  for (let offset = 0; offset < days; offset += 1) {
    const found = findMonth(months, first + offset);
    names.push(found ? found.name + LUNAR_DAY_NAMES[first + offset - found.start] : '');
  }
  return names;
}

/** The Gregorian dates in the year whose lunar date is the given day of a regular (not leap) month: zero, one or two. */
export function datesOfLunarDay(year: number, lunarMonth: number, lunarDay: number): CivilDate[] {
  const months = lunarMonthsOfYear(year);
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
  const newYear = months.find((month) => month.month === 1 && !month.leap && civilDate(month.start).year === year);
  if (!newYear) return undefined;
  const eve = newYear.start - 1;
  const before = findMonth(months, eve);
  if (!before) return undefined;
  return { date: civilDate(eve), lunarName: before.name + LUNAR_DAY_NAMES[eve - before.start] };
}
