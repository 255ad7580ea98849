// The shape of a marketing event seed and the date rules its dates are written with.
import { addDays, easterSunday, nthWeekday, type CivilDate } from './dates';
import { eidAlFitrDates } from './islamic';
import { datesOfLunarDay, lunarNewYearsEve } from './lunar';
import { qingming } from './solarTerms';

export type MarketingTone = 'green' | 'red' | 'purple' | 'yellow' | 'blue';
export type MarketingDateType = 'platform' | 'fixed' | 'lunar' | 'editorial';
export type MarketingConfidence = 'confirmed' | 'estimated' | 'editorial';

// ---------------------------------------------------------------------------------------------------------
// Date rules

export interface Occurrence {
  date: CivilDate;
  /** Set when the lunar date text depends on the year (New Year's Eve is 廿九 or 三十). */
  lunarDate?: string;
}

export type DateRule = (year: number) => Occurrence[];

export const fixed =
  (month: number, day: number): DateRule =>
  (year) => [{ date: { year, month, day } }];
export const nth =
  (month: number, weekdayWanted: number, n: number, offset = 0): DateRule =>
  (year) => [{ date: addDays(nthWeekday(year, month, weekdayWanted, n), offset) }];
export const easter =
  (offset: number): DateRule =>
  (year) => [{ date: addDays(easterSunday(year), offset) }];
export const lunar =
  (month: number, day: number): DateRule =>
  (year) =>
    datesOfLunarDay(year, month, day).map((date) => ({ date }));
export const lunarEve: DateRule = (year) => {
  const eve = lunarNewYearsEve(year);
  return eve ? [{ date: eve.date, lunarDate: `农历${eve.lunarName}` }] : [];
};
export const qingmingRule: DateRule = (year) => [{ date: qingming(year) }];
export const eidRule: DateRule = (year) => eidAlFitrDates(year).map((date) => ({ date }));

export const SUNDAY = 0;
export const MONDAY = 1;
export const THURSDAY = 4;

// ---------------------------------------------------------------------------------------------------------
// Event content

/** 'all': every profile the caller passes; 'domestic': the domestic ids; `then`: the domestic ids followed by these. */
export type PlatformIdsRule = 'all' | 'domestic' | { then: string[] } | string[];
export const DOMESTIC_SEA: PlatformIdsRule = { then: ['shopee', 'lazada'] };

export interface EventSeed {
  when: DateRule;
  label: string;
  title: string | ((year: number) => string);
  market: string;
  platform: string;
  ids: PlatformIdsRule;
  tone: MarketingTone;
  stage: string;
  tools: string[];
  detail: string;
  preparation: [string, string, string];
  lunarDate?: string;
  category?: string;
  products?: string[];
  tips?: string[];
  confidence?: MarketingConfidence;
  sourceLabel?: string;
  /** Dates a platform announces each year: known for the reference year only, estimated for the others. */
  announcedYearly?: boolean;
}

export interface GroupDefaults {
  dateType: MarketingDateType;
  confidence: MarketingConfidence;
  sourceLabel: string;
}
