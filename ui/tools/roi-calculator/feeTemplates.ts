// The described, dated fee list of each marketplace, shown under the results, printed in
// reports and handed to the AI analysis. Type and base describe a fee; they do not change the
// arithmetic of the fee models, which charge every percentage against the revenue.
import { getPlatformProfile, type PlatformId, type PlatformProfile } from '../../core/platformProfiles';

export type FeeItemType = 'percent' | 'fixed' | 'amount';
export type FeeItemBase = 'buyerPaidTotal' | 'settlementAmount' | 'grossSettlementPrice' | 'custom';

export interface FeeItem {
  /** The ROI input key the item describes. */
  id: string;
  label: string;
  type: FeeItemType;
  base: FeeItemBase;
  defaultValue: number;
  userEditable: boolean;
  required: boolean;
  lastVerifiedAt: string;
  note: string;
  /** Only the Amazon items carry the template's source link. */
  source?: string;
}

export interface RoiFeeTemplate {
  id: string;
  platformId: PlatformId;
  name: string;
  status: 'researched';
  sourceLabel: string;
  sourceUrl: string;
  lastVerifiedAt: string;
  warning: string;
  feeItems: FeeItem[];
}

type ItemRow = [id: string, label: string, type: FeeItemType, base: FeeItemBase, note: string, required?: boolean];

interface TemplateDefinition {
  id: string;
  name: string;
  sourceLabel: string;
  sourceUrl: string;
  lastVerifiedAt: string;
  /** Date carried by the items, when it differs from the template's. */
  itemsVerifiedAt?: string;
  warning: string;
  items: ItemRow[];
  /** Chinese marketplaces append the common items they do not already describe. */
  withCommonItems?: boolean;
  itemsCarrySource?: boolean;
}

const CHINA_VERIFIED_AT = '2026-05-21';

const COMMON_CHINA_ITEMS: ItemRow[] = [
  [
    'paymentFeeRate',
    '支付服务费率',
    'percent',
    'buyerPaidTotal',
    '支付通道、先用后付、分期或平台代扣费用；若已含在其他费项中可填 0。',
  ],
  ['adRebateRate', '广告充值返点', 'percent', 'custom', '广告充值返点，抵扣账面广告消耗。'],
  ['refundRate', '退款预留率', 'percent', 'buyerPaidTotal', '退款、退货和售后损耗预留，建议用店铺历史数据覆盖。'],
];

