// One formatter for every list that shows times: building an Intl formatter per call (which
// `Date.prototype.toLocaleString` with options does) costs more than the rest of a row's render.
let formatter: Intl.DateTimeFormat | null = null;

/** An ISO time as local date and time ("2026/12/16 08:05:09"); unreadable text is shown as it is. */
export function localTime(iso: string | undefined): string {
  if (!iso) return '';
  const date = new Date(iso);
  if (Number.isNaN(date.getTime())) return iso;
  formatter ??= new Intl.DateTimeFormat('zh-CN', {
    year: 'numeric',
    month: 'numeric',
    day: 'numeric',
    hour: 'numeric',
    minute: 'numeric',
    second: 'numeric',
    hour12: false,
  });
  return formatter.format(date);
}
