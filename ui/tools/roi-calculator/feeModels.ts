// One fee model per marketplace: turns the inputs of one unit into the fee stack the finisher
// works from, plus the itemised breakdown in the platform's own vocabulary.
import { twoDecimals } from './format';
import type { PlatformId, PlatformProfile, RoiValues } from '../../core/platformProfiles';

export interface FeeBreakdownItem {
  id: string;
  label: string;
  /** Negative for the rebate deduction. */
  amount: number;
  note?: string;
}

export interface FeeStack {
  revenue: number;
  cost: number;
  fulfillmentCost: number;
  platformFee: number;
  /** Plan, subscription or store-fee allocation; already part of `platformFee`. */
  sellingPlanFee: number;
  refundReserve: number;
  /** Effective ad cost plus the commissions the platform counts as promotion. */
  promotionCost: number;
  otherCost: number;
  /** Fraction, not percent. */
  conversionRate: number;
  /** Top-up rebate as a fraction, not percent. */
  adRebateRate: number;
  feeBreakdown: FeeBreakdownItem[];
}

export const AD_REBATE_LABEL = '广告充值返点抵扣 / Ad top-up rebate deduction';
export const AD_REBATE_NOTE = '按用户填写的广告充值返点率抵扣账面广告消耗';
export const EFFECTIVE_AD_SPEND_LABEL = '实际广告成本 / Effective ad cost';
export const AMAZON_AD_REBATE_LABEL = '广告充值返点抵扣';
export const AMAZON_EFFECTIVE_AD_SPEND_LABEL = '实际广告成本';
export const AMAZON_SELLING_PLAN_NOTE = 'Individual per-item fee 或 Professional 月费单均分摊';
export const AMAZON_FULFILLMENT_NOTE = '把自发货、FBA/仓配、包材等物流端成本合并填写';
export const SHOPIFY_THIRD_PARTY_NOTE = '使用第三方或替代支付网关时填写；Shopify Payments 可填 0';

interface FeeInputs {
  /** Revenue of one unit: the price floored at 0. */
  R: number;
  /** An input; missing or non-finite counts as 0. */
  input(key: string): number;
  /** A percent input charged against R. */
  ofR(key: string): number;
}

interface AdSection {
  adLabel: string;
  rebateLabel: string;
  rebateNote?: string;
  effectiveLabel: string;
}

interface PlatformFees {
  platformFee: number;
  sellingPlanFee: number;
  /** Promotion-type commissions, added one by one to the effective ad cost in this order. */
  commissions: readonly number[];
  otherCost: number;
  /** Everything before the advertising items, in display order. */
  items: FeeBreakdownItem[];
  ads: AdSection;
  otherFeeLabel: string;
}

type FeeModel = (f: FeeInputs) => PlatformFees;

const item = (id: string, label: string, amount: number, note?: string): FeeBreakdownItem =>
  note === undefined ? { id, label, amount } : { id, label, amount, note };

const ads = (adLabel: string): AdSection => ({
  adLabel,
  rebateLabel: AD_REBATE_LABEL,
  rebateNote: AD_REBATE_NOTE,
  effectiveLabel: EFFECTIVE_AD_SPEND_LABEL,
});

const sum = (...amounts: number[]): number => amounts.reduce((total, amount) => total + amount, 0);

const amazon: FeeModel = (f) => {
  // The minimum referral fee never applies to a unit without revenue.
  const referralFee = f.R > 0 ? Math.max(f.ofR('referralFeeRate'), f.input('referralFeeMinimum')) : 0;
  const planFee = f.input('individualPerItemFee') + f.input('monthlyPlanAllocation');
  return {
    platformFee: referralFee + planFee,
    sellingPlanFee: planFee,
    commissions: [],
    otherCost: f.input('otherFee'),
    items: [
      item('productCost', '商品成本', f.input('cost')),
      item(
        'referralFee',
        'Amazon Referral fee',
        referralFee,
        `按 ${twoDecimals(f.input('referralFeeRate'))}% 与最低费用 ${twoDecimals(f.input('referralFeeMinimum'))} 取高`,
      ),
      item('sellingPlanFee', '销售计划费分摊', planFee, AMAZON_SELLING_PLAN_NOTE),
      item('fulfillment', '物流履约', f.input('shipping'), AMAZON_FULFILLMENT_NOTE),
      item('refundReserve', '退款预留', f.ofR('refundRate')),
    ],
    ads: {
      adLabel: 'Amazon Ads',
      rebateLabel: AMAZON_AD_REBATE_LABEL,
      effectiveLabel: AMAZON_EFFECTIVE_AD_SPEND_LABEL,
    },
    otherFeeLabel: '其他费用',
  };
};