// Links to each marketplace's published seller-fee page.
const templateDefinitions: Record<PlatformId, TemplateDefinition> = {
  amazon: {
    id: 'amazon-us-basic-2026',
    name: 'Amazon US 基础 ROI 模板',
    sourceLabel: 'Amazon 官方 Sell on Amazon Pricing',
    sourceUrl: 'https://sell.amazon.com/pricing',
    lastVerifiedAt: '2026-05-21',
    warning:
      'Referral fee 按类目变化，FBA/FBM 履约费按尺寸、重量和物流方式变化；本模板让用户把物流端成本合并填写，最终以 Seller Central 和 Revenue Calculator 为准。',
    itemsCarrySource: true,
    items: [
      [
        'referralFeeRate',
        '销售佣金率 / Referral fee rate',
        'percent',
        'buyerPaidTotal',
        'Amazon 多数类目按总销售价格收取 referral fee，类目可有阶梯和最低费用。',
        true,
      ],
      [
        'referralFeeMinimum',
        '最低佣金 / Referral fee minimum',
        'fixed',
        'custom',
        '多类目存在最低 referral fee，常见为 $0.30；部分类目不同或无最低费。',
        true,
      ],
      [
        'individualPerItemFee',
        '个人计划单件费 / Individual per-item fee',
        'fixed',
        'custom',
        'Individual selling plan 为 $0.99 / item sold；Professional 可填 0，并用月费分摊字段。',
      ],
      [
        'monthlyPlanAllocation',
        '专业计划月费分摊 / Professional monthly fee allocation',
        'fixed',
        'custom',
        'Professional selling plan $39.99/month，可按预计订单数分摊到单件。',
      ],
    ],
  },
  '淘宝-天猫': {
    id: 'taobao-tmall-fee-stack-2026',
    name: '淘宝/天猫 基础软件服务费 / 佣金 ROI 模板',
    sourceLabel: '淘宝/天猫规则公告与商家后台费用中心',
    sourceUrl: 'https://rule.taobao.com/',
    lastVerifiedAt: CHINA_VERIFIED_AT,
    warning:
      '淘宝/天猫基础软件服务费、类目佣金、活动佣金、淘宝客佣金、分期服务费和消费者保障类费用会随类目、活动、店铺和政策调整；默认值只作结构模板，需以千牛/商家后台账单为准。',
    withCommonItems: true,
    items: [
      [
        'basicSoftwareServiceFeeRate',
        '基础软件服务费率',
        'percent',
        'settlementAmount',
        '常见口径为确认收货成交金额 × 费率；平台可能有补贴、封顶或减免政策。',
      ],
      [
        'categoryCommissionRate',
        '类目佣金/技术服务费',
        'percent',
        'settlementAmount',
        '天猫/特定业务类目佣金，按类目和合同口径填写。',
      ],
      [
        'paymentFeeRate',
        '支付服务费率',
        'percent',
        'buyerPaidTotal',
        '支付宝/支付通道费用；部分阶段可能由平台协调减免。',
      ],
      [
        'taobaoKeCommissionRate',
        '淘宝客佣金率',
        'percent',
        'settlementAmount',
        '淘宝客/联盟推广佣金，按商家设置填写。',
      ],
      [
        'juhuasuanCommissionRate',
        '聚划算/活动佣金率',
        'percent',
        'settlementAmount',
        '活动或频道佣金，按报名活动规则填写。',
      ],
      ['pointRebateRate', '积分返点/权益费率', 'percent', 'settlementAmount', '积分、权益或其他代扣项按后台账单填写。'],
    ],
  },
  京东: {
    id: 'jd-pop-fee-stack-2026',
    name: '京东 POP 交易服务费 / 类目扣点 ROI 模板',
    sourceLabel: '京东开放平台规则与商家后台费用中心',
    sourceUrl: 'https://rule.jd.com/',
    lastVerifiedAt: CHINA_VERIFIED_AT,
    warning:
      '京东扣点、交易服务费、平台使用费、仓配费和京准通成本按店铺类型、类目、合同和物流方式变化；默认值必须由京麦/商家后台费率和结算单覆盖。',
    withCommonItems: true,
    items: [
      [
        'transactionServiceFeeRate',
        '交易服务费率',
        'percent',
        'settlementAmount',
        'POP 常见交易服务费口径，按订单货款或平台公告口径填写。',
      ],
      [
        'categoryCommissionRate',
        '类目扣点/技术服务费',
        'percent',
        'settlementAmount',
        '类目扣点按经营类目和店铺协议变化。',
      ],
      [
        'monthlyPlatformFeeAllocation',
        '平台使用费分摊',
        'amount',
        'custom',
        '固定平台使用费或其他周期费用按预计订单量分摊。',
      ],
    ],
  },
  拼多多: {
    id: 'pdd-fee-stack-2026',
    name: '拼多多 技术服务费 / 多多进宝 ROI 模板',
    sourceLabel: '拼多多商家后台费用中心与平台规则',
    sourceUrl: 'https://mms.pinduoduo.com/',
    lastVerifiedAt: CHINA_VERIFIED_AT,
    warning:
      '拼多多基础技术服务费、类目技术服务费、活动补贴、多多进宝佣金和仅退款损耗会随商品、活动、订单类型和后台政策变化；请以商家后台账单为准。',
    withCommonItems: true,
    items: [
      [
        'basicTechServiceFeeRate',
        '基础技术服务费率',
        'percent',
        'buyerPaidTotal',
        '平台基础技术服务费，具体按订单类型和政策填写。',
      ],
      [
        'categoryTechServiceFeeRate',
        '类目技术服务费率',
        'percent',
        'buyerPaidTotal',
        '类目或项目技术服务费，按后台费用中心填写。',
      ],
      [
        'duoduoJinbaoCommissionRate',
        '多多进宝佣金率',
        'percent',
        'buyerPaidTotal',
        '多多进宝推广佣金，按商家设置填写。',
      ],
      ['activitySubsidy', '活动补贴/券承担', 'amount', 'custom', '平台活动、券、补贴中商家承担部分。'],
      ['refundOnlyLossRate', '仅退款损耗率', 'percent', 'buyerPaidTotal', '仅退款、售后损耗或坏账风险预留。'],
    ],
  },
  抖音电商: {
    id: 'douyin-commerce-fee-stack-2026',
    name: '抖音电商 技术服务费 / 达人佣金 ROI 模板',
    sourceLabel: '抖音电商学习中心 / 商家后台费率规则',
    sourceUrl: 'https://school.jinritemai.com/',
    lastVerifiedAt: CHINA_VERIFIED_AT,
    warning:
      '抖音电商基础技术服务费按类目和订单口径变化，精选联盟佣金、千川广告和直播间券承担会显著影响利润；请以抖店后台和结算单为准。',
    withCommonItems: true,
    items: [
      [
        'basicTechServiceFeeRate',
        '基础技术服务费率',
        'percent',
        'buyerPaidTotal',
        '按类目费率填写，默认仅为常见结构起点。',
      ],
      [
        'selectedAllianceCommissionRate',
        '精选联盟/达人佣金率',
        'percent',
        'buyerPaidTotal',
        '达人带货或精选联盟佣金，按合作设置填写。',
      ],
      [
        'shopAdsCommissionRate',
        '托管成交佣金率',
        'percent',
        'buyerPaidTotal',
        '按 GMV 或成交归因扣费的托管/广告产品。',
      ],
    ],
  },
  快手电商: {
    id: 'kuaishou-commerce-fee-stack-2026',
    name: '快手电商 技术服务费 / 达人佣金 ROI 模板',
    sourceLabel: '快手小店资费规则 / 类目费率表',
    sourceUrl: 'https://s.kwaixiaodian.com/',
    lastVerifiedAt: CHINA_VERIFIED_AT,
    warning:
      '快手小店技术服务费按类目、主体类型、活动和服务项目变化；达人/分销佣金、磁力金牛广告和售后保障需按后台设置覆盖。',
    withCommonItems: true,
    items: [
      ['techServiceFeeRate', '技术服务费率', 'percent', 'buyerPaidTotal', '按快手小店类目资费表和商家后台填写。'],
      [
        'creatorCommissionRate',
        '达人/分销佣金率',
        'percent',
        'buyerPaidTotal',
        '达人、分销或团长佣金，按合作设置填写。',
      ],
      ['serviceProgramFeeRate', '活动服务费率', 'percent', 'buyerPaidTotal', '活动、营销服务或平台项目费。'],
    ],
  },
  小红书: {
    id: 'xiaohongshu-commerce-fee-stack-2026',
    name: '小红书 技术服务费 / 内容种草 ROI 模板',
    sourceLabel: '小红书小程序技术服务费规范 / 商家后台结算',
    sourceUrl: 'https://school.xiaohongshu.com/',
    lastVerifiedAt: CHINA_VERIFIED_AT,
    warning:
      '小红书技术服务费、支付通道费、百万免佣/阶段性政策、蒲公英达人合作和聚光广告费用会随类目、业务类型和活动变化；请以商家后台最新政策为准。',
    withCommonItems: true,
    items: [
      [
        'techServiceFeeRate',
        '技术服务费率',
        'percent',
        'settlementAmount',
        '阶段性政策可能按较低费率或类目费率收取，需按后台覆盖。',
      ],
      ['paymentChannelFeeRate', '支付通道费率', 'percent', 'buyerPaidTotal', '支付渠道成本或平台代扣通道费。'],
      [
        'influencerCommissionRate',
        '达人/蒲公英佣金率',
        'percent',
        'settlementAmount',
        '达人合作或蒲公英佣金，按合作设置填写。',
      ],
      [
        'contentCostAllocation',
        '内容种草成本分摊',
        'amount',
        'custom',
        '笔记、达人内容、拍摄等固定成本按预计销量分摊。',
      ],
    ],
  },
  rakuten: {
    id: 'rakuten-ichiba-fee-stack-2026',
    name: '乐天市场 系统服务 / 楽天ペイ / 联盟 ROI 模板',
    sourceLabel: '楽天市場出店：月額コストと手数料の詳細',
    sourceUrl: 'https://www.rakuten.co.jp/ec/plan/',
    lastVerifiedAt: '2026-05-22',
    itemsVerifiedAt: '2026-05-21',
    warning:
      '乐天市场费用按出店计划、月商、类目、支付方式、积分/活动、联盟归因和广告产品变化；本模板按单品可编辑字段估算，最终以楽天RMS/官方费用页面/结算单为准。',
    items: [
      [
        'systemServiceFeeRate',
        '系统服务利用料 / System service fee',
        'percent',
        'buyerPaidTotal',
        '官方费用结构包含系统服务利用料金；MVP 按商品售价或买家支付总额计提，具体计划/规模费率请按后台填写。',
      ],
      [
        'paymentFeeRate',
        '楽天ペイ利用料 / Rakuten Pay payment fee',
        'percent',
        'buyerPaidTotal',
        '楽天ペイ(楽天市場決済)利用料按支付/结算口径变化；如已包含点数或其他费用，请避免重复填写。',
      ],
      [
        'affiliateFeeRate',
        '楽天スーパーアフィリエイト / Affiliate commission',
        'percent',
        'buyerPaidTotal',
        '官方说明联盟经由销售会产生成果报酬及系统利用料；这里用合并费率估算。',
      ],
      [
        'pointCampaignRate',
        '积分/活动承担 / Point campaign reserve',
        'percent',
        'buyerPaidTotal',
        '商家承担的积分、促销或活动成本；若已含在售价或其他费项中可填 0。',
      ],
      [
        'monthlyStoreFeeAllocation',
        '月额出店料分摊 / Monthly store fee allocation',
        'amount',
        'custom',
        '月额出店料按预估订单量折算到单件。',
      ],
      [
        'adRebateRate',
        '广告充值返点 / Ad top-up rebate',
        'percent',
        'custom',
        '广告充值返点，抵扣 Rakuten Ads 账面消耗。',
      ],
    ],
  },
  ozon: {
    id: 'ozon-seller-fee-stack-2026',
    name: 'Ozon 佣金 / 物流 / 退货 ROI 模板',
    sourceLabel: 'Ozon Help: commissions and tariffs',
    sourceUrl: 'https://seller-edu.ozon.ru/commissions-tariffs',
    lastVerifiedAt: '2026-06-06',
    warning:
      'Ozon 费用按类目、销售方案、仓库、配送路线、体积重量、退货/未取/取消状态和广告产品变化；本模板只保留官方费用结构，具体费率请以 Ozon Seller 后台、官方费用页和结算单为准。',
    items: [
      [
        'ozonSalesFeeRate',
        '销售佣金 / Вознаграждение за продажу',
        'percent',
        'buyerPaidTotal',
        '按商品类目和销售方案填写 Ozon 销售佣金率。',
      ],
      [
        'ozonAcquiringFeeRate',
        '支付/收款费 / Эквайринг',
        'percent',
        'buyerPaidTotal',
        '支付、收款或结算相关费率；如结算单已并入其他服务费可填 0。',
      ],
      [
        'ozonLastMileRate',
        '末公里费率 / Last mile',
        'percent',
        'buyerPaidTotal',
        'Ozon 配送成本可能拆分为不同阶段；这里用末公里费率估算，固定物流成本请填入物流配送成本。',
      ],
      [
        'storageFeeAllocation',
        '仓储分摊 / Storage allocation',
        'amount',
        'custom',
        '仓储或库存服务费按预计销量分摊到单件。',
      ],
      [
        'returnProcessingFee',
        '退货/未取/取消成本 / Returns non-purchases',
        'amount',
        'custom',
        '退货、未取、取消等物流和处理成本按历史比例折算到单件。',
      ],
      [
        'adRebateRate',
        '广告充值返点 / Ad top-up rebate',
        'percent',
        'custom',
        '广告充值返点，抵扣 Ozon Ads 账面消耗。',
      ],
      [
        'refundRate',
        '退款预留 / Refund reserve',
        'percent',
        'buyerPaidTotal',
        '退款和售后损耗预留，建议用店铺历史数据覆盖。',
      ],
    ],
  },
  wildberries: {
    id: 'wildberries-seller-tariff-stack-2026',
    name: 'Wildberries KVV / 仓储 / 物流 ROI 模板',
    sourceLabel: 'Wildberries Seller Portal: tariffs section',
    sourceUrl: 'https://seller.wildberries.ru/dynamic-product-categories',
    lastVerifiedAt: '2026-06-06',
    warning:
      'Wildberries 佣金 KVV、仓储、物流、验收、退回费用会按类目、仓库、体积、配送方向、项目和卖家后台实时费率变化；本模板保留官方费用结构，具体数值必须由 Wildberries 卖家后台覆盖。',
    items: [
      [
        'wbCommissionRate',
        '平台佣金 KVV / Комиссия КВВ',
        'percent',
        'buyerPaidTotal',
        'Wildberries 官方称佣金为 KVV，按商品类目和项目变化。',
      ],
      [
        'wbAcquiringFeeRate',
        '支付/收款费 / Эквайринг',
        'percent',
        'buyerPaidTotal',
        '支付或收款相关费用；如已包含在结算口径可填 0。',
      ],
      [
        'storageFeeAllocation',
        '仓储分摊 / Хранение',
        'amount',
        'custom',
        '仓储费用按库存天数、仓库和销量预估分摊到单件。',
      ],
      [
        'acceptanceFeeAllocation',
        '验收/入库分摊 / Приёмка',
        'amount',
        'custom',
        '验收、入库或供应链服务费按批次分摊到单件。',
      ],
      [
        'returnProcessingFee',
        '退货物流成本 / Возврат',
        'amount',
        'custom',
        '退回商品给卖家的物流成本按历史退货率折算到单件。',
      ],
      ['adRebateRate', '广告充值返点 / Ad top-up rebate', 'percent', 'custom', '广告充值返点，抵扣 WB Ads 账面消耗。'],
      [
        'refundRate',
        '退款预留 / Refund reserve',
        'percent',
        'buyerPaidTotal',
        '退款和售后损耗预留，建议用店铺历史数据覆盖。',
      ],
    ],
  },
  shopify: {
    id: 'shopify-payments-2026',
    name: 'Shopify Payments / 第三方支付 ROI 模板',
    sourceLabel: 'Shopify Help Center: payments and third-party transaction fees',
    sourceUrl: 'https://help.shopify.com/en/manual/payments/third-party-transaction-fees',
    lastVerifiedAt: '2026-05-21',
    warning:
      'Shopify 费率随国家、平台订阅方案、Shopify Payments 是否可用、支付方式和卡类型变化；默认值只作可编辑起点，应以 Shopify 后台和账单为准。',
    items: [
      [
        'paymentFeeRate',
        '支付处理费率 / Payment processing rate',
        'percent',
        'buyerPaidTotal',
        'Shopify Payments/网关费率，按站点、平台订阅方案和卡类型变化。',
      ],
      [
        'paymentFixedFee',
        '固定支付费 / Payment fixed fee',
        'fixed',
        'custom',
        '常见信用卡固定处理费，按币种和地区变化。',
      ],
      [
        'thirdPartyTransactionFeeRate',
        '第三方交易费 / Third-party transaction fee',
        'percent',
        'buyerPaidTotal',
        '使用第三方或替代支付网关时可能额外收取；Shopify Payments 可填 0。',
      ],
      [
        'monthlyPlanAllocation',
        '平台月费分摊 / Platform monthly fee allocation',
        'amount',
        'custom',
        '平台订阅月费按预计订单量折算到单件。',
      ],
      ['appCostAllocation', 'App 成本分摊 / App cost allocation', 'amount', 'custom', '插件/App 月费按订单量分摊。'],
      ['adRebateRate', '广告充值返点 / Ad top-up rebate', 'percent', 'custom', '广告充值返点，抵扣账面广告消耗。'],
    ],
  },
  'tiktok-shop': {
    id: 'tiktok-shop-fee-stack-2026',
    name: 'TikTok Shop 佣金 / 达人 / 广告 ROI 模板',
    sourceLabel: 'TikTok Shop Seller Terms / Seller Center fee schedules',
    sourceUrl: 'https://seller-us.tiktok.com/university/',
    lastVerifiedAt: '2026-05-21',
    warning:
      'TikTok Shop 费率按国家、类目、新商家政策、履约方式、达人/联盟合作和广告产品变化；请以 Seller Center 的费率卡和结算单为准。',
    items: [
      [
        'referralFeeRate',
        '平台佣金 / Referral fee',
        'percent',
        'buyerPaidTotal',
        '平台佣金/推荐费，按市场和类目变化。',
      ],
      [
        'paymentFeeRate',
        '支付处理费 / Payment processing',
        'percent',
        'buyerPaidTotal',
        '部分市场支付处理已包含在 referral fee，部分市场单列。',
      ],
      [
        'creatorCommissionRate',
        '达人/联盟佣金 / Creator affiliate commission',
        'percent',
        'buyerPaidTotal',
        '达人/联盟佣金，通常由商家设置。',
      ],
      [
        'shopAdsCommissionRate',
        '托管广告佣金 / Shop Ads GMV Max commission',
        'percent',
        'buyerPaidTotal',
        '按 GMV 或成交归因扣费的广告/托管产品。',
      ],
      [
        'refundAdminRate',
        '退款处理预留 / Refund admin reserve',
        'percent',
        'buyerPaidTotal',
        '退款处理/行政费用预留。',
      ],
      [
        'adRebateRate',
        '广告充值返点 / Ad top-up rebate',
        'percent',
        'custom',
        '广告充值返点，抵扣 TikTok Ads 账面消耗。',
      ],
    ],
  },
  shopee: {
    id: 'shopee-fee-stack-2026',
    name: 'Shopee Commission / Transaction / Service Fee 模板',
    sourceLabel: 'Shopee Terms of Service / Seller Education Hub',
    sourceUrl: 'https://seller.shopee.sg/edu/',
    lastVerifiedAt: '2026-05-21',
    warning:
      'Shopee 费用按国家站点、Mall/Marketplace、类目、活动包和支付/物流项目变化；默认值只作结构模板，需以 Seller Center 费率和结算单核对。',
    items: [
      [
        'commissionFeeRate',
        '佣金费率 / Commission fee',
        'percent',
        'grossSettlementPrice',
        '类目佣金，按站点和商品类目变化。',
      ],
      ['transactionFeeRate', '交易费率 / Transaction fee', 'percent', 'grossSettlementPrice', '交易/支付相关费用。'],
      [
        'orderProcessingFeeRate',
        '订单处理费 / Order processing fee',
        'percent',
        'grossSettlementPrice',
        '订单处理费，不同站点可能单列。',
      ],
      [
        'growthSupportFeeRate',
        '增长支持费 / Seller growth support fee',
        'percent',
        'grossSettlementPrice',
        'Shopee 条款中提到的增长支持费用，按站点政策填写。',
      ],
      [
        'serviceProgramFeeRate',
        '活动服务费 / Program service fee',
        'percent',
        'grossSettlementPrice',
        'Coins Cashback、Free Shipping 等活动服务费。',
      ],
      [
        'adRebateRate',
        '广告充值返点 / Ad top-up rebate',
        'percent',
        'custom',
        '广告充值返点，抵扣 Shopee Ads 账面消耗。',
      ],
    ],
  },
  lazada: {
    id: 'lazada-fee-stack-2026',
    name: 'Lazada Commission / Payment / Program Fee 模板',
    sourceLabel: 'Lazada Seller Center / LazMall terms',
    sourceUrl: 'https://sellercenter.lazada.com/',
    lastVerifiedAt: '2026-05-21',
    warning:
      'Lazada 佣金、Payment Fee、Free Shipping Special、Premium Package 等按国家站点、类目和活动报名变化；默认模板必须由商家后台覆盖。',
    items: [
      [
        'commissionFeeRate',
        '佣金/MSF / Commission MSF',
        'percent',
        'settlementAmount',
        '佣金或 marketplace service fee，MVP 按最终售价估算，复杂优惠口径后续放入高级模式。',
      ],
      [
        'paymentFeeRate',
        '支付费率 / Payment fee',
        'percent',
        'buyerPaidTotal',
        '支付费用，可能以最终支付金额含运费计费。',
      ],
      [
        'freeShippingProgramRate',
        '包邮项目费 / Free shipping program',
        'percent',
        'buyerPaidTotal',
        'Free Shipping Special 等活动项目服务费。',
      ],
      [
        'premiumPackageRate',
        '高级服务包 / Premium package',
        'percent',
        'buyerPaidTotal',
        'Premium Package 等可选活动服务费。',
      ],
      [
        'adRebateRate',
        '广告充值返点 / Ad top-up rebate',
        'percent',
        'custom',
        '广告充值返点，抵扣 Sponsored Ads 账面消耗。',
      ],
    ],
  },
  ebay: {
    id: 'ebay-seller-fees-2026',
    name: 'eBay Final Value Fee ROI 模板',
    sourceLabel: 'eBay official selling fees',
    sourceUrl: 'https://www.ebay.com/help/selling/fees-credits-invoices/selling-fees?id=4822',
    lastVerifiedAt: '2026-05-21',
    warning:
      'eBay Final Value Fee 按类目、店铺订阅、卖家状态和站点变化，并通常基于商品价、运费、税费等总销售额；默认值必须按卖家后台核对。',
    items: [
      [
        'finalValueFeeRate',
        '成交费率 / Final value fee',
        'percent',
        'buyerPaidTotal',
        '按 fee base 计提，类目和店铺计划不同。',
      ],
      [
        'finalValueFeeFixed',
        '每单固定费 / Per-order fee',
        'fixed',
        'custom',
        '每笔订单固定费用，按站点和订单金额可能不同。',
      ],
      [
        'promotedListingRate',
        '站内推广费 / Promoted Listings fee',
        'percent',
        'buyerPaidTotal',
        '站内 Promoted Listings 成交归因费率。',
      ],
      [
        'internationalFeeRate',
        '国际费用 / International fee',
        'percent',
        'buyerPaidTotal',
        '跨境/国际费用，按站点和买家所在地变化。',
      ],
      [
        'insertionFeeAllocation',
        '刊登费分摊 / Insertion listing allocation',
        'amount',
        'custom',
        '刊登费、升级功能费按单件分摊。',
      ],
      ['adRebateRate', '广告充值返点 / Ad top-up rebate', 'percent', 'custom', '外部广告充值返点，抵扣账面广告消耗。'],
    ],
  },
};

