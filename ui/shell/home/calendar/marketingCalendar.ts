// The marketing calendar: 72 events a year in five groups. Dates are rules, not a typed-in table: fixed
// month-days, weekday rules (Mother's Day, Thanksgiving…), Easter, the lunar calendar, the solar term 清明
// and the Islamic calendar, so every year from 2000 to 2100 gets its own dates.
import { addDays, assertSupportedYear, easterSunday, nthWeekday, type CivilDate } from './dates';
import { eidAlFitrDates } from './islamic';
import { LUNAR_DAY_NAMES, datesOfLunarDay, lunarNewYearsEve } from './lunar';
import { qingming } from './solarTerms';

export type MarketingTone = 'green' | 'red' | 'purple' | 'yellow' | 'blue';
export type MarketingDateType = 'platform' | 'fixed' | 'lunar' | 'editorial';
export type MarketingConfidence = 'confirmed' | 'estimated' | 'editorial';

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

// ---------------------------------------------------------------------------------------------------------
// Date rules

interface Occurrence {
  date: CivilDate;
  /** Set when the lunar date text depends on the year (New Year's Eve is 廿九 or 三十). */
  lunarDate?: string;
}

type DateRule = (year: number) => Occurrence[];

const fixed =
  (month: number, day: number): DateRule =>
  (year) => [{ date: { year, month, day } }];
const nth =
  (month: number, weekdayWanted: number, n: number, offset = 0): DateRule =>
  (year) => [{ date: addDays(nthWeekday(year, month, weekdayWanted, n), offset) }];
const easter =
  (offset: number): DateRule =>
  (year) => [{ date: addDays(easterSunday(year), offset) }];
const lunar =
  (month: number, day: number): DateRule =>
  (year) =>
    datesOfLunarDay(year, month, day).map((date) => ({ date }));
const lunarEve: DateRule = (year) => {
  const eve = lunarNewYearsEve(year);
  return eve ? [{ date: eve.date, lunarDate: `农历${eve.lunarName}` }] : [];
};
const qingmingRule: DateRule = (year) => [{ date: qingming(year) }];
const eidRule: DateRule = (year) => eidAlFitrDates(year).map((date) => ({ date }));

const SUNDAY = 0;
const MONDAY = 1;
const THURSDAY = 4;

// ---------------------------------------------------------------------------------------------------------
// Event content

/** 'all': every profile the caller passes; 'domestic': the domestic ids; `then`: the domestic ids followed by these. */
type PlatformIdsRule = 'all' | 'domestic' | { then: string[] } | string[];
const DOMESTIC_SEA: PlatformIdsRule = { then: ['shopee', 'lazada'] };

