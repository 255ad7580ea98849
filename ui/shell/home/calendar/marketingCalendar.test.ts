import { describe, expect, it } from 'vitest';
import { platformProfiles } from '../../../core/platformProfiles';
import { lunarDate, lunarDayName } from './lunar';
import {
  confidenceLabel,
  createMarketingCalendarEvents,
  dateTypeLabel,
  domesticMarketingPlatformIds,
  type MarketingCalendarEvent,
} from './marketingCalendar';

const ALL_IDS = platformProfiles.map((profile) => profile.id);
const mmdd = (event: MarketingCalendarEvent) =>
  `${String(event.month).padStart(2, '0')}-${String(event.day).padStart(2, '0')}`;
const byLabel = (events: MarketingCalendarEvent[], label: string) => events.filter((event) => event.label === label);

// The publisher's checked calendar of the reference year, in group and row order.
const CALENDAR_2026: ReadonlyArray<[string, string]> = [
  ['Global 新年', '01-01'],
  ['Global 情人节', '02-14'],
  ['CN 春节', '02-17'],
  ['CN 女王节', '03-08'],
  ['UK 母亲节', '03-15'],
  ['ME 开斋节', '03-20'],
  ['US/EU 复活节', '04-05'],
  ['MX 五月五日', '05-05'],
  ['US 母亲节', '05-10'],
  ['US 纪念日', '05-25'],
  ['CN 618 预热', '06-01'],
  ['SEA 6.6', '06-06'],
  ['SEA 6.12', '06-12'],
  ['CN 618', '06-18'],
  ['US Juneteenth', '06-19'],
  ['US/UK 父亲节', '06-21'],
  ['Global 夏季', '06-21'],
  ['US Prime 备货', '06-15'],
  ['US Prime', '06-23'],
  ['Global 暑期', '07-15'],
  ['US 返校季', '08-12'],
  ['SEA 8.8', '08-18'],
  ['US 劳动节', '09-07'],
  ['SEA 9.9', '09-09'],
  ['US 万圣节', '10-31'],
  ['CN 双11', '11-11'],
  ['US 感恩节', '11-26'],
  ['US 黑五', '11-27'],
  ['Global 网一', '11-30'],
  ['SEA 12.12', '12-12'],
  ['Global 圣诞', '12-25'],
  ['CN 元旦', '01-01'],
  ['CN 清明', '04-05'],
  ['CN 劳动节', '05-01'],
  ['CN 青年节', '05-04'],
  ['Global 母亲节', '05-10'],
  ['CN 护士节', '05-12'],
  ['CN 520', '05-20'],
  ['CN 端午', '06-19'],
  ['CN 七夕', '08-19'],
  ['CN 中秋', '09-25'],
  ['Global 平安夜', '12-24'],
  ['农历 腊八', '01-26'],
  ['农历 小年', '02-10'],
  ['农历 除夕', '02-16'],
  ['农历 元宵', '03-03'],
  ['农历 龙抬头', '03-20'],
  ['农历 中元', '08-27'],
  ['农历 重阳', '10-18'],
  ['农历 寒衣', '11-09'],
  ['CN 1月选品', '01-02'],
  ['CN 2月选品', '02-02'],
  ['CN 3月选品', '03-02'],
  ['CN 4月选品', '04-02'],
  ['CN 5月选品', '05-02'],
  ['CN 6月选品', '06-02'],
  ['CN 7月选品', '07-02'],
  ['CN 8月选品', '08-02'],
  ['CN 9月选品', '09-02'],
  ['CN 10月选品', '10-02'],
  ['CN 11月选品', '11-02'],
  ['CN 12月选品', '12-02'],
  ['Amazon 1月选品', '01-03'],
  ['Shopify 2月选品', '02-03'],
  ['TikTok 3月选品', '03-04'],
  ['Shopee 4月选品', '04-03'],
  ['Lazada 5月选品', '05-03'],
  ['Amazon 7月选品', '07-03'],
  ['SEA 9月选品', '09-03'],
  ['Shopify 10月选品', '10-03'],
  ['Global 11月选品', '11-03'],
  ['Global 12月选品', '12-03'],
];