function buildTemplate(platformId: PlatformId, definition: TemplateDefinition): RoiFeeTemplate {
  const own = definition.items;
  const rows = definition.withCommonItems
    ? [...own, ...COMMON_CHINA_ITEMS.filter(([id]) => !own.some(([ownId]) => ownId === id))]
    : own;
  const itemsVerifiedAt = definition.itemsVerifiedAt ?? definition.lastVerifiedAt;
  return {
    id: definition.id,
    platformId,
    name: definition.name,
    status: 'researched',
    sourceLabel: definition.sourceLabel,
    sourceUrl: definition.sourceUrl,
    lastVerifiedAt: definition.lastVerifiedAt,
    warning: definition.warning,
    feeItems: rows.map(([id, label, type, base, note, required]) => {
      const feeItem: FeeItem = {
        id,
        label,
        type,
        base,
        defaultValue: 0,
        userEditable: true,
        required: required === true,
        lastVerifiedAt: itemsVerifiedAt,
        note,
      };
      if (definition.itemsCarrySource) feeItem.source = definition.sourceUrl;
      return feeItem;
    }),
  };
}

/** The fee template of the platform; an unknown platform gets the template of its fallback profile. */
export function feeTemplateFor(platform: Pick<PlatformProfile, 'id'>): RoiFeeTemplate {
  const id = getPlatformProfile(platform.id).id;
  return buildTemplate(id, templateDefinitions[id]);
}