const taobaoTmall: FeeModel = (f) => {
  const basicSoftware = f.ofR('basicSoftwareServiceFeeRate');
  const category = f.ofR('categoryCommissionRate');
  const payment = f.ofR('paymentFeeRate');
  const installment = f.ofR('installmentFeeRate');
  const pointRebate = f.ofR('pointRebateRate');
  const taobaoKe = f.ofR('taobaoKeCommissionRate');
  const juhuasuan = f.ofR('juhuasuanCommissionRate');
  return {
    platformFee: sum(basicSoftware, category, payment, installment, pointRebate),
    sellingPlanFee: 0,
    commissions: [taobaoKe, juhuasuan],
    otherCost: f.input('otherFee'),
    items: [
      item('productCost', '商品成本', f.input('cost')),
      item('fulfillment', '物流履约', f.input('shipping')),
      item('basicSoftwareFee', '基础软件服务费', basicSoftware),
      item('categoryCommission', '类目佣金/技术服务费', category),
      item('paymentFee', '支付服务费', payment),
      item('installmentFee', '分期/先用后付服务费', installment),
      item('pointRebateFee', '积分返点/权益费', pointRebate),
      item('taobaoKeCommission', '淘宝客佣金', taobaoKe),
      item('juhuasuanCommission', '聚划算/活动佣金', juhuasuan),
      item('refundReserve', '退款预留', f.ofR('refundRate')),
    ],
    ads: ads('直通车/万相台广告费'),
    otherFeeLabel: '其他费用',
  };
};

const jd: FeeModel = (f) => {
  const transaction = f.ofR('transactionServiceFeeRate');
  const category = f.ofR('categoryCommissionRate');
  const payment = f.ofR('paymentFeeRate');
  const monthly = f.input('monthlyPlatformFeeAllocation');
  return {
    platformFee: sum(transaction, category, payment, monthly),
    sellingPlanFee: monthly,
    commissions: [],
    otherCost: f.input('otherFee'),
    items: [
      item('productCost', '商品成本', f.input('cost')),
      item('fulfillment', '物流履约', f.input('shipping')),
      item('transactionServiceFee', '交易服务费', transaction),
      item('categoryCommission', '类目扣点/技术服务费', category),
      item('paymentFee', '支付服务费', payment),
      item('monthlyPlatformFee', '平台使用费分摊', monthly),
      item('refundReserve', '退款预留', f.ofR('refundRate')),
    ],
    ads: ads('京准通广告费'),
    otherFeeLabel: '其他费用',
  };
};

const pinduoduo: FeeModel = (f) => {
  const basicTech = f.ofR('basicTechServiceFeeRate');
  const categoryTech = f.ofR('categoryTechServiceFeeRate');
  const payment = f.ofR('paymentFeeRate');
  const jinbao = f.ofR('duoduoJinbaoCommissionRate');
  const subsidy = f.input('activitySubsidy');
  const refundOnlyLoss = f.ofR('refundOnlyLossRate');
  return {
    platformFee: sum(basicTech, categoryTech, payment),
    sellingPlanFee: 0,
    commissions: [jinbao, subsidy],
    // Refund-only losses are a cost of their own, not part of the refund reserve.
    otherCost: f.input('otherFee') + refundOnlyLoss,
    items: [
      item('productCost', '商品成本', f.input('cost')),
      item('fulfillment', '物流履约', f.input('shipping')),
      item('basicTechServiceFee', '基础技术服务费', basicTech),
      item('categoryTechServiceFee', '类目技术服务费', categoryTech),
      item('paymentFee', '支付/交易服务费', payment),
      item('duoduoJinbaoCommission', '多多进宝佣金', jinbao),
      item('activitySubsidy', '活动补贴/券承担', subsidy),
      item('refundReserve', '退款预留', f.ofR('refundRate')),
      item('refundOnlyLoss', '仅退款损耗', refundOnlyLoss),
    ],
    ads: ads('推广广告费'),
    otherFeeLabel: '其他费用',
  };
};