describe('createMarketingCalendarEvents for 2026', () => {
  const events = createMarketingCalendarEvents(ALL_IDS, domesticMarketingPlatformIds, 2026);

  it('computes every date of the checked 2026 calendar, in group and row order', () => {
    expect(events.map((event) => [event.label, mmdd(event)])).toEqual(CALENDAR_2026);
    expect(events.every((event) => event.year === 2026)).toBe(true);
  });

  it.each([
    ['platform', 0, 31, '平台大促/公开节日资料'],
    ['fixed', 31, 11, '中国及国际公开节日资料'],
    ['lunar', 42, 8, '2026 公历农历对照表'],
    ['editorial', 50, 12, '本地选品表与运营建议'],
    ['editorial', 62, 10, '跨境平台选品建议'],
  ])('group %s from %i holds %i events with its defaults', (dateType, from, count, sourceLabel) => {
    const group = events.slice(from, from + count);
    expect(group).toHaveLength(count);
    for (const event of group) {
      expect(event.dateType).toBe(dateType);
      if (event.label !== 'ME 开斋节') expect(event.sourceLabel).toBe(sourceLabel);
    }
  });

  it('lets the Eid event set its own confidence and source', () => {
    const [eid] = byLabel(events, 'ME 开斋节');
    expect(eid).toMatchObject({
      month: 3,
      day: 20,
      confidence: 'estimated',
      sourceLabel: '伊斯兰节日按地区视月确认',
      dateType: 'platform',
    });
    expect(events.filter((event) => event.confidence === 'estimated')).toHaveLength(1);
  });

  it('keeps the optional fields in the shapes of each group', () => {
    const counts = (list?: string[]) => list?.length ?? 0;
    for (const event of events) expect(event.preparation).toHaveLength(3);
    expect(
      events
        .slice(0, 31)
        .filter((event) => event.lunarDate !== undefined)
        .map((event) => event.label),
    ).toEqual(['CN 春节']);
    for (const event of events.slice(31, 42)) {
      expect(counts(event.recommendedProducts)).toBeGreaterThanOrEqual(5);
      expect(counts(event.recommendedProducts)).toBeLessThanOrEqual(6);
      expect(counts(event.materialTips)).toBe(3);
      expect(event.category).toBeTruthy();
    }
    expect(
      events
        .slice(31, 42)
        .filter((event) => event.lunarDate)
        .map((event) => event.lunarDate),
    ).toEqual(['农历五月初五', '农历七月初七', '农历八月十五']);
    for (const event of events.slice(42, 50)) {
      expect([counts(event.recommendedProducts), counts(event.materialTips)]).toEqual([5, 3]);
      expect(event.lunarDate).toMatch(/农历/);
    }
    const domestic = events.slice(50, 62);
    expect(domestic.map((event) => counts(event.recommendedProducts))).toEqual([8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 7, 8]);
    expect(domestic.map((event) => counts(event.materialTips))).toEqual([3, 3, 3, 3, 3, 4, 3, 3, 4, 3, 3, 4]);
    for (const event of events.slice(62))
      expect([counts(event.recommendedProducts), counts(event.materialTips)]).toEqual([6, 3]);
  });

  it('shows the two complete events as published', () => {
    const [newYear] = byLabel(events, 'Global 新年');
    expect(newYear.detail).toBe('新年适合做焕新、健身、家居整理、办公效率和礼品类商品活动。');
    expect(newYear.preparation).toEqual(['整理新年主题卖点', '准备焕新场景图', '复盘上一年热卖素材']);
    const [xiaonian] = byLabel(events, '农历 小年');
    expect(xiaonian).toMatchObject({
      lunarDate: '北方农历腊月廿三',
      category: '春节前置 / 年货冲刺',
      recommendedProducts: ['春联福字', '灯笼挂饰', '厨房清洁', '年货礼盒', '收纳用品'],
      materialTips: ['春节红色氛围图', '年货清单图', '家庭清洁场景图'],
      preparation: ['确认春节发货截止', '准备年货冲刺主图', '检查库存和物流提示'],
    });
    expect(byLabel(events, '农历 除夕')[0].lunarDate).toBe('农历腊月廿九');
  });

  it('expands all profiles, domestic ids and the written-out lists', () => {
    expect(byLabel(events, 'CN 元旦')[0].platformIds).toEqual(ALL_IDS);
    expect(byLabel(events, 'CN 春节')[0].platformIds).toEqual([...domesticMarketingPlatformIds, 'shopee', 'lazada']);
    expect(byLabel(events, 'CN 女王节')[0].platformIds).toEqual([...domesticMarketingPlatformIds, 'tiktok-shop']);
    expect(byLabel(events, 'CN 618')[0].platformIds).toEqual(domesticMarketingPlatformIds);
    expect(byLabel(events, '农历 寒衣')[0].platformIds).toEqual(['淘宝-天猫', '京东', '拼多多']);
    expect(
      createMarketingCalendarEvents(['x'], ['y'], 2026).find((event) => event.label === 'CN 元旦')?.platformIds,
    ).toEqual(['x']);
  });

  it('returns a new array with new lists on every call', () => {
    const again = createMarketingCalendarEvents(ALL_IDS, domesticMarketingPlatformIds, 2026);
    expect(again).not.toBe(events);
    again[0].preparation.push('changed');
    expect(createMarketingCalendarEvents(ALL_IDS)[0].preparation).toHaveLength(3);
  });
});

