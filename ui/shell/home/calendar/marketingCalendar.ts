// The marketing calendar: 72 events a year in five groups. Dates are rules, not a typed-in table: fixed
// month-days, weekday rules (Mother's Day, Thanksgiving…), Easter, the lunar calendar, the solar term 清明
// and the Islamic calendar, so every year from 2000 to 2100 gets its own dates.
import { assertSupportedYear } from './dates';
import type { MarketingConfidence, MarketingDateType, MarketingTone, PlatformIdsRule } from './eventSeed';
import { LUNAR_DAY_NAMES } from './lunar';
import { GROUPS } from './marketingEvents';

export type { MarketingConfidence, MarketingDateType, MarketingTone } from './eventSeed';

export interface MarketingCalendarEvent {
  year: number;
  month: number;
  day: number;
  label: string;
  title: string;
  market: string;
  platform: string;
  platformIds: string[];
  tone: MarketingTone;
  stage: string;
  detail: string;
  preparation: string[];
  suggestedTools: string[];
  lunarDate?: string;
  category?: string;
  recommendedProducts?: string[];
  materialTips?: string[];
  dateType: MarketingDateType;
  confidence: MarketingConfidence;
  sourceLabel: string;
}

export const domesticMarketingPlatformIds: readonly string[] = [
  '淘宝-天猫',
  '京东',
  '拼多多',
  '抖音电商',
  '快手电商',
  '小红书',
];

/** The year the publisher's calendar was checked against platform announcements. */
export const MARKETING_CALENDAR_REFERENCE_YEAR = 2026;

export function dateTypeLabel(dateType: string): string {
  if (dateType === 'lunar') return '农历节点';
  if (dateType === 'platform') return '平台活动';
  if (dateType === 'seasonal') return '季节节点';
  if (dateType === 'editorial') return '运营建议';
  return '固定日期';
}

export function confidenceLabel(confidence: string): string {
  if (confidence === 'estimated') return '预估日期';
  if (confidence === 'editorial') return '运营建议';
  return '确认日期';
}

export const MARKETING_GROUP_SIZES: readonly number[] = GROUPS.map(([, seeds]) => seeds.length);

function resolveIds(rule: PlatformIdsRule, allIds: readonly string[], domesticIds: readonly string[]): string[] {
  if (rule === 'all') return [...allIds];
  if (rule === 'domestic') return [...domesticIds];
  if (Array.isArray(rule)) return [...rule];
  return [...domesticIds, ...rule.then];
}

/**
 * The events of a year in group order, then row order. Years outside 2000–2100 are refused with a
 * RangeError. Pure apart from a cache of lunar months; a new array on every call.
 */
export function createMarketingCalendarEvents(
  allPlatformIds: readonly string[],
  domesticPlatformIds: readonly string[] = domesticMarketingPlatformIds,
  year: number = MARKETING_CALENDAR_REFERENCE_YEAR,
): MarketingCalendarEvent[] {
  assertSupportedYear(year);
  const events: MarketingCalendarEvent[] = [];
  for (const [defaults, seeds] of GROUPS) {
    for (const seed of seeds) {
      for (const occurrence of seed.when(year)) {
        const estimatedThisYear = seed.announcedYearly === true && year !== MARKETING_CALENDAR_REFERENCE_YEAR;
        const event: MarketingCalendarEvent = {
          year: occurrence.date.year,
          month: occurrence.date.month,
          day: occurrence.date.day,
          label: seed.label,
          title: typeof seed.title === 'function' ? seed.title(year) : seed.title,
          market: seed.market,
          platform: seed.platform,
          platformIds: resolveIds(seed.ids, allPlatformIds, domesticPlatformIds),
          tone: seed.tone,
          stage: seed.stage,
          detail: seed.detail,
          preparation: [...seed.preparation],
          suggestedTools: [...seed.tools],
          dateType: defaults.dateType,
          confidence: estimatedThisYear ? 'estimated' : (seed.confidence ?? defaults.confidence),
          sourceLabel:
            seed.sourceLabel ??
            (defaults.dateType === 'lunar' ? `${year} ${defaults.sourceLabel}` : defaults.sourceLabel),
        };
        const lunarText = occurrence.lunarDate ?? seed.lunarDate;
        if (lunarText !== undefined) event.lunarDate = lunarText;
        if (seed.category !== undefined) event.category = seed.category;
        if (seed.products !== undefined) event.recommendedProducts = [...seed.products];
        if (seed.tips !== undefined) event.materialTips = [...seed.tips];
        events.push(event);
      }
    }
  }
  return events;
}

/** "初一"…"三十" by lunar day number; re-exported for the page. */
export { LUNAR_DAY_NAMES };
