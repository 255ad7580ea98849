import { describe, expect, it } from 'vitest';
import { platformProfiles } from '../../core/platformProfiles';
import {
  describeFeeFreshness,
  feeTemplateAgeDays,
  STALE_AFTER_DAYS,
  STALE_WARNING,
  UNKNOWN_DATE_TEXT,
} from './feeFreshness';
import { feeTemplateFor } from './feeTemplates';

// Local noon, so the local calendar date is the one written whatever the machine's time zone.
const at = (date: string) => new Date(`${date}T12:00:00`);

describe('fee template freshness', () => {
  it.each([
    ['2026-05-01', '2026-12-18', 231, true, '核验于 2026-05-01 · 231 天前'],
    ['2026-05-21', '2026-05-21', 0, false, '核验于 2026-05-21 · 今天'],
    ['2026-06-20', '2026-12-17', 180, false, '核验于 2026-06-20 · 180 天前'],
    ['2026-06-20', '2026-12-18', 181, true, '核验于 2026-06-20 · 181 天前'],
    // Across a leap day.
    ['2028-02-28', '2028-03-01', 2, false, '核验于 2028-02-28 · 2 天前'],
    // A check date after today (a clock set back) counts as today.
    ['2027-01-10', '2026-12-18', 0, false, '核验于 2027-01-10 · 今天'],
  ])('%s seen on %s is %i days old', (verifiedAt, today, days, stale, text) => {
    const freshness = describeFeeFreshness(verifiedAt, at(today));
    expect(freshness).toEqual({
      verifiedAt,
      ageDays: days,
      stale,
      text,
      warning: stale ? STALE_WARNING : '',
    });
  });

  it.each(['', '2026-02-30', '21/05/2026', undefined])(
    'an unreadable check date %s is flagged as unchecked',
    (date) => {
      const freshness = describeFeeFreshness(date, at('2026-12-18'));
      expect(freshness.ageDays).toBeUndefined();
      expect(freshness.stale).toBe(true);
      expect(freshness.text).toBe(UNKNOWN_DATE_TEXT);
      expect(freshness.warning).toBe(STALE_WARNING);
    },
  );

  it('the age follows the local calendar day, not the time of day', () => {
    expect(feeTemplateAgeDays('2026-12-17', new Date('2026-12-18T00:00:01'))).toBe(1);
    expect(feeTemplateAgeDays('2026-12-17', new Date('2026-12-18T23:59:59'))).toBe(1);
  });

  it('every marketplace template has a readable check date that goes stale after the limit', () => {
    for (const platform of platformProfiles) {
      const { lastVerifiedAt } = feeTemplateFor(platform);
      const day = new Date(`${lastVerifiedAt}T12:00:00`);
      const limit = new Date(day.getFullYear(), day.getMonth(), day.getDate() + STALE_AFTER_DAYS, 12);
      const after = new Date(day.getFullYear(), day.getMonth(), day.getDate() + STALE_AFTER_DAYS + 1, 12);
      expect(describeFeeFreshness(lastVerifiedAt, limit).stale, platform.id).toBe(false);
      expect(describeFeeFreshness(lastVerifiedAt, after).stale, platform.id).toBe(true);
    }
  });
});