interface EventSeed {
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

interface GroupDefaults {
  dateType: MarketingDateType;
  confidence: MarketingConfidence;
  sourceLabel: string;
}

const SET = '电商套图生成';
const ROI = 'ROI / 利润计算器';
const GALLERY = '本地画廊';
const TASKS = '任务记录';
const T2I = '文生图';

const PLATFORM_EVENTS: readonly EventSeed[] = [
  {
    when: fixed(1, 1),
    label: 'Global 新年',
    title: '新年营销',
    market: '全球',
    platform: 'Amazon / Shopify / TikTok Shop',
    ids: ['amazon', 'shopify', 'tiktok-shop'],
    tone: 'green',
    stage: '节日营销',
    tools: [SET, GALLERY],
    detail: '新年适合做焕新、健身、家居整理、办公效率和礼品类商品活动。',
    preparation: ['整理新年主题卖点', '准备焕新场景图', '复盘上一年热卖素材'],
  },
  {
    when: fixed(2, 14),
    label: 'Global 情人节',
    title: '情人节',
    market: '全球',
    platform: 'Amazon / Shopify / TikTok Shop',
    ids: ['amazon', 'shopify', 'tiktok-shop'],
    tone: 'red',
    stage: '节日营销',
    tools: [SET, ROI],
    detail: '情人节礼品需求集中在首饰、香氛、鲜花周边、情侣用品和定制礼物，提前两周完成主图和礼盒组合。',
    preparation: ['确定礼盒组合和价格带', '准备情侣场景主图', '核对节前物流时效'],
  },
  {
    when: lunar(1, 1),
    label: 'CN 春节',
    title: '春节 / Lunar New Year',
    market: '中国 / 东南亚华人市场',
    platform: '天猫 / 京东 / Shopee / Lazada',
    ids: DOMESTIC_SEA,
    tone: 'red',
    stage: '节日营销',
    tools: [SET, GALLERY],
    detail: '春节前后是年货、礼盒、服饰和家居焕新的高峰，节中物流放缓，要提前安排发货和客服排班。',
    preparation: ['确认春节停发和恢复时间', '准备新春红色主视觉', '设置节中自动回复'],
    lunarDate: '农历正月初一',
  },
  {
    when: fixed(3, 8),
    label: 'CN 女王节',
    title: "三八女王节 / International Women's Day",
    market: '中国 / 全球女性消费市场',
    platform: '天猫 / 京东 / TikTok Shop',
    ids: { then: ['tiktok-shop'] },
    tone: 'purple',
    stage: '主题促销',
    tools: [SET, ROI],
    detail: '女王节以美妆、护肤、服饰、个护小家电为主，适合做满减和礼赠组合，内容平台种草要提前一周铺开。',
    preparation: ['规划满减和赠品', '准备女性场景种草图', '测算活动价毛利'],
  },
  {
    when: easter(-21),
    label: 'UK 母亲节',
    title: '英国母亲节 / Mothering Sunday',
    market: '英国',
    platform: 'Amazon UK / Shopify',
    ids: ['amazon', 'shopify'],
    tone: 'green',
    stage: '节日营销',
    tools: [SET, ROI],
    detail: '英国母亲节在复活节前三周，鲜花、香氛、家居和个性化礼品需求集中，注意英国站的配送截止日。',
    preparation: ['确认英国站配送截止', '准备礼赠场景图', '设置英国站优惠券'],
  },
  {
    when: eidRule,
    label: 'ME 开斋节',
    title: 'Eid al-Fitr 开斋节',
    market: '中东 / 印尼 / 马来西亚',
    platform: 'Amazon.ae / Noon / Shopee / Lazada',
    ids: ['amazon', 'shopee', 'lazada'],
    tone: 'yellow',
    stage: '节日营销',
    tools: [SET, ROI],
    detail: '斋月后期到开斋节是中东和东南亚的消费高峰，服饰、香氛、家居装饰和礼盒表现突出，日期以各地视月公告为准。',
    preparation: ['斋月中段完成备货', '准备节日金色主视觉', '核对各站点发货时效'],
    confidence: 'estimated',
    sourceLabel: '伊斯兰节日按地区视月确认',
  },
  {
    when: easter(0),
    label: 'US/EU 复活节',
    title: '复活节 / Easter',
    market: '美国 / 英国 / 欧洲 / 澳洲',
    platform: 'Amazon / Shopify',
    ids: ['amazon', 'shopify'],
    tone: 'green',
    stage: '节日营销',
    tools: [SET, GALLERY],
    detail: '复活节带动彩蛋、糖果、儿童玩具、春季家居和户外用品，欧美站点适合做春季主题组合。',
    preparation: ['准备春季彩色主图', '整理儿童与家庭组合', '复用去年节日素材'],
  },
  {
    when: fixed(5, 5),
    label: 'MX 五月五日',
    title: 'Cinco de Mayo',
    market: '墨西哥 / 美国拉美消费市场',
    platform: 'Amazon / Shopify / Mercado Libre',
    ids: ['amazon', 'shopify'],
    tone: 'yellow',
    stage: '区域营销',
    tools: [SET, ROI],
    detail: 'Cinco de Mayo 在美国拉美社区很热，派对用品、餐具、装饰和户外烧烤类商品适合做主题促销。',
    preparation: ['准备派对场景图', '挑选派对和餐饮类商品', '测算促销价利润'],
  },
  {
    when: nth(5, SUNDAY, 2),
    label: 'US 母亲节',
    title: '母亲节',
    market: '美国 / 加拿大 / 澳洲',
    platform: 'Amazon / Shopify / TikTok Shop',
    ids: ['amazon', 'shopify', 'tiktok-shop'],
    tone: 'red',
    stage: '节日营销',
    tools: [SET, ROI],
    detail: '美国母亲节在五月第二个周日，首饰、护肤、家居和个性化礼品是主力，礼品卡和包装服务能提升客单价。',
    preparation: ['上线礼品包装选项', '准备母女和家庭场景图', '核对节前配送截止'],
  },
  {
    when: nth(5, MONDAY, -1),
    label: 'US 纪念日',
    title: 'Memorial Day',
    market: '美国',
    platform: 'Amazon / Walmart / Shopify',
    ids: ['amazon', 'shopify'],
    tone: 'blue',
    stage: '长周末促销',
    tools: [ROI, SET],
    detail: '阵亡将士纪念日长周末是夏季开端，户外、烧烤、家具和床垫类商品折扣力度大，适合清库存。',
    preparation: ['测算长周末折扣底线', '准备户外夏季主图', '检查库存深度'],
  },
  {
    when: fixed(6, 1),
    label: 'CN 618 预热',
    title: '618 预热',
    market: '中国',
    platform: '天猫 / 京东',
    ids: 'domestic',
    tone: 'red',
    stage: '预热期',
    tools: [SET, ROI],
    detail: '618 预热期重在加购和收藏，主图、详情页和优惠机制要在预热开始前全部就位。',
    preparation: ['完成 618 主图和详情页', '设置预售和定金规则', '测算满减后利润'],
  },
  {
    when: fixed(6, 6),
    label: 'SEA 6.6',
    title: 'Shopee 6.6',
    market: '东南亚',
    platform: 'Shopee',
    ids: ['shopee'],
    tone: 'yellow',
    stage: '平台大促',
    tools: [SET, GALLERY],
    detail: 'Shopee 6.6 是年中第一个双数日大促，免运和限时秒杀流量集中，适合主推高性价比单品。',
    preparation: ['报名平台秒杀活动', '准备促销角标主图', '确认免运门槛'],
  },
  {
    when: fixed(6, 12),
    label: 'SEA 6.12',
    title: 'Lazada 6.12',
    market: '东南亚',
    platform: 'Lazada',
    ids: ['lazada'],
    tone: 'blue',
    stage: '平台大促',
    tools: [ROI, SET],
    detail: 'Lazada 6.12 年中大促以品牌折扣和跨店满减为主，提前测算各站点的佣金和物流成本。',
    preparation: ['测算各站点活动利润', '准备年中大促主图', '检查海外仓库存'],
  },
  {
    when: fixed(6, 18),
    label: 'CN 618',
    title: '618 大促',
    market: '中国',
    platform: '天猫 / 京东',
    ids: 'domestic',
    tone: 'red',
    stage: '爆发期',
    tools: [SET, ROI, TASKS],
    detail: '618 当天是全年上半年的成交高峰，关注实时转化和库存，及时替换点击率低的主图。',
    preparation: ['盯紧实时转化数据', '准备备用主图替换', '安排客服和发货人手'],
  },
  {
    when: fixed(6, 19),
    label: 'US Juneteenth',
    title: 'Juneteenth',
    market: '美国',
    platform: 'Amazon / Shopify',
    ids: ['amazon', 'shopify'],
    tone: 'blue',
    stage: '文化节点',
    tools: [T2I, GALLERY],
    detail: 'Juneteenth 是美国联邦假日，文化主题的服饰、家居装饰和图书适合用尊重的方式做内容营销。',
    preparation: ['核对文化主题表达', '准备文化主题素材', '避免不当促销用语'],
  },
  {
    when: nth(6, SUNDAY, 3),
    label: 'US/UK 父亲节',
    title: '父亲节',
    market: '美国 / 英国 / 加拿大',
    platform: 'Amazon / Shopify / TikTok Shop',
    ids: ['amazon', 'shopify', 'tiktok-shop'],
    tone: 'green',
    stage: '节日营销',
    tools: [SET, T2I],
    detail: '父亲节在六月第三个周日，工具、户外、电子配件、剃须护理和服饰是热门品类。',
    preparation: ['挑选男士礼品组合', '准备户外和工具场景图', '设置节日优惠券'],
  },
  {
    when: fixed(6, 21),
    label: 'Global 夏季',
    title: '夏季上新',
    market: '全球',
    platform: 'Shopify',
    ids: ['shopify', 'tiktok-shop', '小红书'],
    tone: 'purple',
    stage: '选品上新',
    tools: [SET, GALLERY],
    detail: '夏至前后是夏季新品集中上架的时机，清凉、防晒、泳装和户外用品适合用明亮的场景图。',
    preparation: ['确定夏季新品清单', '拍摄或生成夏日场景图', '更新店铺首页横幅'],
  },
  {
    when: fixed(6, 15),
    label: 'US Prime 备货',
    title: 'Prime Day 备货',
    market: '美国 / 欧洲 / 日本',
    platform: 'Amazon',
    ids: ['amazon', 'rakuten'],
    tone: 'blue',
    stage: '备货期',
    tools: [ROI, SET],
    detail: 'Prime Day 前要完成入仓和秒杀提报，按去年销量和广告预算测算备货量，避免断货。',
    preparation: ['确认 FBA 入仓截止', '提报秒杀和优惠券', '测算广告预算和利润'],
    announcedYearly: true,
  },
  {
    when: fixed(6, 23),
    label: 'US Prime',
    title: (year) => `Prime Day ${year}`,
    market: '美国 / 欧洲 / 日本',
    platform: 'Amazon',
    ids: ['amazon', 'rakuten'],
    tone: 'blue',
    stage: '爆发期',
    tools: [ROI, SET],
    detail: 'Prime Day 是亚马逊会员日大促，流量和转化集中爆发，关注广告竞价和库存消耗速度。',
    preparation: ['监控广告竞价', '准备会员专享价主图', '每日复盘库存消耗'],
    announcedYearly: true,
  },
  {
    when: fixed(7, 15),
    label: 'Global 暑期',
    title: '暑期促销',
    market: '全球',
    platform: 'Shopify / TikTok Shop',
    ids: ['shopify', 'tiktok-shop', '小红书'],
    tone: 'purple',
    stage: '季节营销',
    tools: [SET, T2I],
    detail: '暑期是旅行、户外、水上用品和儿童用品的旺季，短视频和直播带货适合展示使用场景。',
    preparation: ['准备旅行和户外场景图', '规划短视频脚本', '设置暑期组合优惠'],
  },
  {
    when: fixed(8, 12),
    label: 'US 返校季',
    title: '返校季',
    market: '美国 / 加拿大',
    platform: 'Amazon / Shopify',
    ids: ['amazon', 'shopify'],
    tone: 'green',
    stage: '选品营销',
    tools: [SET, ROI],
    detail: '返校季覆盖文具、书包、电子产品、宿舍用品和服饰，八月中旬是购买高峰。',
    preparation: ['整理返校商品清单', '准备校园场景主图', '测算组合装利润'],
  },
  {
    when: fixed(8, 18),
    label: 'SEA 8.8',
    title: 'Shopee 8.8 复盘',
    market: '东南亚',
    platform: 'Shopee',
    ids: ['shopee'],
    tone: 'yellow',
    stage: '复盘期',
    tools: [GALLERY, TASKS],
    detail: '8.8 大促结束后复盘各商品的点击、转化和退货，把表现好的素材留作 9.9 的基础。',
    preparation: ['导出大促销售数据', '整理高点击素材', '记录退货原因'],
  },
  {
    when: nth(9, MONDAY, 1),
    label: 'US 劳动节',
    title: 'Labor Day',
    market: '美国',
    platform: 'Amazon / Walmart / Shopify',
    ids: ['amazon', 'shopify'],
    tone: 'blue',
    stage: '长周末促销',
    tools: [ROI, SET],
    detail: '劳动节长周末标志夏季结束，家具、家电、床垫和夏季清仓商品折扣力度大。',
    preparation: ['规划夏季清仓折扣', '准备长周末促销图', '检查秋季新品到货'],
  },
  {
    when: fixed(9, 9),
    label: 'SEA 9.9',
    title: '9.9 大促',
    market: '东南亚',
    platform: 'Shopee / Lazada',
    ids: ['shopee', 'lazada'],
    tone: 'yellow',
    stage: '平台大促',
    tools: [SET, GALLERY],
    detail: '9.9 开启东南亚下半年大促季，免运和超级品牌日流量大，适合测试新品和冲量。',
    preparation: ['报名平台大促活动', '准备大促角标主图', '确认免运和优惠券'],
  },
  {
    when: fixed(10, 31),
    label: 'US 万圣节',
    title: 'Halloween',
    market: '美国 / 英国 / 加拿大',
    platform: 'Amazon / Shopify / TikTok Shop',
    ids: ['amazon', 'shopify', 'tiktok-shop'],
    tone: 'purple',
    stage: '节日营销',
    tools: [SET, T2I],
    detail: '万圣节服饰、装饰、糖果和派对用品在十月持续走高，九月底前要完成上架和入仓。',
    preparation: ['九月底前完成入仓', '准备暗黑和南瓜主题图', '规划短视频创意'],
  },
  {
    when: fixed(11, 11),
    label: 'CN 双11',
    title: "双 11 / Singles' Day",
    market: '中国 / 全球跨境',
    platform: '天猫 / 京东 / AliExpress',
    ids: 'domestic',
    tone: 'red',
    stage: '年度大促',
    tools: [SET, ROI, TASKS],
    detail: '双 11 是全年最大的成交节点，预售、定金和跨店满减规则复杂，利润测算和素材批量生成要提前一个月完成。',
    preparation: ['测算各档满减利润', '批量生成大促主图', '安排仓储和客服排班'],
  },
  {
    when: nth(11, THURSDAY, 4),
    label: 'US 感恩节',
    title: 'Thanksgiving',
    market: '美国',
    platform: 'Amazon / Shopify / Walmart',
    ids: ['amazon', 'shopify'],
    tone: 'green',
    stage: '节日营销',
    tools: [SET, GALLERY],
    detail: '感恩节以厨房、餐具、家居装饰和家庭聚会用品为主，也是黑五流量的起点。',
    preparation: ['准备家庭聚会场景图', '确认黑五商品价格', '检查库存和入仓'],
  },
  {
    when: nth(11, THURSDAY, 4, 1),
    label: 'US 黑五',
    title: 'Black Friday',
    market: '美国 / 英国 / 欧洲 / 澳洲',
    platform: 'Amazon / Shopify / TikTok Shop',
    ids: ['amazon', 'shopify', 'tiktok-shop', 'ebay'],
    tone: 'red',
    stage: '年度大促',
    tools: [SET, ROI, TASKS],
    detail: '黑色星期五是欧美全年最大的购物日，折扣力度和广告竞价都到顶峰，提前锁定库存和广告预算。',
    preparation: ['确定黑五折扣和预算', '准备黑五主视觉', '监控广告和库存'],
  },
  {
    when: nth(11, THURSDAY, 4, 4),
    label: 'Global 网一',
    title: 'Cyber Monday',
    market: '全球跨境',
    platform: 'Amazon / Shopify',
    ids: ['amazon', 'shopify', 'ebay'],
    tone: 'blue',
    stage: '年度大促',
    tools: [SET, ROI],
    detail: '网络星期一延续黑五热度，电子产品、配件和线上专享优惠表现突出，适合做最后冲量。',
    preparation: ['设置线上专享折扣', '更新网一主图角标', '复盘黑五转化'],
  },
  {
    when: fixed(12, 12),
    label: 'SEA 12.12',
    title: '12.12 年终大促',
    market: '东南亚 / 中国',
    platform: 'Shopee / Lazada / 天猫',
    ids: ['shopee', 'lazada', '淘宝-天猫', '京东', '拼多多', '抖音电商', '快手电商'],
    tone: 'yellow',
    stage: '年终大促',
    tools: [SET, GALLERY],
    detail: '12.12 是年终最后一个平台大促，年货前置、礼盒和冬季商品适合冲刺全年业绩。',
    preparation: ['报名年终大促活动', '准备冬季和礼盒主图', '确认年底物流时效'],
  },
  {
    when: fixed(12, 25),
    label: 'Global 圣诞',
    title: 'Christmas',
    market: '美国 / 欧洲 / 澳洲 / 全球',
    platform: 'Amazon / Shopify / TikTok Shop',
    ids: ['amazon', 'shopify', 'tiktok-shop', 'ebay'],
    tone: 'green',
    stage: '节日营销',
    tools: [SET, ROI],
    detail: '圣诞礼品季从十一月持续到十二月中旬，节前配送截止后转向礼品卡和数字商品。',
    preparation: ['公布节前配送截止日', '准备圣诞礼品场景图', '设置礼品卡和包装'],
  },
];

const FIXED_HOLIDAYS: readonly EventSeed[] = [
  {
    when: fixed(1, 1),
    label: 'CN 元旦',
    title: '元旦 / New Year',
    market: '中国 / 全球',
    platform: '全平台',
    ids: 'all',
    tone: 'green',
    stage: '节日营销',
    tools: [SET, GALLERY],
    category: '法定节假日 / 新年焕新',
    detail: '元旦是新年第一个节点，焕新、礼赠、年会和出行类商品适合做跨年主题活动。',
    preparation: ['准备跨年主视觉', '设置新年优惠券', '复盘去年爆款素材'],
    products: ['新年日历', '家居收纳', '保温杯', '围巾手套', '年会礼品'],
    tips: ['跨年倒计时氛围图', '新年焕新对比图', '礼品组合平铺图'],
  },
  {
    when: qingmingRule,
    label: 'CN 清明',
    title: '清明节 / Qingming Festival',
    market: '中国',
    platform: '淘宝/天猫 / 京东 / 拼多多 / 内容电商',
    ids: 'domestic',
    tone: 'green',
    stage: '节日营销',
    tools: [SET, GALLERY],
    category: '传统节日 / 春季出行',
    detail: '清明小长假兼顾祭扫和踏青，春季出行、户外和青团等时令食品需求上升。',
    preparation: ['准备春季出行主图', '挑选时令食品', '确认假期发货安排'],
    products: ['户外野餐垫', '防晒帽', '青团礼盒', '便携水杯', '春季外套'],
    tips: ['春日踏青场景图', '野餐平铺图', '清新绿色主视觉'],
  },
  {
    when: fixed(5, 1),
    label: 'CN 劳动节',
    title: '劳动节小长假',
    market: '中国 / 全球多国',
    platform: '淘宝/天猫 / 京东 / 拼多多 / 内容电商',
    ids: 'domestic',
    tone: 'red',
    stage: '假期营销',
    tools: [SET, ROI],
    category: '法定节假日 / 小长假出游',
    detail: '五一小长假是出游高峰，旅行装备、防晒、户外和家居清洁类商品适合做假期专题。',
    preparation: ['规划假期专题页', '测算假期折扣利润', '安排假期客服值班'],
    products: ['旅行收纳包', '防晒喷雾', '露营椅', '行李箱', '便携风扇', '家居清洁套装'],
    tips: ['出游打包场景图', '户外露营氛围图', '假期倒计时海报'],
  },
  {
    when: fixed(5, 4),
    label: 'CN 青年节',
    title: '青年节',
    market: '中国',
    platform: '淘宝/天猫 / 抖音电商 / 小红书',
    ids: 'domestic',
    tone: 'blue',
    stage: '内容营销',
    tools: [SET, T2I],
    category: '人群主题 / 内容种草',
    detail: '青年节适合面向年轻人做潮流、数码、运动和个性化内容，内容平台种草效果更好。',
    preparation: ['策划年轻人主题内容', '准备潮流风格主图', '联系达人种草'],
    products: ['蓝牙耳机', '潮流卫衣', '运动水壶', '桌面摆件', '手机配件'],
    tips: ['青春活力场景图', '潮流穿搭平铺图', '数码桌搭图'],
  },
  {
    when: nth(5, SUNDAY, 2),
    label: 'Global 母亲节',
    title: "母亲节 / Mother's Day",
    market: '中国 / 美国 / 加拿大 / 澳洲',
    platform: '全平台',
    ids: 'all',
    tone: 'red',
    stage: '礼品营销',
    tools: [SET, ROI],
    category: '节日礼赠 / 家庭场景',
    detail: '母亲节是上半年最重要的礼赠节点之一，护肤、首饰、按摩和家居类礼品需求集中。',
    preparation: ['上线礼盒和贺卡服务', '准备温馨家庭场景图', '核对节前送达时效'],
    products: ['护肤礼盒', '按摩仪', '丝巾', '首饰', '鲜花周边', '保温杯'],
    tips: ['温馨家庭场景图', '礼盒开箱图', '手写贺卡特写'],
  },
  {
    when: fixed(5, 12),
    label: 'CN 护士节',
    title: '护士节',
    market: '中国 / 医护人群礼赠',
    platform: '淘宝/天猫 / 京东 / 内容电商',
    ids: 'domestic',
    tone: 'green',
    stage: '人群营销',
    tools: [SET, GALLERY],
    category: '职业人群 / 礼赠',
    detail: '护士节适合面向医护人群做舒适鞋服、护手和团体礼赠，宣传语要真诚克制。',
    preparation: ['准备团购礼赠方案', '整理舒适类商品', '核对宣传用语'],
    products: ['护士鞋', '护手霜', '保温杯', '压力袜', '团体礼盒'],
    tips: ['医护致敬海报', '舒适鞋履细节图', '团购礼盒平铺图'],
  },
  {
    when: fixed(5, 20),
    label: 'CN 520',
    title: '520 表白日',
    market: '中国',
    platform: '淘宝/天猫 / 京东 / 抖音电商 / 小红书',
    ids: 'domestic',
    tone: 'purple',
    stage: '礼品营销',
    tools: [SET, T2I],
    category: '情感礼赠 / 内容种草',
    detail: '520 是国内网络情人节，首饰、香水、鲜花和情侣用品在内容平台种草效果好。',
    preparation: ['准备情侣礼盒组合', '策划表白主题内容', '设置刻字等定制服务'],
    products: ['情侣对戒', '香水礼盒', '永生花', '情侣睡衣', '定制相册', '巧克力礼盒'],
    tips: ['浪漫粉色氛围图', '礼物开箱特写', '情侣场景图'],
  },
  {
    when: lunar(5, 5),
    label: 'CN 端午',
    title: '端午节 / Dragon Boat Festival',
    market: '中国 / 东南亚华人市场',
    platform: '淘宝/天猫 / 京东 / 拼多多 / Shopee / Lazada',
    ids: DOMESTIC_SEA,
    tone: 'green',
    stage: '传统节日',
    tools: [SET, GALLERY],
    lunarDate: '农历五月初五',
    category: '传统节日 / 食品礼赠',
    detail: '端午以粽子礼盒、香囊、咸鸭蛋和企业团购为主，食品类注意保质期和冷链时效。',
    preparation: ['确认食品保质期和冷链', '准备国风主视觉', '规划企业团购价'],
    products: ['粽子礼盒', '香囊挂饰', '咸鸭蛋', '艾草贴', '茶叶礼盒'],
    tips: ['国风龙舟主题图', '粽子礼盒开箱图', '绿色植物氛围图'],
  },
  {
    when: lunar(7, 7),
    label: 'CN 七夕',
    title: '七夕节',
    market: '中国',
    platform: '淘宝/天猫 / 京东 / 抖音电商 / 小红书',
    ids: 'domestic',
    tone: 'purple',
    stage: '礼品营销',
    tools: [SET, ROI],
    lunarDate: '农历七月初七',
    category: '传统情人节 / 礼赠',
    detail: '七夕是中国传统情人节，首饰、香水、包袋和定制礼物需求集中，提前一周完成发货最稳妥。',
    preparation: ['准备七夕礼盒组合', '确认节前送达时效', '设置定制刻字服务'],
    products: ['银饰项链', '香水', '手提包', '永生花', '定制礼物', '情侣手表'],
    tips: ['鹊桥星空氛围图', '礼盒特写图', '情侣互动场景图'],
  },
  {
    when: lunar(8, 15),
    label: 'CN 中秋',
    title: '中秋节 / Mid-Autumn Festival',
    market: '中国 / 东南亚华人市场',
    platform: '淘宝/天猫 / 京东 / 拼多多 / Shopee / Lazada',
    ids: DOMESTIC_SEA,
    tone: 'yellow',
    stage: '礼品营销',
    tools: [SET, ROI],
    lunarDate: '农历八月十五',
    category: '传统节日 / 礼盒团购',
    detail: '中秋以月饼礼盒、茶酒礼品和企业团购为主，团购订单要提前锁定产能和物流。',
    preparation: ['锁定礼盒产能', '准备团圆主题主图', '测算团购阶梯价'],
    products: ['月饼礼盒', '茶叶礼盒', '坚果礼盒', '红酒礼盒', '灯笼'],
    tips: ['团圆赏月场景图', '礼盒开箱图', '金色月光氛围图'],
  },
  {
    when: fixed(12, 24),
    label: 'Global 平安夜',
    title: '平安夜 / Christmas Eve',
    market: '中国 / 美国 / 欧洲 / 全球',
    platform: '全平台',
    ids: 'all',
    tone: 'green',
    stage: '节日营销',
    tools: [SET, GALLERY],
    category: '圣诞礼品季 / 氛围消费',
    detail: '平安夜的苹果礼盒、圣诞装饰和小礼物在国内外都有需求，适合营造节日氛围。',
    preparation: ['准备圣诞氛围主图', '上线平安果礼盒', '确认同城配送时效'],
    products: ['平安果礼盒', '圣诞树', '彩灯', '圣诞袜', '毛绒玩具', '香薰蜡烛'],
    tips: ['圣诞树氛围图', '礼物堆叠图', '暖色灯光场景图'],
  },
];

const LUNAR_FESTIVALS: readonly EventSeed[] = [
  {
    when: lunar(12, 8),
    label: '农历 腊八',
    title: '腊八节',
    market: '中国',
    platform: '淘宝/天猫 / 京东 / 拼多多 / 内容电商',
    ids: 'domestic',
    tone: 'yellow',
    stage: '农历节日',
    tools: [SET, GALLERY],
    lunarDate: '农历腊月初八',
    category: '年货预热 / 食品礼赠',
    detail: '腊八之后年味渐浓，杂粮、腊八粥食材和年货礼盒开始走量，是年货节的起点。',
    preparation: ['上架腊八食材组合', '准备年货预热主图', '规划年货节节奏'],
    products: ['腊八粥食材', '五谷杂粮', '红枣桂圆', '年货礼盒', '保温饭盒'],
    tips: ['热粥氛围图', '杂粮平铺图', '年货预热海报'],
  },
  {
    when: lunar(12, 23),
    label: '农历 小年',
    title: '小年 / 祭灶',
    market: '中国',
    platform: '淘宝/天猫 / 京东 / 拼多多 / 抖音电商',
    ids: 'domestic',
    tone: 'red',
    stage: '农历节日',
    tools: [SET, ROI],
    lunarDate: '北方农历腊月廿三',
    category: '春节前置 / 年货冲刺',
    detail: '小年后年味明显升温，适合年货、清洁、厨房、装饰、礼盒和家居焕新类商品做冲刺素材。',
    preparation: ['确认春节发货截止', '准备年货冲刺主图', '检查库存和物流提示'],
    products: ['春联福字', '灯笼挂饰', '厨房清洁', '年货礼盒', '收纳用品'],
    tips: ['春节红色氛围图', '年货清单图', '家庭清洁场景图'],
  },
  {
    when: lunarEve,
    label: '农历 除夕',
    title: '除夕',
    market: '中国 / 华人市场',
    platform: '全平台',
    ids: 'all',
    tone: 'red',
    stage: '农历节日',
    tools: [SET, GALLERY],
    category: '春节团圆 / 节前收口',
    detail: '除夕前后物流基本停运，重点转向虚拟商品、到店自提和节后预售，同时做好客服自动回复。',
    preparation: ['公告春节发货安排', '设置节后预售', '配置客服自动回复'],
    products: ['年夜饭食材', '红包封', '新衣服饰', '烟花周边', '团圆礼盒'],
    tips: ['年夜饭团圆场景图', '红包特写图', '春节放假公告图'],
  },
  {
    when: lunar(1, 15),
    label: '农历 元宵',
    title: '元宵节',
    market: '中国 / 华人市场',
    platform: '淘宝/天猫 / 京东 / 拼多多 / 内容电商',
    ids: 'domestic',
    tone: 'yellow',
    stage: '农历节日',
    tools: [SET, GALLERY],
    lunarDate: '农历正月十五',
    category: '春节收尾 / 灯会礼品',
    detail: '元宵节是春节的收尾，汤圆、花灯和节后复工用品适合一起做专题。',
    preparation: ['准备元宵灯会主图', '上架汤圆和花灯', '规划节后复工专题'],
    products: ['汤圆礼盒', '花灯', '灯谜卡片', '办公用品', '零食礼包'],
    tips: ['花灯夜景氛围图', '汤圆特写图', '复工桌面场景图'],
  },
  {
    when: lunar(2, 2),
    label: '农历 龙抬头',
    title: '二月二龙抬头',
    market: '中国',
    platform: '淘宝/天猫 / 京东 / 拼多多 / 内容电商',
    ids: 'domestic',
    tone: 'green',
    stage: '农历节日',
    tools: [SET, T2I],
    lunarDate: '农历二月初二',
    category: '春耕 / 焕新 / 理发',
    detail: '龙抬头有理发和春耕的习俗，个护美发、春季焕新和园艺用品适合借势。',
    preparation: ['准备焕新主题主图', '挑选个护和园艺商品', '策划龙抬头内容'],
    products: ['理发器', '洗护套装', '园艺工具', '种子花盆', '春季床品'],
    tips: ['焕新前后对比图', '春耕绿色场景图', '龙元素国风海报'],
  },
  {
    when: lunar(7, 15),
    label: '农历 中元',
    title: '中元节',
    market: '中国 / 港澳台 / 东南亚华人市场',
    platform: '淘宝/天猫 / 京东 / Shopee / Lazada',
    ids: DOMESTIC_SEA,
    tone: 'purple',
    stage: '农历节日',
    tools: [SET, GALLERY],
    lunarDate: '农历七月十五',
    category: '民俗用品 / 家庭祭祀',
    detail: '中元节以民俗和家庭祭祀用品为主，宣传要庄重，避免娱乐化的促销表达。',
    preparation: ['核对宣传用语', '准备庄重风格主图', '确认民俗用品合规'],
    products: ['香烛', '祭祀用品', '素食礼盒', '莲花灯', '茶叶'],
    tips: ['庄重素色主视觉', '商品平铺图', '家庭场景图'],
  },
  {
    when: lunar(9, 9),
    label: '农历 重阳',
    title: '重阳节',
    market: '中国',
    platform: '淘宝/天猫 / 京东 / 拼多多 / 内容电商',
    ids: 'domestic',
    tone: 'green',
    stage: '农历节日',
    tools: [SET, ROI],
    lunarDate: '农历九月初九',
    category: '银发礼赠 / 秋季出游',
    detail: '重阳节是敬老节，保健、按摩、保暖和登山出游类商品适合做银发礼赠专题。',
    preparation: ['准备敬老礼赠方案', '测算礼盒组合利润', '准备秋季出游主图'],
    products: ['按摩椅垫', '保暖护膝', '登山杖', '养生茶', '血压计'],
    tips: ['祖孙温馨场景图', '秋季登高图', '礼盒特写图'],
  },
  {
    when: lunar(10, 1),
    label: '农历 寒衣',
    title: '寒衣节',
    market: '中国北方 / 民俗市场',
    platform: '淘宝/天猫 / 京东 / 拼多多',
    ids: ['淘宝-天猫', '京东', '拼多多'],
    tone: 'blue',
    stage: '农历节日',
    tools: [SET, GALLERY],
    lunarDate: '农历十月初一',
    category: '民俗用品 / 入冬节点',
    detail: '寒衣节标志入冬，北方市场的民俗用品和保暖衣物需求上升，可与入冬保暖专题结合。',
    preparation: ['准备入冬保暖专题', '核对民俗用品表达', '检查冬季库存'],
    products: ['保暖内衣', '羽绒服', '电热毯', '民俗用品', '暖手宝'],
    tips: ['入冬保暖场景图', '冬衣平铺图', '暖色调氛围图'],
  },
];

const DOMESTIC_PLATFORMS_4 = '淘宝/天猫 / 京东 / 拼多多 / 抖音电商';
const DOMESTIC_PLATFORMS_5 = '淘宝/天猫 / 京东 / 拼多多 / 抖音电商 / 小红书';

const DOMESTIC_PICKS: readonly EventSeed[] = [
  {
    when: fixed(1, 2),
    label: 'CN 1月选品',
    title: '一月选品推荐',
    market: '中国',
    platform: DOMESTIC_PLATFORMS_4,
    ids: 'domestic',
    tone: 'purple',
    stage: '月度选品',
    tools: [SET, GALLERY],
    category: '元旦 / 腊八 / 年会',
    detail: '一月承接元旦和年货节前置，年会礼品、保暖用品和腊八食材是重点。',
    preparation: ['确定年货节主推款', '准备年会礼品图', '检查冬季库存'],
    products: ['年会礼品', '保暖内衣', '腊八食材', '新年日历', '暖手宝', '围巾', '坚果礼盒', '办公文具'],
    tips: ['年会颁奖场景图', '冬季保暖平铺图', '新年红色海报'],
  },
  {
    when: fixed(2, 2),
    label: 'CN 2月选品',
    title: '二月选品推荐',
    market: '中国',
    platform: DOMESTIC_PLATFORMS_4,
    ids: 'domestic',
    tone: 'red',
    stage: '月度选品',
    tools: [SET, ROI],
    category: '年货 / 情人节 / 元宵',
    detail: '二月年货、情人节和元宵叠加，要兼顾节前发货截止和节后复工需求。',
    preparation: ['公告春节发货安排', '准备情人节礼盒', '规划节后复工专题'],
    products: ['年货礼盒', '春联福字', '巧克力', '鲜花周边', '汤圆', '新年服饰', '红包封', '办公用品'],
    tips: ['年货清单图', '情人节礼盒图', '元宵花灯图'],
  },
  {
    when: fixed(3, 2),
    label: 'CN 3月选品',
    title: '三月选品推荐',
    market: '中国',
    platform: DOMESTIC_PLATFORMS_5,
    ids: 'domestic',
    tone: 'green',
    stage: '月度选品',
    tools: [SET, GALLERY],
    category: '女王节 / 开学季 / 春游 / 植树节 / 换季',
    detail: '三月以女王节和春季换季为主线，开学和春游用品同步上新。',
    preparation: ['规划女王节满减', '准备春季换季主图', '上新开学用品'],
    products: ['护肤套装', '春季外套', '书包文具', '野餐垫', '园艺盆栽', '运动鞋', '防晒霜', '收纳箱'],
    tips: ['女性自信场景图', '春日出游图', '换季衣橱对比图'],
  },
  {
    when: fixed(4, 2),
    label: 'CN 4月选品',
    title: '四月选品推荐',
    market: '中国',
    platform: DOMESTIC_PLATFORMS_4,
    ids: 'domestic',
    tone: 'yellow',
    stage: '月度选品',
    tools: [SET, GALLERY],
    category: '愚人节 / 清明 / 家装 / 宝宝出行',
    detail: '四月春装和家装旺季，清明出行与宝宝出行用品需求上升。',
    preparation: ['准备家装季主图', '挑选出行用品', '确认清明假期发货'],
    products: ['婴儿推车', '儿童防晒', '家装灯具', '窗帘布艺', '整蛊玩具', '青团礼盒', '户外帐篷', '雨具'],
    tips: ['宝宝出行场景图', '家装前后对比图', '春季绿色主视觉'],
  },
  {
    when: fixed(5, 2),
    label: 'CN 5月选品',
    title: '五月选品推荐',
    market: '中国',
    platform: DOMESTIC_PLATFORMS_5,
    ids: 'domestic',
    tone: 'green',
    stage: '月度选品',
    tools: [SET, ROI],
    category: '劳动节 / 青年节 / 护士节 / 母亲节 / 露营 / 结婚季',
    detail: '五月节点密集，母亲节礼赠、露营装备和结婚季用品是三条主线。',
    preparation: ['排好五月节点日程', '准备母亲节礼盒', '测算露营组合利润'],
    products: ['露营帐篷', '母亲节礼盒', '护士鞋', '喜糖礼盒', '婚庆布置', '运动水壶', '防晒衣', '便携风扇'],
    tips: ['露营氛围图', '母亲节温馨图', '婚礼布置场景图'],
  },
  {
    when: fixed(6, 2),
    label: 'CN 6月选品',
    title: '六月选品推荐',
    market: '中国',
    platform: DOMESTIC_PLATFORMS_4,
    ids: 'domestic',
    tone: 'blue',
    stage: '月度选品',
    tools: [SET, ROI],
    category: '夏季换季 / 儿童节 / 端午 / 毕业季 / 暑假 / 父亲节',
    detail: '六月以 618 为核心，儿童节、端午、毕业季和父亲节轮番登场，夏季清凉商品全面上量。',
    preparation: ['完成 618 选品定价', '准备夏季清凉主图', '规划父亲节礼品'],
    products: ['儿童玩具', '粽子礼盒', '毕业礼物', '凉席', '电风扇', '防晒衣', '剃须刀', '泳装'],
    tips: ['夏日清凉场景图', '儿童节欢乐图', '毕业季纪念图', '父亲节礼品图'],
  },
  {
    when: fixed(7, 2),
    label: 'CN 7月选品',
    title: '七月选品推荐',
    market: '中国',
    platform: DOMESTIC_PLATFORMS_4,
    ids: 'domestic',
    tone: 'yellow',
    stage: '月度选品',
    tools: [SET, GALLERY],
    category: '建党节 / 暑期 / 大暑 / 防晒防雨',
    detail: '七月进入暑期和雨季，防晒、防雨、降温和暑期学习用品是重点。',
    preparation: ['准备暑期专题', '上新防晒防雨用品', '检查高温发货包装'],
    products: ['遮阳伞', '雨衣雨靴', '冰袖', '驱蚊用品', '学习桌', '儿童绘本', '冰垫', '户外水壶'],
    tips: ['烈日防晒场景图', '雨天出行图', '暑期学习桌搭图'],
  },
  {
    when: fixed(8, 2),
    label: 'CN 8月选品',
    title: '八月选品推荐',
    market: '中国',
    platform: DOMESTIC_PLATFORMS_5,
    ids: 'domestic',
    tone: 'purple',
    stage: '月度选品',
    tools: [SET, GALLERY],
    category: '七夕 / 秋冬换季 / 中元节 / 建军节',
    detail: '八月七夕礼赠是高峰，月底开始准备秋冬换季和开学用品。',
    preparation: ['准备七夕礼盒', '规划秋冬上新', '核对中元节宣传用语'],
    products: ['七夕礼盒', '香水', '首饰', '秋季外套', '开学文具', '军旅风服饰', '民俗用品', '保温杯'],
    tips: ['七夕浪漫图', '秋季穿搭图', '开学准备清单图'],
  },
  {
    when: fixed(9, 2),
    label: 'CN 9月选品',
    title: '九月选品推荐',
    market: '中国',
    platform: DOMESTIC_PLATFORMS_4,
    ids: 'domestic',
    tone: 'green',
    stage: '月度选品',
    tools: [SET, ROI],
    category: '开学季 / 教师节 / 中秋 / 结婚季 / 秋季换季',
    detail: '九月开学、教师节和中秋相连，礼盒团购和秋季换季是利润重点。',
    preparation: ['锁定中秋礼盒产能', '准备教师节礼品图', '测算团购阶梯价'],
    products: ['月饼礼盒', '教师节鲜花', '书包', '秋季床品', '喜糖礼盒', '茶叶礼盒', '保温杯', '卫衣'],
    tips: ['中秋团圆图', '教师节感恩图', '开学季场景图', '秋季家居图'],
  },
  {
    when: fixed(10, 2),
    label: 'CN 10月选品',
    title: '十月选品推荐',
    market: '中国',
    platform: DOMESTIC_PLATFORMS_4,
    ids: 'domestic',
    tone: 'red',
    stage: '月度选品',
    tools: [SET, GALLERY],
    category: '国庆 / 旅游装备 / 重阳节 / 婚庆 / 秋冬换季',
    detail: '十月国庆长假带动出游和婚庆，下旬开始为双 11 蓄水。',
    preparation: ['准备国庆出游专题', '规划双 11 预热', '上新秋冬商品'],
    products: ['行李箱', '旅行收纳', '喜糖礼盒', '敬老礼品', '羊毛衫', '户外冲锋衣', '保温壶', '国潮服饰'],
    tips: ['国庆出游图', '婚礼喜庆图', '秋冬穿搭图'],
  },
  {
    when: fixed(11, 2),
    label: 'CN 11月选品',
    title: '十一月选品推荐',
    market: '中国',
    platform: DOMESTIC_PLATFORMS_4,
    ids: 'domestic',
    tone: 'red',
    stage: '月度选品',
    tools: [SET, ROI, TASKS],
    category: '双十一 / 万圣节 / 感恩节 / 立冬 / 滑雪',
    detail: '十一月以双 11 为核心，立冬后保暖和冰雪运动用品需求快速上升。',
    preparation: ['完成双 11 备货', '批量生成大促主图', '规划冬季保暖专题'],
    products: ['羽绒服', '电热毯', '滑雪装备', '万圣节装饰', '感恩节礼盒', '保暖内衣', '加湿器'],
    tips: ['双 11 大促主视觉', '冬季保暖场景图', '冰雪运动图'],
  },
  {
    when: fixed(12, 2),
    label: 'CN 12月选品',
    title: '十二月选品推荐',
    market: '中国',
    platform: DOMESTIC_PLATFORMS_5,
    ids: 'domestic',
    tone: 'green',
    stage: '月度选品',
    tools: [SET, GALLERY],
    category: '双十二 / 平安夜 / 圣诞 / 寒假 / 年货季 / 元旦汇演',
    detail: '十二月双十二、圣诞和年货季前后衔接，寒假和元旦汇演用品同步准备。',
    preparation: ['准备双十二活动', '上新圣诞礼品', '规划年货节选品'],
    products: ['圣诞礼盒', '平安果', '年货礼盒', '寒假学习用品', '演出服', '围巾手套', '保温杯', '春联福字'],
    tips: ['圣诞氛围图', '年货清单图', '寒假学习图', '元旦汇演舞台图'],
  },
];

const CROSS_BORDER_PICKS: readonly EventSeed[] = [
  {
    when: fixed(1, 3),
    label: 'Amazon 1月选品',
    title: 'Amazon 一月选品推荐',
    market: '美国 / 欧洲',
    platform: 'Amazon',
    ids: ['amazon'],
    tone: 'blue',
    stage: '月度选品',
    tools: [SET, ROI],
    category: '新年计划 / 健身 / 家居整理',
    detail: '一月欧美消费者执行新年计划，健身器材、收纳整理和办公效率用品需求上升。',
    preparation: ['准备新年计划主题图', '测算健身类利润', '检查入仓库存'],
    products: ['瑜伽垫', '哑铃', '收纳盒', '计划本', '智能手环', '空气炸锅'],
    tips: ['居家健身场景图', '整理前后对比图', '新年目标清单图'],
  },
  {
    when: fixed(2, 3),
    label: 'Shopify 2月选品',
    title: 'Shopify 二月选品推荐',
    market: '全球独立站',
    platform: 'Shopify',
    ids: ['shopify'],
    tone: 'red',
    stage: '月度选品',
    tools: [SET, GALLERY],
    category: '情人节 / 礼品 / 个性化定制',
    detail: '二月独立站以情人节礼品和个性化定制为主，定制类商品要预留生产时间。',
    preparation: ['上线定制选项', '准备情人节落地页', '确认定制生产周期'],
    products: ['定制项链', '刻字手链', '情侣T恤', '香薰蜡烛', '相框', '礼品盒'],
    tips: ['定制刻字特写', '情人节浪漫图', '礼物开箱图'],
  },
  {
    when: fixed(3, 4),
    label: 'TikTok 3月选品',
    title: 'TikTok Shop 三月选品推荐',
    market: '美国 / 英国 / 东南亚',
    platform: 'TikTok Shop',
    ids: ['tiktok-shop'],
    tone: 'purple',
    stage: '内容种草',
    tools: [SET, T2I],
    category: '春季焕新 / 女性消费 / 生活方式',
    detail: '三月 TikTok Shop 适合用短视频展示春季焕新和女性生活方式商品，强调使用前后对比。',
    preparation: ['规划短视频脚本', '准备焕新对比素材', '联系达人合作'],
    products: ['美妆工具', '春季连衣裙', '发饰', '家居香氛', '保温杯', '手机支架'],
    tips: ['前后对比短视频封面', '春季穿搭图', '生活方式场景图'],
  },
  {
    when: fixed(4, 3),
    label: 'Shopee 4月选品',
    title: 'Shopee 四月选品推荐',
    market: '东南亚',
    platform: 'Shopee',
    ids: ['shopee'],
    tone: 'yellow',
    stage: '月度选品',
    tools: [SET, ROI],
    category: '开斋节后 / 家居 / 美妆 / 母婴',
    detail: '四月东南亚开斋节后消费回落，家居、美妆和母婴刚需品保持稳定，适合做日常款。',
    preparation: ['调整开斋节后价格', '准备家居美妆主图', '测算免运成本'],
    products: ['家居收纳', '防晒霜', '婴儿湿巾', '口红', '床品四件套', '奶瓶'],
    tips: ['热带家居场景图', '美妆试色图', '母婴温馨图'],
  },
  {
    when: fixed(5, 3),
    label: 'Lazada 5月选品',
    title: 'Lazada 五月选品推荐',
    market: '东南亚',
    platform: 'Lazada',
    ids: ['lazada'],
    tone: 'blue',
    stage: '月度选品',
    tools: [SET, ROI],
    category: '母亲节 / 夏季 / 家庭消费',
    detail: '五月 Lazada 以母亲节和家庭消费为主，东南亚全年炎热，降温用品持续走量。',
    preparation: ['准备母亲节礼盒', '测算各站点利润', '上新降温用品'],
    products: ['护肤礼盒', '便携风扇', '厨房小家电', '家庭装零食', '凉感床品', '遮阳伞'],
    tips: ['母亲节家庭图', '清凉夏日图', '厨房使用场景图'],
  },
  {
    when: fixed(7, 3),
    label: 'Amazon 7月选品',
    title: 'Amazon 七月选品推荐',
    market: '美国 / 欧洲 / 日本',
    platform: 'Amazon',
    ids: ['amazon', 'rakuten'],
    tone: 'blue',
    stage: '月度选品',
    tools: [ROI, SET],
    category: '夏季 / 户外 / 返校前置',
    detail: '七月欧美夏季户外和 Prime Day 叠加，下旬开始为返校季备货。',
    preparation: ['复盘 Prime Day 数据', '准备户外夏季主图', '规划返校季备货'],
    products: ['户外帐篷', '冷藏箱', '泳具', '防晒衣', '书包', '笔记本电脑包'],
    tips: ['户外露营图', '海滩场景图', '返校准备清单图'],
  },
  {
    when: fixed(9, 3),
    label: 'SEA 9月选品',
    title: '东南亚九月选品推荐',
    market: '东南亚',
    platform: 'Shopee / Lazada / TikTok Shop',
    ids: ['shopee', 'lazada', 'tiktok-shop'],
    tone: 'yellow',
    stage: '平台大促',
    tools: [SET, ROI],
    category: '9.9 / 校园 / 美妆 / 小家电',
    detail: '九月东南亚以 9.9 大促开局，校园用品、美妆和小家电是主力品类。',
    preparation: ['报名 9.9 活动', '准备大促角标主图', '测算免运和佣金'],
    products: ['蓝牙耳机', '书包', '粉底液', '电热水壶', '台灯', '手机壳'],
    tips: ['大促角标主图', '校园场景图', '小家电使用图'],
  },
  {
    when: fixed(10, 3),
    label: 'Shopify 10月选品',
    title: 'Shopify 十月选品推荐',
    market: '美国 / 英国 / 欧洲',
    platform: 'Shopify',
    ids: ['shopify'],
    tone: 'purple',
    stage: '节日预热',
    tools: [SET, GALLERY],
    category: 'Halloween / BFCM 预热',
    detail: '十月独立站一边做万圣节，一边为黑五网一预热，收集邮件订阅为大促蓄水。',
    preparation: ['上线万圣节落地页', '设置黑五邮件预热', '准备折扣码'],
    products: ['万圣节服装', '南瓜灯', '派对装饰', '秋季毛毯', '香薰蜡烛', '礼品卡'],
    tips: ['万圣节暗黑氛围图', '秋季居家图', 'BFCM 倒计时海报'],
  },
  {
    when: fixed(11, 3),
    label: 'Global 11月选品',
    title: '跨境十一月选品推荐',
    market: '全球跨境',
    platform: 'Amazon / Shopify / TikTok Shop / eBay',
    ids: ['amazon', 'shopify', 'tiktok-shop', 'ebay'],
    tone: 'red',
    stage: '年度大促',
    tools: [SET, ROI, TASKS],
    category: "Singles' Day / Black Friday / Cyber Monday",
    detail: '十一月是跨境全年最忙的月份，双 11、黑五和网一连续登场，库存和广告预算要统筹。',
    preparation: ['统筹三大节点预算', '批量生成大促主图', '锁定入仓库存'],
    products: ['智能家居', '电子配件', '厨房小家电', '保暖服饰', '玩具', '美妆礼盒'],
    tips: ['黑五大促主视觉', '礼品堆叠图', '折扣对比图'],
  },
  {
    when: fixed(12, 3),
    label: 'Global 12月选品',
    title: '跨境十二月选品推荐',
    market: '全球跨境',
    platform: 'Amazon / Shopify / TikTok Shop / Shopee / Lazada',
    ids: ['amazon', 'shopify', 'tiktok-shop', 'shopee', 'lazada', 'ebay'],
    tone: 'green',
    stage: '年终礼品季',
    tools: [SET, GALLERY],
    category: '12.12 / 圣诞 / Boxing Day / 新年',
    detail: '十二月跨境以圣诞礼品和 Boxing Day 清仓为主，东南亚同步进行 12.12 大促。',
    preparation: ['公布节前配送截止', '准备圣诞礼品图', '规划 Boxing Day 清仓'],
    products: ['圣诞装饰', '礼品套装', '毛绒玩具', '保暖配件', '派对用品', '新年日历'],
    tips: ['圣诞氛围图', '礼品包装图', '新年倒计时图'],
  },
];

const GROUPS: ReadonlyArray<[GroupDefaults, readonly EventSeed[]]> = [
  [{ dateType: 'platform', confidence: 'confirmed', sourceLabel: '平台大促/公开节日资料' }, PLATFORM_EVENTS],
  [{ dateType: 'fixed', confidence: 'confirmed', sourceLabel: '中国及国际公开节日资料' }, FIXED_HOLIDAYS],
  [{ dateType: 'lunar', confidence: 'confirmed', sourceLabel: '公历农历对照表' }, LUNAR_FESTIVALS],
  [{ dateType: 'editorial', confidence: 'editorial', sourceLabel: '本地选品表与运营建议' }, DOMESTIC_PICKS],
  [{ dateType: 'editorial', confidence: 'editorial', sourceLabel: '跨境平台选品建议' }, CROSS_BORDER_PICKS],
];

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
