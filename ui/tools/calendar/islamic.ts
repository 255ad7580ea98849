// Eid al-Fitr (1 Shawwal) from the web view's Umm al-Qura calendar. The festival is fixed by moon sighting
// in each region, so the calendar marks it as an estimate.
import { civilDate, dayNumber, type CivilDate } from './dates';

let formatter: Intl.DateTimeFormat | null | undefined;

function islamicFormatter(): Intl.DateTimeFormat | null {
  if (formatter !== undefined) return formatter;
  formatter = null;
  for (const calendar of ['islamic-umalqura', 'islamic-civil', 'islamic']) {
    try {
      const candidate = new Intl.DateTimeFormat(`en-u-ca-${calendar}-nu-latn`, { timeZone: 'UTC', month: 'numeric', day: 'numeric' });
      if (candidate.resolvedOptions().calendar === calendar) {
        formatter = candidate;
        break;
      }
    } catch {
      // try the next calendar
    }
  }
  return formatter;
}

function islamicMonthDay(dayNo: number): { month: number; day: number } | undefined {
  const format = islamicFormatter();
  if (!format) return undefined;
  let month = NaN;
  let day = NaN;
  for (const part of format.formatToParts(new Date(dayNo * 86_400_000))) {
    if (part.type === 'month') month = Number(part.value);
    else if (part.type === 'day') day = Number(part.value);
  }
  return Number.isInteger(month) && Number.isInteger(day) ? { month, day } : undefined;
}

const SHAWWAL = 10;
const MEAN_MONTH = 29.530589;

/** The dates of 1 Shawwal in the Gregorian year (one, sometimes two; none when the web view lacks the calendar). */
export function eidAlFitrDates(year: number): CivilDate[] {
  const first = dayNumber(year, 1, 1);
  const last = dayNumber(year, 12, 31);
  const start = islamicMonthDay(first);
  if (!start) return [];
  const monthsAhead = (SHAWWAL - start.month + 12) % 12;
  let estimate = first + Math.round(monthsAhead * MEAN_MONTH) - (start.day - 1);
  const dates: CivilDate[] = [];
  while (estimate <= last + 3) {
    let found: number | undefined;
    for (let offset = -3; offset <= 3 && found === undefined; offset += 1) {
      const probe = islamicMonthDay(estimate + offset);
      if (probe?.month === SHAWWAL && probe.day === 1) found = estimate + offset;
    }
    if (found === undefined) break;
    if (found >= first && found <= last) dates.push(civilDate(found));
    estimate = found + Math.round(12 * MEAN_MONTH);
  }
  return dates;
}
