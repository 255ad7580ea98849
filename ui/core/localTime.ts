// The one way times and dates are shown: zh-CN ("2026/12/16 08:05:09", "2026/12/16") whatever locale the system
// and the web view run under. Building an Intl formatter loads locale data and costs more than the rest of a
// row's render (as does `toLocaleString` with options, which builds one per call), so each formatter is made on
// its first use, never at start, and reused.
const LOCALE = 'zh-CN';

let dateTimeFormatter: Intl.DateTimeFormat | null = null;
let dateFormatter: Intl.DateTimeFormat | null = null;

function dateTimeFormat(): Intl.DateTimeFormat {
  dateTimeFormatter ??= new Intl.DateTimeFormat(LOCALE, {
    year: 'numeric',
    month: '2-digit',
    day: '2-digit',
    hour: '2-digit',
    minute: '2-digit',
    second: '2-digit',
    hourCycle: 'h23',
  });
  return dateTimeFormatter;
}

function dateFormat(): Intl.DateTimeFormat {
  dateFormatter ??= new Intl.DateTimeFormat(LOCALE, { year: 'numeric', month: '2-digit', day: '2-digit' });
  return dateFormatter;
}

export type TimeValue = Date | number | string | undefined | null;

function toDate(value: TimeValue): Date | undefined {
  if (value === undefined || value === null || value === '') return undefined;
  const date = value instanceof Date ? value : new Date(value);
  return Number.isNaN(date.getTime()) ? undefined : date;
}

/** A time as local date and time ("2026/12/16 08:05:09"); unreadable text is shown as it is, nothing as ''. */
export function localTime(value: TimeValue): string {
  const date = toDate(value);
  if (date) return dateTimeFormat().format(date);
  return typeof value === 'string' ? value : '';
}

/** A time as its local date ("2026/12/16"); unreadable text is shown as it is, nothing as ''. */
export function localDate(value: TimeValue): string {
  const date = toDate(value);
  if (date) return dateFormat().format(date);
  return typeof value === 'string' ? value : '';
}
