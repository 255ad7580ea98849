// Worked cases, one or more per marketplace. Every expected number was worked out by hand from the
// fee tables; the arithmetic is in the comments. R is the revenue (price floored at 0), E the
// effective ad cost after the top-up rebate.
import { describe, expect, it } from 'vitest';
import { buildFeeStack } from './feeModels';
import { getPlatformProfile, type PlatformId, type RoiValues } from '../../core/platformProfiles';
import { computeRoi, describeRoiResult, type RoiResult, type RoiResultTexts } from './roi';

const AD_REBATE_NOTE = '按用户填写的广告充值返点率抵扣账面广告消耗';

const cnAds = (adLabel: string): Array<[string, string]> => [
  ['adSpend', adLabel],
  ['adRebate', '广告充值返点抵扣 / Ad top-up rebate deduction'],
  ['effectiveAdSpend', '实际广告成本 / Effective ad cost'],
];

// Item ids and labels of each marketplace's breakdown, in order.
const LABELS: Record<PlatformId, Array<[string, string]>> = {
  amazon: [
    ['productCost', '商品成本'],
    ['referralFee', 'Amazon Referral fee'],
    ['sellingPlanFee', '销售计划费分摊'],
    ['fulfillment', '物流履约'],
    ['refundReserve', '退款预留'],
    ['adSpend', 'Amazon Ads'],
    ['adRebate', '广告充值返点抵扣'],
    ['effectiveAdSpend', '实际广告成本'],
    ['otherFee', '其他费用'],
  ],
  '淘宝-天猫': [
    ['productCost', '商品成本'],
    ['fulfillment', '物流履约'],
    ['basicSoftwareFee', '基础软件服务费'],
    ['categoryCommission', '类目佣金/技术服务费'],
    ['paymentFee', '支付服务费'],
    ['installmentFee', '分期/先用后付服务费'],
    ['pointRebateFee', '积分返点/权益费'],
    ['taobaoKeCommission', '淘宝客佣金'],
    ['juhuasuanCommission', '聚划算/活动佣金'],
    ['refundReserve', '退款预留'],
    ...cnAds('直通车/万相台广告费'),
    ['otherFee', '其他费用'],
  ],
  京东: [
    ['productCost', '商品成本'],
    ['fulfillment', '物流履约'],
    ['transactionServiceFee', '交易服务费'],
    ['categoryCommission', '类目扣点/技术服务费'],
    ['paymentFee', '支付服务费'],
    ['monthlyPlatformFee', '平台使用费分摊'],
    ['refundReserve', '退款预留'],
    ...cnAds('京准通广告费'),
    ['otherFee', '其他费用'],
  ],
  拼多多: [
    ['productCost', '商品成本'],
    ['fulfillment', '物流履约'],
    ['basicTechServiceFee', '基础技术服务费'],
    ['categoryTechServiceFee', '类目技术服务费'],
    ['paymentFee', '支付/交易服务费'],
    ['duoduoJinbaoCommission', '多多进宝佣金'],
    ['activitySubsidy', '活动补贴/券承担'],
    ['refundReserve', '退款预留'],
    ['refundOnlyLoss', '仅退款损耗'],
    ...cnAds('推广广告费'),
    ['otherFee', '其他费用'],
  ],
  抖音电商: [
    ['productCost', '商品成本'],
    ['fulfillment', '物流履约'],
    ['basicTechServiceFee', '基础技术服务费'],
    ['paymentFee', '支付服务费'],
    ['selectedAllianceCommission', '精选联盟/达人佣金'],
    ['shopAdsCommission', '托管成交佣金'],
    ['refundReserve', '退款预留'],
    ...cnAds('千川/随心推广告费'),
    ['otherFee', '其他费用'],
  ],
  快手电商: [
    ['productCost', '商品成本'],
    ['fulfillment', '物流履约'],
    ['techServiceFee', '技术服务费'],
    ['paymentFee', '支付服务费'],
    ['serviceProgramFee', '活动服务费'],
    ['creatorCommission', '达人/分销佣金'],
    ['refundReserve', '退款预留'],
    ...cnAds('磁力金牛广告费'),
    ['otherFee', '其他费用'],
  ],
  小红书: [
    ['productCost', '商品成本'],
    ['fulfillment', '物流履约'],
    ['techServiceFee', '技术服务费'],
    ['paymentChannelFee', '支付通道费'],
    ['influencerCommission', '达人/蒲公英佣金'],
    ['contentCost', '内容种草成本分摊'],
    ['refundReserve', '退款预留'],
    ...cnAds('聚光广告费'),
    ['otherFee', '其他费用'],
  ],
  rakuten: [
    ['productCost', '商品成本 / Product cost'],
    ['fulfillment', '物流履约 / Logistics fulfillment'],
    ['systemServiceFee', '系统服务利用料 / Rakuten system service fee'],
    ['paymentFee', '楽天ペイ利用料 / Rakuten Pay payment fee'],
    ['monthlyStoreFeeAllocation', '月额出店料分摊 / Monthly store fee allocation'],
    ['affiliateFee', '楽天スーパーアフィリエイト / Affiliate commission'],
    ['pointCampaignReserve', 'ポイント/活动承担 / Point campaign reserve'],
    ['refundReserve', '退款预留 / Refund reserve'],
    ...cnAds('Rakuten Ads'),
    ['otherFee', '其他费用 / Other fee'],
  ],
  ozon: [
    ['productCost', '商品成本 / Себестоимость'],
    ['fulfillment', '物流配送成本 / Логистика'],
    ['ozonSalesFee', '销售佣金 / Вознаграждение за продажу'],
    ['ozonAcquiringFee', '支付/收款费 / Эквайринг'],
    ['ozonLastMileFee', '末公里费 / Last mile'],
    ['storageFee', '仓储分摊 / Storage allocation'],
    ['returnProcessingFee', '退货/未取/取消成本 / Returns non-purchases'],
    ['refundReserve', '退款预留 / Refund reserve'],
    ...cnAds('Ozon Ads'),
    ['otherFee', '其他服务费 / Other services'],
  ],
  wildberries: [
    ['productCost', '商品成本 / Себестоимость'],
    ['fulfillment', '物流配送成本 / Логистика'],
    ['wbCommissionFee', '平台佣金 KVV / Комиссия КВВ'],
    ['wbAcquiringFee', '支付/收款费 / Эквайринг'],
    ['storageFee', '仓储分摊 / Хранение'],
    ['acceptanceFee', '验收/入库分摊 / Приёмка'],
    ['returnProcessingFee', '退货物流成本 / Возврат'],
    ['refundReserve', '退款预留 / Refund reserve'],
    ...cnAds('WB Ads'),
    ['otherFee', '其他费用 / Other fee'],
  ],
  shopify: [
    ['productCost', '商品成本 / Product cost'],
    ['fulfillment', '物流履约 / Logistics fulfillment'],
    ['paymentFee', '支付网关费 / Shopify Payments gateway fee'],
    ['thirdPartyTransactionFee', '第三方交易费 / Shopify third-party transaction fee'],
    ['sellingPlanFee', '套餐/App 分摊 / Plan app allocation'],
    ['refundReserve', '退款预留 / Refund reserve'],
    ...cnAds('Ad spend'),
    ['otherFee', '其他费用 / Other fee'],
  ],
  'tiktok-shop': [
    ['productCost', '商品成本 / Product cost'],
    ['fulfillment', '物流履约 / Logistics fulfillment'],
    ['referralFee', '平台佣金 / TikTok Shop referral fee'],
    ['paymentFee', '支付处理费 / Payment processing'],
    ['creatorCommission', '达人/联盟佣金 / Creator affiliate commission'],
    ['shopAdsCommission', '托管广告佣金 / Shop Ads GMV Max commission'],
    ['refundReserve', '退款预留 / Refund reserve'],
    ['refundAdminReserve', '退款处理预留 / Refund admin reserve'],
    ...cnAds('TikTok Ads'),
    ['otherFee', '其他费用 / Other fee'],
  ],
  shopee: [
    ['productCost', '商品成本 / Product cost'],
    ['fulfillment', '商家物流/履约 / Seller logistics fulfillment'],
    ['commissionFee', '佣金 / Shopee commission fee'],
    ['transactionFee', '交易费 / Transaction fee'],
    ['orderProcessingFee', '订单处理费 / Order processing fee'],
    ['growthSupportFee', '增长支持费 / Seller growth support fee'],
    ['serviceProgramFee', '活动服务费 / Coins free shipping program fee'],
    ['refundReserve', '退款预留 / Refund reserve'],
    ...cnAds('Shopee Ads'),
    ['otherFee', '其他费用 / Other fee'],
  ],
  lazada: [
    ['productCost', '商品成本 / Product cost'],
    ['fulfillment', '物流履约 / Logistics fulfillment'],
    ['commissionFee', '佣金/MSF / Commission marketplace service fee'],
    ['paymentFee', '支付费 / Payment fee'],
    ['freeShippingProgramFee', '包邮项目费 / Free shipping special program fee'],
    ['premiumPackageFee', '高级服务包 / Premium package fee'],
    ['refundReserve', '退款预留 / Refund reserve'],
    ...cnAds('Sponsored Ads'),
    ['otherFee', '其他费用 / Other fee'],
  ],
  ebay: [
    ['productCost', '商品成本 / Product cost'],
    ['fulfillment', '物流履约 / Logistics fulfillment'],
    ['finalValueFee', '成交费 / eBay final value fee'],
    ['promotedListingFee', '站内推广费 / Promoted Listings fee'],
    ['internationalFee', '国际费用 / International fee'],
    ['insertionFee', '刊登/升级费分摊 / Insertion listing allocation'],
    ['refundReserve', '退款预留 / Refund reserve'],
    ...cnAds('External Ads'),
    ['otherFee', '其他费用 / Other fee'],
  ],
};

