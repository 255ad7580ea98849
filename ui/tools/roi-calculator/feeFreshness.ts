// How old a fee template's check date is, and the warning shown beside figures that rest on an old check.

/** A template checked longer ago than this is flagged wherever its figures are shown. */
export const STALE_AFTER_DAYS = 180;
export const STALE_WARNING = `费率核验已超过 ${STALE_AFTER_DAYS} 天，平台可能已调整费率，请以商家后台最新费率为准。`;
/** The same warning where a table row has little room. */
export const STALE_SHORT_WARNING = `核验已超过 ${STALE_AFTER_DAYS} 天`;
export const UNKNOWN_DATE_TEXT = '未记录核验日期';

export interface FeeFreshness {
  /** The check date as stored (YYYY-MM-DD), or '' when there is none. */
  verifiedAt: string;
  /** Whole days from the check date to today; undefined when the date cannot be read. */
  ageDays: number | undefined;
  stale: boolean;
  /** "核验于 2026-05-01 · 231 天前" */
  text: string;
  /** The warning to show beside the figures, or '' while the check is recent enough. */
  warning: string;
}

const DATE_PATTERN = /^(\d{4})-(\d{2})-(\d{2})$/u;
const DAY_MS = 86_400_000;

/** Day number of a YYYY-MM-DD date, or undefined when it is not a real calendar date. */
function dayNumber(text: string): number | undefined {
  const match = DATE_PATTERN.exec(text.trim());
  if (!match) return undefined;
  const [year, month, day] = [Number(match[1]), Number(match[2]), Number(match[3])];
  const time = Date.UTC(year, month - 1, day);
  const check = new Date(time);
  if (check.getUTCFullYear() !== year || check.getUTCMonth() !== month - 1 || check.getUTCDate() !== day) {
    return undefined;
  }
  return time / DAY_MS;
}

/** Age in whole calendar days of the check date on the local date of `now`; never negative. */
export function feeTemplateAgeDays(verifiedAt: string, now: Date): number | undefined {
  const verified = dayNumber(verifiedAt);
  if (verified === undefined || Number.isNaN(now.getTime())) return undefined;
  const today = Date.UTC(now.getFullYear(), now.getMonth(), now.getDate()) / DAY_MS;
  return Math.max(Math.round(today - verified), 0);
}

export function describeFeeFreshness(verifiedAt: string | undefined, now: Date): FeeFreshness {
  const date = (verifiedAt ?? '').trim();
  const ageDays = feeTemplateAgeDays(date, now);
  if (ageDays === undefined) {
    // A template without a readable check date is treated as unchecked.
    return { verifiedAt: date, ageDays, stale: true, text: UNKNOWN_DATE_TEXT, warning: STALE_WARNING };
  }
  const stale = ageDays > STALE_AFTER_DAYS;
  const age = ageDays === 0 ? '今天' : `${ageDays} 天前`;
  return { verifiedAt: date, ageDays, stale, text: `核验于 ${date} · ${age}`, warning: stale ? STALE_WARNING : '' };
}
