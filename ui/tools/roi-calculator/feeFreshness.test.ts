import { describe, expect, it } from 'vitest';
import { getPlatformProfile, platformProfiles } from '../../core/platformProfiles';
import {
  describeFeeFreshness,
  feeTemplateAgeDays,
  STALE_AFTER_DAYS,
  STALE_SHORT_WARNING,
  STALE_WARNING,
  UNKNOWN_DATE_TEXT,
} from './feeFreshness';
import { feeTemplateFor } from './feeTemplates';
import { buildRoiInsights, computeRoi, diagnoseSingleSku } from './roi';
import {
  buildReportHtml,
  drawDiagnosisCard,
  EXPORT_FORMATS,
  EXPORT_LAYOUTS,
  type CardCanvas,
  type CardContext,
} from './roiExport';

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

describe('the fee template age in exports', () => {
  const jd = getPlatformProfile('京东');
  const result = computeRoi(jd, { price: 100, cost: 30 });
  const diagnosis = diagnoseSingleSku('防晒衣', jd, { price: 100, cost: 30 }, result, buildRoiInsights(result, []));
  const template = feeTemplateFor(jd);

  function drawnTexts(now: Date): string[] {
    const texts: string[] = [];
    const context = {
      font: '',
      fillStyle: '',
      strokeStyle: '',
      lineWidth: 1,
      globalAlpha: 1,
      textBaseline: 'top',
      measureText: (text: string) => ({ width: [...text].length * 20 }),
      fillText: (text: string) => void texts.push(text),
      fillRect: () => undefined,
      beginPath: () => undefined,
      moveTo: () => undefined,
      lineTo: () => undefined,
      arc: () => undefined,
      arcTo: () => undefined,
      closePath: () => undefined,
      fill: () => undefined,
      stroke: () => undefined,
      createLinearGradient: () => ({ addColorStop: () => undefined }),
    } satisfies CardContext;
    const canvas: CardCanvas = { width: 0, height: 0, getContext: () => context, toDataURL: () => 'data:' };
    drawDiagnosisCard(canvas, {
      productName: '防晒衣',
      platform: jd,
      result,
      diagnosis,
      advice: diagnosis.nextActions,
      template,
      layout: EXPORT_LAYOUTS[0],
      format: EXPORT_FORMATS[0],
      date: '2026/12/18',
      now,
    });
    return texts;
  }
  const report = (now: Date) =>
    buildReportHtml({
      productName: '防晒衣',
      platform: jd,
      values: { price: 100, cost: 30 },
      result,
      diagnosis,
      advice: diagnosis.nextActions,
      analysis: '',
      rows: [],
      template,
      layout: EXPORT_LAYOUTS[0],
      generatedAt: '2026/12/18',
      now,
    });

  it('a stale template puts its warning line on the card and in the report', () => {
    const now = at('2026-12-18');
    expect(drawnTexts(now)).toContain(`⚠ 核验于 2026-05-21 · 211 天前 · ${STALE_SHORT_WARNING}`);
    const html = report(now);
    expect(html).toContain('<p class="muted">核验于 2026-05-21 · 211 天前</p>');
    expect(html).toContain(`<p class="stale">⚠ ${STALE_WARNING}</p>`);
  });

  it('a recent template shows its age without a warning', () => {
    const now = at('2026-06-01');
    expect(drawnTexts(now).some((text) => text.startsWith('⚠'))).toBe(false);
    const html = report(now);
    expect(html).toContain('核验于 2026-05-21 · 11 天前');
    expect(html).not.toContain('class="stale"');
  });
});