// Notes that every breakdown of a marketplace carries whatever the inputs.
const FIXED_NOTES: Partial<Record<PlatformId, Record<string, string>>> = {
  amazon: {
    sellingPlanFee: 'Individual per-item fee 或 Professional 月费单均分摊',
    fulfillment: '把自发货、FBA/仓配、包材等物流端成本合并填写',
  },
  shopify: { thirdPartyTransactionFee: '使用第三方或替代支付网关时填写；Shopify Payments 可填 0' },
};

type Numbers = Omit<RoiResult, 'feeBreakdown'>;

interface WorkedCase {
  name: string;
  platform: PlatformId;
  values: RoiValues;
  result: Numbers;
  texts: RoiResultTexts;
  /** Breakdown amounts in the order of LABELS. */
  amounts: number[];
  /** Notes that depend on the inputs. */
  notes?: Record<string, string>;
}

const cases: WorkedCase[] = [
  {
    // referral = max(10 × 15%, 0.30) = 1.50; plan = 0.99; refund = 0.20; E = 1
    // total = 3 + 2 + 2.49 + 0.20 = 7.69; gross 2.31; net 1.31; ROAS = 10 / 2.31
    name: 'Amazon, referral rate above the minimum',
    platform: 'amazon',
    values: {
      price: 10,
      cost: 3,
      shipping: 2,
      referralFeeRate: 15,
      referralFeeMinimum: 0.3,
      individualPerItemFee: 0.99,
      adSpend: 1,
      refundRate: 2,
      conversionRate: 10,
    },
    result: {
      revenue: 10,
      totalCostBeforeAds: 7.69,
      platformFee: 2.49,
      sellingPlanFee: 0.99,
      fulfillmentCost: 2,
      promotionCost: 1,
      otherCost: 0,
      refundReserve: 0.2,
      grossProfit: 2.31,
      netProfit: 1.31,
      roi: 1.31,
      breakEvenRoas: 10 / 2.31,
      breakEvenAdSpend: 2.31,
      maxCpc: 0.231,
      profitMargin: 0.131,
      contributionMargin: 0.231,
      paybackMultiple: 1.31 / 3,
    },
    texts: {
      netProfit: '1.31',
      profitMargin: '13.1%',
      roi: '1.3',
      breakEvenAdSpend: '2.31',
      breakEvenRoas: '4.33',
      maxCpc: '0.23',
      contributionMargin: '23.1%',
    },
    amounts: [3, 1.5, 0.99, 2, 0.2, 1, 0, 1, 0],
    notes: { referralFee: '按 15.00% 与最低费用 0.30 取高' },
  },
  {
    // referral = max(1 × 15% = 0.15, 0.30) = 0.30; total = 1 + 0.5 + 0.3 = 1.8; gross = net = -0.8
    // no promotion and a loss: ROI 0; break-even ad spend 0, so break-even ROI +∞
    name: 'Amazon, minimum referral fee applies, a loss',
    platform: 'amazon',
    values: { price: 1, cost: 1, shipping: 0.5, referralFeeRate: 15, referralFeeMinimum: 0.3 },
    result: {
      revenue: 1,
      totalCostBeforeAds: 1.8,
      platformFee: 0.3,
      sellingPlanFee: 0,
      fulfillmentCost: 0.5,
      promotionCost: 0,
      otherCost: 0,
      refundReserve: 0,
      grossProfit: -0.8,
      netProfit: -0.8,
      roi: 0,
      breakEvenRoas: Infinity,
      breakEvenAdSpend: 0,
      maxCpc: 0,
      profitMargin: -0.8,
      contributionMargin: -0.8,
      paybackMultiple: -0.8,
    },
    texts: {
      netProfit: '-0.8',
      profitMargin: '-80.0%',
      roi: '未投放',
      breakEvenAdSpend: '0',
      breakEvenRoas: '∞',
      maxCpc: '0',
      contributionMargin: '-80.0%',
    },
    amounts: [1, 0.3, 0, 0.5, 0, 0, 0, 0, 0],
    notes: { referralFee: '按 15.00% 与最低费用 0.30 取高' },
  },
  {
    // price 0: no revenue, so the 0.30 minimum does not apply; everything is 0
    name: 'Amazon, price 0',
    platform: 'amazon',
    values: { price: 0, referralFeeRate: 15, referralFeeMinimum: 0.3 },
    result: {
      revenue: 0,
      totalCostBeforeAds: 0,
      platformFee: 0,
      sellingPlanFee: 0,
      fulfillmentCost: 0,
      promotionCost: 0,
      otherCost: 0,
      refundReserve: 0,
      grossProfit: 0,
      netProfit: 0,
      roi: 0,
      breakEvenRoas: Infinity,
      breakEvenAdSpend: 0,
      maxCpc: 0,
      profitMargin: 0,
      contributionMargin: 0,
      paybackMultiple: 0,
    },
    texts: {
      netProfit: '0',
      profitMargin: '0.0%',
      roi: '未投放',
      breakEvenAdSpend: '0',
      breakEvenRoas: '∞',
      maxCpc: '0',
      contributionMargin: '0.0%',
    },
    amounts: [0, 0, 0, 0, 0, 0, 0, 0, 0],
    notes: { referralFee: '按 15.00% 与最低费用 0.30 取高' },
  },
  {
    // platform fee = 5 + 2 + 1 + 1 + 0.5 = 9.5; rebate 20 × 10% = 2, E = 18;
    // promotion = 18 + Taobao-ke 10 + Juhuasuan 3 = 31; refund 5; other 1
    // total = 40 + 10 + 9.5 + 5 + 1 = 65.5; gross 34.5; net 3.5; ROAS = 100 / (34.5 / 0.9) = 90 / 34.5
    name: '淘宝/天猫, commissions count as promotion, 10 % rebate',
    platform: '淘宝-天猫',
    values: {
      price: 100,
      cost: 40,
      shipping: 10,
      basicSoftwareServiceFeeRate: 5,
      categoryCommissionRate: 2,
      paymentFeeRate: 1,
      taobaoKeCommissionRate: 10,
      juhuasuanCommissionRate: 3,
      installmentFeeRate: 1,
      pointRebateRate: 0.5,
      adSpend: 20,
      adRebateRate: 10,
      refundRate: 5,
      conversionRate: 2,
      otherFee: 1,
    },
    result: {
      revenue: 100,
      totalCostBeforeAds: 65.5,
      platformFee: 9.5,
      sellingPlanFee: 0,
      fulfillmentCost: 10,
      promotionCost: 31,
      otherCost: 1,
      refundReserve: 5,
      grossProfit: 34.5,
      netProfit: 3.5,
      roi: 3.5 / 31,
      breakEvenRoas: 90 / 34.5,
      breakEvenAdSpend: 34.5,
      maxCpc: 0.69,
      profitMargin: 0.035,
      contributionMargin: 0.345,
      paybackMultiple: 0.0875,
    },
    texts: {
      netProfit: '3.5',
      profitMargin: '3.5%',
      roi: '0.1',
      breakEvenAdSpend: '34.5',
      breakEvenRoas: '2.61',
      maxCpc: '0.69',
      contributionMargin: '34.5%',
    },
    amounts: [40, 10, 5, 2, 1, 1, 0.5, 10, 3, 5, 20, -2, 18, 1],
  },
  {
    // platform fee = 1.2 + 16 + 0.8 + 2 = 20 (plan 2); rebate 100 %: 30 back, E = 0, no promotion cost
    // total = 80 + 20 + 20 + 6 = 126; gross = net = 74; ROI +∞ (profit, no promotion); ROAS 0 (rebate 100 %)
    name: '京东, rebate 100 %',
    platform: '京东',
    values: {
      price: 200,
      cost: 80,
      shipping: 20,
      transactionServiceFeeRate: 0.6,
      categoryCommissionRate: 8,
      paymentFeeRate: 0.4,
      monthlyPlatformFeeAllocation: 2,
      adSpend: 30,
      adRebateRate: 100,
      refundRate: 3,
      conversionRate: 4,
    },
    result: {
      revenue: 200,
      totalCostBeforeAds: 126,
      platformFee: 20,
      sellingPlanFee: 2,
      fulfillmentCost: 20,
      promotionCost: 0,
      otherCost: 0,
      refundReserve: 6,
      grossProfit: 74,
      netProfit: 74,
      roi: Infinity,
      breakEvenRoas: 0,
      breakEvenAdSpend: 74,
      maxCpc: 2.96,
      profitMargin: 0.37,
      contributionMargin: 0.37,
      paybackMultiple: 0.925,
    },
    texts: {
      netProfit: '74',
      profitMargin: '37.0%',
      roi: '未投放',
      breakEvenAdSpend: '74',
      breakEvenRoas: '0.00',
      maxCpc: '2.96',
      contributionMargin: '37.0%',
    },
    amounts: [80, 20, 1.2, 16, 0.8, 2, 6, 30, -30, 0, 0],
  },
  {
    // platform fee = 0.3 + 0.5 + 0 = 0.8; rebate 150 %: 15 back on 10, E = max(-5, 0) = 0
    // promotion = 0 + Jinbao 5 + subsidy 2 = 7; refund 2; other = 0.5 + refund-only loss 1 = 1.5
    // total = 20 + 5 + 0.8 + 2 + 1.5 = 29.3; gross 20.7; net 13.7; ROAS 0 (rebate ≥ 100 %)
    name: '拼多多, rebate 150 %, refund-only loss as other cost',
    platform: '拼多多',
    values: {
      price: 50,
      cost: 20,
      shipping: 5,
      basicTechServiceFeeRate: 0.6,
      categoryTechServiceFeeRate: 1,
      paymentFeeRate: 0,
      duoduoJinbaoCommissionRate: 10,
      activitySubsidy: 2,
      refundOnlyLossRate: 2,
      adSpend: 10,
      adRebateRate: 150,
      refundRate: 4,
      conversionRate: 4,
      otherFee: 0.5,
    },
    result: {
      revenue: 50,
      totalCostBeforeAds: 29.3,
      platformFee: 0.8,
      sellingPlanFee: 0,
      fulfillmentCost: 5,
      promotionCost: 7,
      otherCost: 1.5,
      refundReserve: 2,
      grossProfit: 20.7,
      netProfit: 13.7,
      roi: 13.7 / 7,
      breakEvenRoas: 0,
      breakEvenAdSpend: 20.7,
      maxCpc: 0.828,
      profitMargin: 0.274,
      contributionMargin: 0.414,
      paybackMultiple: 0.685,
    },
    texts: {
      netProfit: '13.7',
      profitMargin: '27.4%',
      roi: '2.0',
      breakEvenAdSpend: '20.7',
      breakEvenRoas: '0.00',
      maxCpc: '0.83',
      contributionMargin: '41.4%',
    },
    amounts: [20, 5, 0.3, 0.5, 0, 5, 2, 2, 1, 10, -15, 0, 0.5],
  },
  {
    // no advertising, yet alliance 20 + shop-ads 2 = 22 of promotion: ROI is a number
    // platform fee = 5 + 1 = 6; total = 30 + 8 + 6 + 5 = 49; gross 51 (untouched by the commissions); net 29
    name: '抖音电商, alliance commission without advertising',
    platform: '抖音电商',
    values: {
      price: 100,
      cost: 30,
      shipping: 8,
      basicTechServiceFeeRate: 5,
      paymentFeeRate: 1,
      selectedAllianceCommissionRate: 20,
      shopAdsCommissionRate: 2,
      refundRate: 5,
      conversionRate: 3,
    },
    result: {
      revenue: 100,
      totalCostBeforeAds: 49,
      platformFee: 6,
      sellingPlanFee: 0,
      fulfillmentCost: 8,
      promotionCost: 22,
      otherCost: 0,
      refundReserve: 5,
      grossProfit: 51,
      netProfit: 29,
      roi: 29 / 22,
      breakEvenRoas: 100 / 51,
      breakEvenAdSpend: 51,
      maxCpc: 1.53,
      profitMargin: 0.29,
      contributionMargin: 0.51,
      paybackMultiple: 29 / 30,
    },
    texts: {
      netProfit: '29',
      profitMargin: '29.0%',
      roi: '1.3',
      breakEvenAdSpend: '51',
      breakEvenRoas: '1.96',
      maxCpc: '1.53',
      contributionMargin: '51.0%',
    },
    amounts: [30, 8, 5, 1, 20, 2, 5, 0, 0, 0, 0],
  },
  {
    // platform fee = 3 + 0.6 + 1.2 = 4.8; promotion = 10 + creator 9 = 19; refund 6
    // total = 35 + 6 + 4.8 + 6 = 51.8; gross 8.2; net -10.8; ROAS = 60 / 8.2
    name: '快手电商, a loss with advertising',
    platform: '快手电商',
    values: {
      price: 60,
      cost: 35,
      shipping: 6,
      techServiceFeeRate: 5,
      paymentFeeRate: 1,
      serviceProgramFeeRate: 2,
      creatorCommissionRate: 15,
      adSpend: 10,
      refundRate: 10,
      conversionRate: 2,
    },
    result: {
      revenue: 60,
      totalCostBeforeAds: 51.8,
      platformFee: 4.8,
      sellingPlanFee: 0,
      fulfillmentCost: 6,
      promotionCost: 19,
      otherCost: 0,
      refundReserve: 6,
      grossProfit: 8.2,
      netProfit: -10.8,
      roi: -10.8 / 19,
      breakEvenRoas: 60 / 8.2,
      breakEvenAdSpend: 8.2,
      maxCpc: 0.164,
      profitMargin: -0.18,
      contributionMargin: 8.2 / 60,
      paybackMultiple: -10.8 / 35,
    },
    texts: {
      netProfit: '-10.8',
      profitMargin: '-18.0%',
      roi: '-0.6',
      breakEvenAdSpend: '8.2',
      breakEvenRoas: '7.32',
      maxCpc: '0.16',
      contributionMargin: '13.7%',
    },
    amounts: [35, 6, 3, 0.6, 1.2, 9, 6, 10, 0, 10, 0],
  },
  {
    // platform fee = 0.6 + 0.7 = 1.3; rebate 8 × 25% = 2, E = 6; promotion = 6 + influencer 10 + content 3 = 19
    // total = 25 + 6 + 1.3 + 5 + 2 = 39.3; gross 60.7; net 41.7; ROAS = 100 / (60.7 / 0.75) = 75 / 60.7
    name: '小红书, influencer and content cost as promotion',
    platform: '小红书',
    values: {
      price: 100,
      cost: 25,
      shipping: 6,
      techServiceFeeRate: 0.6,
      paymentChannelFeeRate: 0.7,
      influencerCommissionRate: 10,
      contentCostAllocation: 3,
      adSpend: 8,
      adRebateRate: 25,
      refundRate: 5,
      conversionRate: 4,
      otherFee: 2,
    },
    result: {
      revenue: 100,
      totalCostBeforeAds: 39.3,
      platformFee: 1.3,
      sellingPlanFee: 0,
      fulfillmentCost: 6,
      promotionCost: 19,
      otherCost: 2,
      refundReserve: 5,
      grossProfit: 60.7,
      netProfit: 41.7,
      roi: 41.7 / 19,
      breakEvenRoas: 75 / 60.7,
      breakEvenAdSpend: 60.7,
      maxCpc: 2.428,
      profitMargin: 0.417,
      contributionMargin: 0.607,
      paybackMultiple: 1.668,
    },
    texts: {
      netProfit: '41.7',
      profitMargin: '41.7%',
      roi: '2.2',
      breakEvenAdSpend: '60.7',
      breakEvenRoas: '1.24',
      maxCpc: '2.43',
      contributionMargin: '60.7%',
    },
    amounts: [25, 6, 0.6, 0.7, 10, 3, 5, 8, -2, 6, 2],
  },
  {
    // platform fee = 60 + 90 + store 50 = 200 (plan 50); promotion = 200 + affiliate 120 + points 30 = 350
    // total = 1200 + 500 + 200 + 60 = 1960; gross 1040; net 690; ROAS = 3000 / 1040
    name: 'Rakuten, store fee allocation as selling plan',
    platform: 'rakuten',
    values: {
      price: 3000,
      cost: 1200,
      shipping: 500,
      systemServiceFeeRate: 2,
      paymentFeeRate: 3,
      affiliateFeeRate: 4,
      pointCampaignRate: 1,
      monthlyStoreFeeAllocation: 50,
      adSpend: 200,
      refundRate: 2,
      conversionRate: 3,
    },
    result: {
      revenue: 3000,
      totalCostBeforeAds: 1960,
      platformFee: 200,
      sellingPlanFee: 50,
      fulfillmentCost: 500,
      promotionCost: 350,
      otherCost: 0,
      refundReserve: 60,
      grossProfit: 1040,
      netProfit: 690,
      roi: 690 / 350,
      breakEvenRoas: 3000 / 1040,
      breakEvenAdSpend: 1040,
      maxCpc: 31.2,
      profitMargin: 0.23,
      contributionMargin: 1040 / 3000,
      paybackMultiple: 0.575,
    },
    texts: {
      netProfit: '690',
      profitMargin: '23.0%',
      roi: '2.0',
      breakEvenAdSpend: '1,040',
      breakEvenRoas: '2.88',
      maxCpc: '31.2',
      contributionMargin: '34.7%',
    },
    amounts: [1200, 500, 60, 90, 50, 120, 30, 60, 200, 0, 200, 0],
  },
  {
    // negative price: R = 0, every rate charges 0; other = returns 3 + storage 2 + other 1 = 6
    // total = 50 + 10 + 6 = 66; gross = net = -66; margins 0 without revenue; payback -66 / 50
    name: 'Ozon, negative price',
    platform: 'ozon',
    values: {
      price: -100,
      cost: 50,
      shipping: 10,
      ozonSalesFeeRate: 15,
      ozonAcquiringFeeRate: 1.5,
      ozonLastMileRate: 5,
      returnProcessingFee: 3,
      storageFeeAllocation: 2,
      refundRate: 5,
      conversionRate: 2,
      otherFee: 1,
    },
    result: {
      revenue: 0,
      totalCostBeforeAds: 66,
      platformFee: 0,
      sellingPlanFee: 0,
      fulfillmentCost: 10,
      promotionCost: 0,
      otherCost: 6,
      refundReserve: 0,
      grossProfit: -66,
      netProfit: -66,
      roi: 0,
      breakEvenRoas: Infinity,
      breakEvenAdSpend: 0,
      maxCpc: 0,
      profitMargin: 0,
      contributionMargin: 0,
      paybackMultiple: -1.32,
    },
    texts: {
      netProfit: '-66',
      profitMargin: '0.0%',
      roi: '未投放',
      breakEvenAdSpend: '0',
      breakEvenRoas: '∞',
      maxCpc: '0',
      contributionMargin: '0.0%',
    },
    amounts: [50, 10, 0, 0, 0, 2, 3, 0, 0, 0, 0, 1],
  },
  {
    // platform fee = 400 + 30 = 430; rebate 100 × 20% = 20, E = 80; other = 20 + 10 + 30 = 60
    // total = 700 + 150 + 430 + 60 + 60 = 1400; gross 600; net 520; ROAS = 2000 / (600 / 0.8) = 2000 / 750
    name: 'Wildberries, storage, acceptance and returns as other cost',
    platform: 'wildberries',
    values: {
      price: 2000,
      cost: 700,
      shipping: 150,
      wbCommissionRate: 20,
      wbAcquiringFeeRate: 1.5,
      storageFeeAllocation: 20,
      acceptanceFeeAllocation: 10,
      returnProcessingFee: 30,
      adSpend: 100,
      adRebateRate: 20,
      refundRate: 3,
      conversionRate: 2.5,
    },
    result: {
      revenue: 2000,
      totalCostBeforeAds: 1400,
      platformFee: 430,
      sellingPlanFee: 0,
      fulfillmentCost: 150,
      promotionCost: 80,
      otherCost: 60,
      refundReserve: 60,
      grossProfit: 600,
      netProfit: 520,
      roi: 6.5,
      breakEvenRoas: 2000 / 750,
      breakEvenAdSpend: 600,
      maxCpc: 15,
      profitMargin: 0.26,
      contributionMargin: 0.3,
      paybackMultiple: 520 / 700,
    },
    texts: {
      netProfit: '520',
      profitMargin: '26.0%',
      roi: '6.5',
      breakEvenAdSpend: '600',
      breakEvenRoas: '2.67',
      maxCpc: '15',
      contributionMargin: '30.0%',
    },
    amounts: [700, 150, 400, 30, 20, 10, 30, 60, 100, -20, 80, 0],
  },
  {
    // payment = 100 × 2.9% + 0.30 = 3.20; third-party 0.5; plan = 1 + 0.5 = 1.5; platform fee 5.2
    // total = 40 + 10 + 5.2 + 2 = 57.2; gross 42.8; net 22.8; ROI 22.8 / 20
    name: 'Shopify, payment rate plus fixed fee',
    platform: 'shopify',
    values: {
      price: 100,
      cost: 40,
      shipping: 10,
      paymentFeeRate: 2.9,
      paymentFixedFee: 0.3,
      thirdPartyTransactionFeeRate: 0.5,
      monthlyPlanAllocation: 1,
      appCostAllocation: 0.5,
      adSpend: 20,
      refundRate: 2,
      conversionRate: 2,
    },
    result: {
      revenue: 100,
      totalCostBeforeAds: 57.2,
      platformFee: 5.2,
      sellingPlanFee: 1.5,
      fulfillmentCost: 10,
      promotionCost: 20,
      otherCost: 0,
      refundReserve: 2,
      grossProfit: 42.8,
      netProfit: 22.8,
      roi: 1.14,
      breakEvenRoas: 100 / 42.8,
      breakEvenAdSpend: 42.8,
      maxCpc: 0.856,
      profitMargin: 0.228,
      contributionMargin: 0.428,
      paybackMultiple: 0.57,
    },
    texts: {
      netProfit: '22.8',
      profitMargin: '22.8%',
      roi: '1.1',
      breakEvenAdSpend: '42.8',
      breakEvenRoas: '2.34',
      maxCpc: '0.86',
      contributionMargin: '42.8%',
    },
    amounts: [40, 10, 3.2, 0.5, 1.5, 2, 20, 0, 20, 0],
    notes: { paymentFee: '按 2.90% + 0.30 估算' },
  },
  {
    // platform fee = 2.4 + 0.8 = 3.2; rebate 4 × 50% = 2, E = 2; promotion = 2 + creator 4 + shop ads 2 = 8
    // other = 0.6 + refund admin 0.4 = 1; total = 12 + 5 + 3.2 + 2 + 1 = 23.2; gross 16.8; net 8.8
    // ROAS = 40 / (16.8 / 0.5) = 40 / 33.6
    name: 'TikTok Shop, refund admin reserve as other cost',
    platform: 'tiktok-shop',
    values: {
      price: 40,
      cost: 12,
      shipping: 5,
      referralFeeRate: 6,
      paymentFeeRate: 2,
      creatorCommissionRate: 10,
      shopAdsCommissionRate: 5,
      adSpend: 4,
      adRebateRate: 50,
      refundRate: 5,
      refundAdminRate: 1,
      conversionRate: 2,
      otherFee: 0.6,
    },
    result: {
      revenue: 40,
      totalCostBeforeAds: 23.2,
      platformFee: 3.2,
      sellingPlanFee: 0,
      fulfillmentCost: 5,
      promotionCost: 8,
      otherCost: 1,
      refundReserve: 2,
      grossProfit: 16.8,
      netProfit: 8.8,
      roi: 1.1,
      breakEvenRoas: 40 / 33.6,
      breakEvenAdSpend: 16.8,
      maxCpc: 0.336,
      profitMargin: 0.22,
      contributionMargin: 0.42,
      paybackMultiple: 8.8 / 12,
    },
    texts: {
      netProfit: '8.8',
      profitMargin: '22.0%',
      roi: '1.1',
      breakEvenAdSpend: '16.8',
      breakEvenRoas: '1.19',
      maxCpc: '0.34',
      contributionMargin: '42.0%',
    },
    amounts: [12, 5, 2.4, 0.8, 4, 2, 2, 0.4, 4, -2, 2, 0.6],
  },
  {
    // platform fee = 2 + 0.5 + 0.25 + 0.25 + 1 = 4; total = 10 + 3 + 4 + 1 = 18; gross 7; net 5; ROAS 25 / 7
    name: 'Shopee, five rates of revenue',
    platform: 'shopee',
    values: {
      price: 25,
      cost: 10,
      shipping: 3,
      commissionFeeRate: 8,
      transactionFeeRate: 2,
      orderProcessingFeeRate: 1,
      growthSupportFeeRate: 1,
      serviceProgramFeeRate: 4,
      adSpend: 2,
      refundRate: 4,
      conversionRate: 5,
    },
    result: {
      revenue: 25,
      totalCostBeforeAds: 18,
      platformFee: 4,
      sellingPlanFee: 0,
      fulfillmentCost: 3,
      promotionCost: 2,
      otherCost: 0,
      refundReserve: 1,
      grossProfit: 7,
      netProfit: 5,
      roi: 2.5,
      breakEvenRoas: 25 / 7,
      breakEvenAdSpend: 7,
      maxCpc: 0.35,
      profitMargin: 0.2,
      contributionMargin: 0.28,
      paybackMultiple: 0.5,
    },
    texts: {
      netProfit: '5',
      profitMargin: '20.0%',
      roi: '2.5',
      breakEvenAdSpend: '7',
      breakEvenRoas: '3.57',
      maxCpc: '0.35',
      contributionMargin: '28.0%',
    },
    amounts: [10, 3, 2, 0.5, 0.25, 0.25, 1, 1, 2, 0, 2, 0],
  },
  {
    // platform fee = 1 + 0.4 + 0.6 + 0 = 2; total = 12 + 3 + 2 + 1 = 18; gross 2; net 1; ROAS 20 / 2 = 10
    name: 'Lazada, thin margin with a steep break-even ROI',
    platform: 'lazada',
    values: {
      price: 20,
      cost: 12,
      shipping: 3,
      commissionFeeRate: 5,
      paymentFeeRate: 2,
      freeShippingProgramRate: 3,
      adSpend: 1,
      refundRate: 5,
      conversionRate: 10,
    },
    result: {
      revenue: 20,
      totalCostBeforeAds: 18,
      platformFee: 2,
      sellingPlanFee: 0,
      fulfillmentCost: 3,
      promotionCost: 1,
      otherCost: 0,
      refundReserve: 1,
      grossProfit: 2,
      netProfit: 1,
      roi: 1,
      breakEvenRoas: 10,
      breakEvenAdSpend: 2,
      maxCpc: 0.2,
      profitMargin: 0.05,
      contributionMargin: 0.1,
      paybackMultiple: 1 / 12,
    },
    texts: {
      netProfit: '1',
      profitMargin: '5.0%',
      roi: '1.0',
      breakEvenAdSpend: '2',
      breakEvenRoas: '10.00',
      maxCpc: '0.2',
      contributionMargin: '10.0%',
    },
    amounts: [12, 3, 1, 0.4, 0.6, 0, 1, 1, 0, 1, 0],
  },
  {
    // final value = 50 × 13.25% + 0.40 = 7.025; promoted 1 (a platform fee); international 0.825; insertion 0.35
    // platform fee = 9.2; total = 20 + 8 + 9.2 + 1 = 38.2; gross = net = 11.8; ROI +∞ (profit, no promotion)
    name: 'eBay, promoted listings as platform fee',
    platform: 'ebay',
    values: {
      price: 50,
      cost: 20,
      shipping: 8,
      finalValueFeeRate: 13.25,
      finalValueFeeFixed: 0.4,
      promotedListingRate: 2,
      internationalFeeRate: 1.65,
      insertionFeeAllocation: 0.35,
      refundRate: 2,
      conversionRate: 4,
    },
    result: {
      revenue: 50,
      totalCostBeforeAds: 38.2,
      platformFee: 9.2,
      sellingPlanFee: 0.35,
      fulfillmentCost: 8,
      promotionCost: 0,
      otherCost: 0,
      refundReserve: 1,
      grossProfit: 11.8,
      netProfit: 11.8,
      roi: Infinity,
      breakEvenRoas: 50 / 11.8,
      breakEvenAdSpend: 11.8,
      maxCpc: 0.472,
      profitMargin: 0.236,
      contributionMargin: 0.236,
      paybackMultiple: 0.59,
    },
    texts: {
      netProfit: '11.8',
      profitMargin: '23.6%',
      roi: '未投放',
      breakEvenAdSpend: '11.8',
      breakEvenRoas: '4.24',
      maxCpc: '0.47',
      contributionMargin: '23.6%',
    },
    amounts: [20, 8, 7.025, 1, 0.825, 0.35, 1, 0, 0, 0, 0],
    notes: { finalValueFee: '按 fee base 50.00 × 13.25% + 0.40 估算' },
  },
  {
    // price 0: the fixed per-order fee of 0.30 is still charged; gross = net = -0.3; no cost, so payback 0
    name: 'eBay, price 0 keeps the fixed fee',
    platform: 'ebay',
    values: { price: 0, finalValueFeeRate: 13.25, finalValueFeeFixed: 0.3 },
    result: {
      revenue: 0,
      totalCostBeforeAds: 0.3,
      platformFee: 0.3,
      sellingPlanFee: 0,
      fulfillmentCost: 0,
      promotionCost: 0,
      otherCost: 0,
      refundReserve: 0,
      grossProfit: -0.3,
      netProfit: -0.3,
      roi: 0,
      breakEvenRoas: Infinity,
      breakEvenAdSpend: 0,
      maxCpc: 0,
      profitMargin: 0,
      contributionMargin: 0,
      paybackMultiple: 0,
    },
    texts: {
      netProfit: '-0.3',
      profitMargin: '0.0%',
      roi: '未投放',
      breakEvenAdSpend: '0',
      breakEvenRoas: '∞',
      maxCpc: '0',
      contributionMargin: '0.0%',
    },
    amounts: [0, 0, 0.3, 0, 0, 0, 0, 0, 0, 0, 0],
    notes: { finalValueFee: '按 fee base 0.00 × 13.25% + 0.30 估算' },
  },
];