const douyin: FeeModel = (f) => {
  const basicTech = f.ofR('basicTechServiceFeeRate');
  const payment = f.ofR('paymentFeeRate');
  const alliance = f.ofR('selectedAllianceCommissionRate');
  const shopAds = f.ofR('shopAdsCommissionRate');
  return {
    platformFee: basicTech + payment,
    sellingPlanFee: 0,
    commissions: [alliance, shopAds],
    otherCost: f.input('otherFee'),
    items: [
      item('productCost', '商品成本', f.input('cost')),
      item('fulfillment', '物流履约', f.input('shipping')),
      item('basicTechServiceFee', '基础技术服务费', basicTech),
      item('paymentFee', '支付服务费', payment),
      item('selectedAllianceCommission', '精选联盟/达人佣金', alliance),
      item('shopAdsCommission', '托管成交佣金', shopAds),
      item('refundReserve', '退款预留', f.ofR('refundRate')),
    ],
    ads: ads('千川/随心推广告费'),
    otherFeeLabel: '其他费用',
  };
};

const kuaishou: FeeModel = (f) => {
  const techService = f.ofR('techServiceFeeRate');
  const payment = f.ofR('paymentFeeRate');
  const serviceProgram = f.ofR('serviceProgramFeeRate');
  const creator = f.ofR('creatorCommissionRate');
  return {
    platformFee: sum(techService, payment, serviceProgram),
    sellingPlanFee: 0,
    commissions: [creator],
    otherCost: f.input('otherFee'),
    items: [
      item('productCost', '商品成本', f.input('cost')),
      item('fulfillment', '物流履约', f.input('shipping')),
      item('techServiceFee', '技术服务费', techService),
      item('paymentFee', '支付服务费', payment),
      item('serviceProgramFee', '活动服务费', serviceProgram),
      item('creatorCommission', '达人/分销佣金', creator),
      item('refundReserve', '退款预留', f.ofR('refundRate')),
    ],
    ads: ads('磁力金牛广告费'),
    otherFeeLabel: '其他费用',
  };
};

const xiaohongshu: FeeModel = (f) => {
  const techService = f.ofR('techServiceFeeRate');
  const paymentChannel = f.ofR('paymentChannelFeeRate');
  const influencer = f.ofR('influencerCommissionRate');
  const content = f.input('contentCostAllocation');
  return {
    platformFee: techService + paymentChannel,
    sellingPlanFee: 0,
    commissions: [influencer, content],
    otherCost: f.input('otherFee'),
    items: [
      item('productCost', '商品成本', f.input('cost')),
      item('fulfillment', '物流履约', f.input('shipping')),
      item('techServiceFee', '技术服务费', techService),
      item('paymentChannelFee', '支付通道费', paymentChannel),
      item('influencerCommission', '达人/蒲公英佣金', influencer),
      item('contentCost', '内容种草成本分摊', content),
      item('refundReserve', '退款预留', f.ofR('refundRate')),
    ],
    ads: ads('聚光广告费'),
    otherFeeLabel: '其他费用',
  };
};

const rakuten: FeeModel = (f) => {
  const systemService = f.ofR('systemServiceFeeRate');
  const payment = f.ofR('paymentFeeRate');
  const storeFee = f.input('monthlyStoreFeeAllocation');
  const affiliate = f.ofR('affiliateFeeRate');
  const pointCampaign = f.ofR('pointCampaignRate');
  return {
    platformFee: sum(systemService, payment, storeFee),
    sellingPlanFee: storeFee,
    commissions: [affiliate, pointCampaign],
    otherCost: f.input('otherFee'),
    items: [
      item('productCost', '商品成本 / Product cost', f.input('cost')),
      item('fulfillment', '物流履约 / Logistics fulfillment', f.input('shipping')),
      item('systemServiceFee', '系统服务利用料 / Rakuten system service fee', systemService),
      item('paymentFee', '楽天ペイ利用料 / Rakuten Pay payment fee', payment),
      item('monthlyStoreFeeAllocation', '月额出店料分摊 / Monthly store fee allocation', storeFee),
      item('affiliateFee', '楽天スーパーアフィリエイト / Affiliate commission', affiliate),
      item('pointCampaignReserve', 'ポイント/活动承担 / Point campaign reserve', pointCampaign),
      item('refundReserve', '退款预留 / Refund reserve', f.ofR('refundRate')),
    ],
    ads: ads('Rakuten Ads'),
    otherFeeLabel: '其他费用 / Other fee',
  };
};

