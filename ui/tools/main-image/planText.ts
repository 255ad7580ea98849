// Text handling shared by the planning modules: shortening, loose comparison, and reading plain values
// out of a model's JSON.

/** White space collapsed; a longer text keeps n − 1 characters and an ellipsis. */
export function shorten(text: string, n: number): string {
  const flat = text.replace(/\s+/g, ' ').trim();
  const chars = [...flat];
  return chars.length > n ? `${chars.slice(0, n - 1).join('')}…` : flat;
}

/** Only Han characters, Latin letters and digits, lower-cased: for loose comparisons. */
export function looseKey(text: string): string {
  return text.replace(/[^\p{Script=Han}A-Za-z0-9]/gu, '').toLowerCase();
}

export function looselyMatches(a: string, b: string): boolean {
  const x = looseKey(a);
  const y = looseKey(b);
  return x !== '' && y !== '' && (x.includes(y) || y.includes(x));
}

export const text = (value: unknown): string => (typeof value === 'string' ? value.trim() : '');
export const firstText = (record: Record<string, unknown>, keys: readonly string[]): string => {
  for (const key of keys) {
    const value = text(record[key]);
    if (value !== '') return value;
  }
  return '';
};
export const textList = (value: unknown, itemLimit: number, count: number): string[] => {
  const items = Array.isArray(value) ? value : typeof value === 'string' ? value.split(/[、,，/|；;]/) : [];
  return items
    .map((item) => (typeof item === 'string' ? shorten(item, itemLimit) : ''))
    .filter((item) => item !== '')
    .slice(0, count);
};
export const finite = (value: unknown): number | undefined =>
  typeof value === 'number' && Number.isFinite(value) ? value : undefined;
export const isRecord = (value: unknown): value is Record<string, unknown> =>
  value !== null && typeof value === 'object' && !Array.isArray(value);