function expectNumber(actual: number, expected: number, what: string): void {
  if (Number.isFinite(expected)) {
    expect(Math.abs(actual - expected), `${what}: ${actual} vs ${expected}`).toBeLessThanOrEqual(1e-9);
  } else {
    expect(actual, what).toBe(expected);
  }
}

describe('computeRoi on every marketplace', () => {
  it('covers all fifteen marketplaces', () => {
    expect(new Set(cases.map((c) => c.platform)).size).toBe(15);
  });

  it.each(cases)('$name', ({ platform, values, result: expected, texts, amounts, notes }) => {
    const profile = getPlatformProfile(platform);
    expect(profile.id).toBe(platform);
    const result = computeRoi(profile, values);

    const numberFields = Object.keys(expected) as Array<keyof Numbers>;
    expect(numberFields).toHaveLength(17);
    for (const field of numberFields) expectNumber(result[field], expected[field], field);
    expect(Object.keys(result).sort()).toEqual([...numberFields, 'feeBreakdown'].sort());

    expect(describeRoiResult(result)).toEqual(texts);

    const labels = LABELS[platform];
    expect(result.feeBreakdown.map((item) => [item.id, item.label])).toEqual(labels);
    const expectedNotes: Record<string, string> = { ...FIXED_NOTES[platform], ...notes };
    if (platform !== 'amazon') expectedNotes.adRebate = AD_REBATE_NOTE;
    result.feeBreakdown.forEach((item, index) => {
      expectNumber(item.amount, amounts[index], item.id);
      expect(item.note, `note of ${item.id}`).toBe(expectedNotes[item.id]);
    });
  });
});