const ozon: FeeModel = (f) => {
  const salesFee = f.ofR('ozonSalesFeeRate');
  const acquiring = f.ofR('ozonAcquiringFeeRate');
  const lastMile = f.ofR('ozonLastMileRate');
  const storage = f.input('storageFeeAllocation');
  const returns = f.input('returnProcessingFee');
  return {
    platformFee: sum(salesFee, acquiring, lastMile),
    sellingPlanFee: 0,
    commissions: [],
    otherCost: sum(returns, storage, f.input('otherFee')),
    items: [
      item('productCost', '商品成本 / Себестоимость', f.input('cost')),
      item('fulfillment', '物流配送成本 / Логистика', f.input('shipping')),
      item('ozonSalesFee', '销售佣金 / Вознаграждение за продажу', salesFee),
      item('ozonAcquiringFee', '支付/收款费 / Эквайринг', acquiring),
      item('ozonLastMileFee', '末公里费 / Last mile', lastMile),
      item('storageFee', '仓储分摊 / Storage allocation', storage),
      item('returnProcessingFee', '退货/未取/取消成本 / Returns non-purchases', returns),
      item('refundReserve', '退款预留 / Refund reserve', f.ofR('refundRate')),
    ],
    ads: ads('Ozon Ads'),
    otherFeeLabel: '其他服务费 / Other services',
  };
};

const wildberries: FeeModel = (f) => {
  const commission = f.ofR('wbCommissionRate');
  const acquiring = f.ofR('wbAcquiringFeeRate');
  const storage = f.input('storageFeeAllocation');
  const acceptance = f.input('acceptanceFeeAllocation');
  const returns = f.input('returnProcessingFee');
  return {
    platformFee: commission + acquiring,
    sellingPlanFee: 0,
    commissions: [],
    otherCost: sum(storage, acceptance, returns, f.input('otherFee')),
    items: [
      item('productCost', '商品成本 / Себестоимость', f.input('cost')),
      item('fulfillment', '物流配送成本 / Логистика', f.input('shipping')),
      item('wbCommissionFee', '平台佣金 KVV / Комиссия КВВ', commission),
      item('wbAcquiringFee', '支付/收款费 / Эквайринг', acquiring),
      item('storageFee', '仓储分摊 / Хранение', storage),
      item('acceptanceFee', '验收/入库分摊 / Приёмка', acceptance),
      item('returnProcessingFee', '退货物流成本 / Возврат', returns),
      item('refundReserve', '退款预留 / Refund reserve', f.ofR('refundRate')),
    ],
    ads: ads('WB Ads'),
    otherFeeLabel: '其他费用 / Other fee',
  };
};

const shopify: FeeModel = (f) => {
  const paymentFee = f.ofR('paymentFeeRate') + f.input('paymentFixedFee');
  const thirdParty = f.ofR('thirdPartyTransactionFeeRate');
  const planAllocation = f.input('monthlyPlanAllocation') + f.input('appCostAllocation');
  return {
    platformFee: sum(paymentFee, thirdParty, planAllocation),
    sellingPlanFee: planAllocation,
    commissions: [],
    otherCost: f.input('otherFee'),
    items: [
      item('productCost', '商品成本 / Product cost', f.input('cost')),
      item('fulfillment', '物流履约 / Logistics fulfillment', f.input('shipping')),
      item(
        'paymentFee',
        '支付网关费 / Shopify Payments gateway fee',
        paymentFee,
        `按 ${twoDecimals(f.input('paymentFeeRate'))}% + ${twoDecimals(f.input('paymentFixedFee'))} 估算`,
      ),
      item(
        'thirdPartyTransactionFee',
        '第三方交易费 / Shopify third-party transaction fee',
        thirdParty,
        SHOPIFY_THIRD_PARTY_NOTE,
      ),
      item('sellingPlanFee', '套餐/App 分摊 / Plan app allocation', planAllocation),
      item('refundReserve', '退款预留 / Refund reserve', f.ofR('refundRate')),
    ],
    ads: ads('Ad spend'),
    otherFeeLabel: '其他费用 / Other fee',
  };
};