describe('createMarketingCalendarEvents for other years', () => {
  it.each([
    // year, 春节, 端午, 七夕, 中秋, 清明, 复活节, 感恩节, 除夕 lunar date
    [2000, '02-05', '06-06', '08-06', '09-12', '04-04', '04-23', '11-23', null],
    [2008, '02-07', '06-08', '08-07', '09-14', '04-04', '03-23', '11-27', '农历腊月三十'],
    [2020, '01-25', '06-25', '08-25', '10-01', '04-04', '04-12', '11-26', '农历腊月三十'],
    [2023, '01-22', '06-22', '08-22', '09-29', '04-05', '04-09', '11-23', '农历腊月三十'],
    [2024, '02-10', '06-10', '08-10', '09-17', '04-04', '03-31', '11-28', '农历腊月三十'],
    [2025, '01-29', '05-31', '08-29', '10-06', '04-04', '04-20', '11-27', '农历腊月廿九'],
    // The new moon of 6 February 2027 comes at 23:56 in Beijing: the lunar new year is that day.
    [2027, '02-06', '06-09', '08-08', '09-15', '04-05', '03-28', '11-25', '农历腊月廿九'],
  ])(
    '%i: festivals move with their calendars',
    (year, spring, dragon, qixi, midAutumn, qingmingDay, easterDay, thanksgiving, eveLunar) => {
      const events = createMarketingCalendarEvents(ALL_IDS, domesticMarketingPlatformIds, year);
      const dateOf = (label: string) => byLabel(events, label).map(mmdd);
      expect(dateOf('CN 春节')).toEqual([spring]);
      expect(dateOf('CN 端午')).toEqual([dragon]);
      expect(dateOf('CN 七夕')).toEqual([qixi]);
      expect(dateOf('CN 中秋')).toEqual([midAutumn]);
      expect(dateOf('CN 清明')).toEqual([qingmingDay]);
      expect(dateOf('US/EU 复活节')).toEqual([easterDay]);
      expect(dateOf('US 感恩节')).toEqual([thanksgiving]);
      if (eveLunar !== null) expect(byLabel(events, '农历 除夕')[0].lunarDate).toBe(eveLunar);
      expect(byLabel(events, 'US Prime')[0].title).toBe(`Prime Day ${year}`);
    },
  );

  it('marks the yearly announced Prime Day dates as estimates outside the checked year', () => {
    const events = createMarketingCalendarEvents(ALL_IDS, domesticMarketingPlatformIds, 2027);
    expect(byLabel(events, 'US Prime')[0].confidence).toBe('estimated');
    expect(byLabel(events, 'CN 618')[0].confidence).toBe('confirmed');
    expect(byLabel(events, '农历 元宵')[0].sourceLabel).toBe('2027 公历农历对照表');
  });

  it('gives 腊八 twice in a year whose next lunar year starts early and not at all in the year before', () => {
    // The lunar new year 2023 fell on 22 January: 腊八 of that lunar year was 30 December 2022.
    expect(
      byLabel(createMarketingCalendarEvents(ALL_IDS, domesticMarketingPlatformIds, 2022), '农历 腊八').map(mmdd),
    ).toEqual(['01-10', '12-30']);
    expect(
      byLabel(createMarketingCalendarEvents(ALL_IDS, domesticMarketingPlatformIds, 2023), '农历 腊八').map(mmdd),
    ).toEqual([]);
  });

  it.each([1999, 2101, 2026.5, Number.NaN])('refuses the year %s clearly', (year) => {
    expect(() => createMarketingCalendarEvents(ALL_IDS, domesticMarketingPlatformIds, year)).toThrow(
      /仅支持 2000–2100 年的日历/,
    );
  });

  // Every lunar event of every year sits on the lunar day it names (the conversion itself is checked against
  // the platform's Chinese calendar day by day in the lunar tests).
  it('puts every lunar event of 2000–2100 on the lunar day it names', () => {
    const expected: Record<string, [string, number]> = {
      'CN 春节': ['正月', 1],
      'CN 端午': ['五月', 5],
      'CN 七夕': ['七月', 7],
      'CN 中秋': ['八月', 15],
      '农历 腊八': ['腊月', 8],
      '农历 小年': ['腊月', 23],
      '农历 元宵': ['正月', 15],
      '农历 龙抬头': ['二月', 2],
      '农历 中元': ['七月', 15],
      '农历 重阳': ['九月', 9],
      '农历 寒衣': ['十月', 1],
    };
    const failures: string[] = [];
    for (let year = 2000; year <= 2100; year += 1) {
      const events = createMarketingCalendarEvents(ALL_IDS, domesticMarketingPlatformIds, year);
      for (const [label, [monthName, day]] of Object.entries(expected)) {
        const found = byLabel(events, label);
        if (label !== '农历 腊八' && found.length !== 1) failures.push(`${year} ${label}: ${found.length} dates`);
        for (const event of found) {
          const actual = lunarDate(event.year, event.month, event.day);
          if (actual?.monthName !== monthName || actual.day !== day)
            failures.push(`${year} ${label} ${mmdd(event)}: ${JSON.stringify(actual)}`);
        }
      }
      const [eve] = byLabel(events, '农历 除夕');
      const after = new Date(Date.UTC(eve.year, eve.month - 1, eve.day + 1));
      const next = lunarDate(after.getUTCFullYear(), after.getUTCMonth() + 1, after.getUTCDate());
      const self = lunarDate(eve.year, eve.month, eve.day);
      if (
        next?.monthName !== '正月' ||
        next.day !== 1 ||
        `农历${self?.monthName ?? ''}${self?.day === 30 ? '三十' : '廿九'}` !== eve.lunarDate
      ) {
        failures.push(`${year} 除夕 ${mmdd(eve)} ${eve.lunarDate ?? ''}`);
      }
    }
    expect(failures).toEqual([]);
  }, 60_000);
});

describe('labels', () => {
  it.each([
    ['lunar', '农历节点'],
    ['platform', '平台活动'],
    ['seasonal', '季节节点'],
    ['editorial', '运营建议'],
    ['fixed', '固定日期'],
    ['other', '固定日期'],
  ])('date type %s reads %s', (value, label) => expect(dateTypeLabel(value)).toBe(label));
  it.each([
    ['estimated', '预估日期'],
    ['editorial', '运营建议'],
    ['confirmed', '确认日期'],
    ['x', '确认日期'],
  ])('confidence %s reads %s', (value, label) => expect(confidenceLabel(value)).toBe(label));
});

it('names lunar days as month plus day', () => {
  expect(lunarDayName(2026, 2, 17)).toBe('正月初一');
});