describe('advertising items', () => {
  it.each([
    ['no advertising at all', { price: 100 }],
    ['advertising without a rebate', { price: 100, adSpend: 20 }],
  ])('the rebate deduction is 0, not -0, with %s', (_name, values) => {
    const stack = buildFeeStack(getPlatformProfile('抖音电商'), values);
    const rebate = stack.feeBreakdown.find((item) => item.id === 'adRebate');
    expect(Object.is(rebate?.amount, 0)).toBe(true);
  });

  it('adds the promotion commissions to the ad cost one by one, in the order of the fee table', () => {
    // E + Taobao-ke + Juhuasuan = 0.1 + 0.2 + 0.3; grouping the commissions first would give exactly 0.6, a
    // different double, which can flip a unit that sits exactly at break-even.
    const stack = buildFeeStack(getPlatformProfile('淘宝-天猫'), {
      price: 1,
      adSpend: 0.1,
      taobaoKeCommissionRate: 20,
      juhuasuanCommissionRate: 30,
    });
    expect(stack.promotionCost).toBe(0.1 + 0.2 + 0.3);
    expect(stack.promotionCost).not.toBe(0.6);
  });

  it('charges an unknown platform id like Amazon', () => {
    // referral = max(10 × 15%, 0.30) = 1.5
    const stack = buildFeeStack(
      { id: 'etsy' as PlatformId },
      { price: 10, referralFeeRate: 15, referralFeeMinimum: 0.3 },
    );
    expect(stack.platformFee).toBeCloseTo(1.5, 12);
    expect(stack.feeBreakdown[1]?.label).toBe('Amazon Referral fee');
  });

  it('reads a non-finite input as 0', () => {
    // the stored value is garbage: the computation must stay finite
    const stack = buildFeeStack(getPlatformProfile('shopee'), {
      price: 10,
      commissionFeeRate: Number.NaN,
      cost: Infinity,
    });
    expect(stack.platformFee).toBe(0);
    expect(stack.cost).toBe(0);
  });
});