const tiktokShop: FeeModel = (f) => {
  const referral = f.ofR('referralFeeRate');
  const payment = f.ofR('paymentFeeRate');
  const creator = f.ofR('creatorCommissionRate');
  const shopAds = f.ofR('shopAdsCommissionRate');
  const refundAdmin = f.ofR('refundAdminRate');
  return {
    platformFee: referral + payment,
    sellingPlanFee: 0,
    commissions: [creator, shopAds],
    // The refund admin reserve is a cost of its own, not part of the refund reserve.
    otherCost: f.input('otherFee') + refundAdmin,
    items: [
      item('productCost', '商品成本 / Product cost', f.input('cost')),
      item('fulfillment', '物流履约 / Logistics fulfillment', f.input('shipping')),
      item('referralFee', '平台佣金 / TikTok Shop referral fee', referral),
      item('paymentFee', '支付处理费 / Payment processing', payment),
      item('creatorCommission', '达人/联盟佣金 / Creator affiliate commission', creator),
      item('shopAdsCommission', '托管广告佣金 / Shop Ads GMV Max commission', shopAds),
      item('refundReserve', '退款预留 / Refund reserve', f.ofR('refundRate')),
      item('refundAdminReserve', '退款处理预留 / Refund admin reserve', refundAdmin),
    ],
    ads: ads('TikTok Ads'),
    otherFeeLabel: '其他费用 / Other fee',
  };
};

const shopee: FeeModel = (f) => {
  const commission = f.ofR('commissionFeeRate');
  const transaction = f.ofR('transactionFeeRate');
  const orderProcessing = f.ofR('orderProcessingFeeRate');
  const growthSupport = f.ofR('growthSupportFeeRate');
  const serviceProgram = f.ofR('serviceProgramFeeRate');
  return {
    platformFee: sum(commission, transaction, orderProcessing, growthSupport, serviceProgram),
    sellingPlanFee: 0,
    commissions: [],
    otherCost: f.input('otherFee'),
    items: [
      item('productCost', '商品成本 / Product cost', f.input('cost')),
      item('fulfillment', '商家物流/履约 / Seller logistics fulfillment', f.input('shipping')),
      item('commissionFee', '佣金 / Shopee commission fee', commission),
      item('transactionFee', '交易费 / Transaction fee', transaction),
      item('orderProcessingFee', '订单处理费 / Order processing fee', orderProcessing),
      item('growthSupportFee', '增长支持费 / Seller growth support fee', growthSupport),
      item('serviceProgramFee', '活动服务费 / Coins free shipping program fee', serviceProgram),
      item('refundReserve', '退款预留 / Refund reserve', f.ofR('refundRate')),
    ],
    ads: ads('Shopee Ads'),
    otherFeeLabel: '其他费用 / Other fee',
  };
};

const lazada: FeeModel = (f) => {
  const commission = f.ofR('commissionFeeRate');
  const payment = f.ofR('paymentFeeRate');
  const freeShipping = f.ofR('freeShippingProgramRate');
  const premium = f.ofR('premiumPackageRate');
  return {
    platformFee: sum(commission, payment, freeShipping, premium),
    sellingPlanFee: 0,
    commissions: [],
    otherCost: f.input('otherFee'),
    items: [
      item('productCost', '商品成本 / Product cost', f.input('cost')),
      item('fulfillment', '物流履约 / Logistics fulfillment', f.input('shipping')),
      item('commissionFee', '佣金/MSF / Commission marketplace service fee', commission),
      item('paymentFee', '支付费 / Payment fee', payment),
      item('freeShippingProgramFee', '包邮项目费 / Free shipping special program fee', freeShipping),
      item('premiumPackageFee', '高级服务包 / Premium package fee', premium),
      item('refundReserve', '退款预留 / Refund reserve', f.ofR('refundRate')),
    ],
    ads: ads('Sponsored Ads'),
    otherFeeLabel: '其他费用 / Other fee',
  };
};

const ebay: FeeModel = (f) => {
  const finalValue = f.ofR('finalValueFeeRate') + f.input('finalValueFeeFixed');
  // Promoted listings are charged by eBay on the sale, so they are a platform fee, not promotion.
  const promoted = f.ofR('promotedListingRate');
  const international = f.ofR('internationalFeeRate');
  const insertion = f.input('insertionFeeAllocation');
  return {
    platformFee: sum(finalValue, promoted, international, insertion),
    sellingPlanFee: insertion,
    commissions: [],
    otherCost: f.input('otherFee'),
    items: [
      item('productCost', '商品成本 / Product cost', f.input('cost')),
      item('fulfillment', '物流履约 / Logistics fulfillment', f.input('shipping')),
      item(
        'finalValueFee',
        '成交费 / eBay final value fee',
        finalValue,
        `按 fee base ${twoDecimals(f.R)} × ${twoDecimals(f.input('finalValueFeeRate'))}% + ${twoDecimals(f.input('finalValueFeeFixed'))} 估算`,
      ),
      item('promotedListingFee', '站内推广费 / Promoted Listings fee', promoted),
      item('internationalFee', '国际费用 / International fee', international),
      item('insertionFee', '刊登/升级费分摊 / Insertion listing allocation', insertion),
      item('refundReserve', '退款预留 / Refund reserve', f.ofR('refundRate')),
    ],
    ads: ads('External Ads'),
    otherFeeLabel: '其他费用 / Other fee',
  };
};

const feeModels: Record<PlatformId, FeeModel> = {
  amazon,
  '淘宝-天猫': taobaoTmall,
  京东: jd,
  拼多多: pinduoduo,
  抖音电商: douyin,
  快手电商: kuaishou,
  小红书: xiaohongshu,
  rakuten,
  ozon,
  wildberries,
  shopify,
  'tiktok-shop': tiktokShop,
  shopee,
  lazada,
  ebay,
};

function readInput(values: Readonly<RoiValues>, key: string): number {
  const value = values[key];
  // Entry stores only finite numbers; anything else (an old history record, a hand-edited draft) counts as 0.
  return typeof value === 'number' && Number.isFinite(value) ? value : 0;
}

/** The fee stack of one unit on the platform; an unknown platform id is charged like "amazon". */
export function buildFeeStack(platform: Pick<PlatformProfile, 'id'>, values: Readonly<RoiValues>): FeeStack {
  const model = Object.prototype.hasOwnProperty.call(feeModels, platform.id)
    ? feeModels[platform.id]
    : feeModels.amazon;
  const input = (key: string): number => readInput(values, key);
  const R = Math.max(input('price'), 0);
  const fees = model({ R, input, ofR: (key) => (R * input(key)) / 100 });

  const adSpend = input('adSpend');
  const adRebate = (adSpend * input('adRebateRate')) / 100;
  const effectiveAdSpend = Math.max(adSpend - adRebate, 0);
  const rebateItem = item(
    'adRebate',
    fees.ads.rebateLabel,
    // Without a rebate the deduction is 0, not -0 (which would read "-0").
    adRebate === 0 ? 0 : -adRebate,
    fees.ads.rebateNote,
  );

  return {
    revenue: R,
    cost: input('cost'),
    fulfillmentCost: input('shipping'),
    platformFee: fees.platformFee,
    sellingPlanFee: fees.sellingPlanFee,
    refundReserve: (R * input('refundRate')) / 100,
    // Summed left to right from the ad cost, so the total is the same number the fee table's sum gives.
    promotionCost: fees.commissions.reduce((sum, commission) => sum + commission, effectiveAdSpend),
    otherCost: fees.otherCost,
    conversionRate: input('conversionRate') / 100,
    adRebateRate: input('adRebateRate') / 100,
    feeBreakdown: [
      ...fees.items,
      item('adSpend', fees.ads.adLabel, adSpend),
      rebateItem,
      item('effectiveAdSpend', fees.ads.effectiveLabel, effectiveAdSpend),
      item('otherFee', fees.otherFeeLabel, input('otherFee')),
    ],
  };
}
