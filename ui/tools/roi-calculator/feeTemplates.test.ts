import { describe, expect, it } from 'vitest';
import { feeTemplateFor, type FeeItem } from './feeTemplates';
import { platformProfiles, type PlatformId } from '../../core/platformProfiles';

describe('feeTemplateFor', () => {
  it.each<[PlatformId, string, string, string, string, string[]]>([
    [
      'amazon',
      'amazon-us-basic-2026',
      'Amazon US 基础 ROI 模板',
      'Amazon 官方 Sell on Amazon Pricing',
      '2026-05-21',
      ['referralFeeRate', 'referralFeeMinimum', 'individualPerItemFee', 'monthlyPlanAllocation'],
    ],
    [
      '淘宝-天猫',
      'taobao-tmall-fee-stack-2026',
      '淘宝/天猫 基础软件服务费 / 佣金 ROI 模板',
      '淘宝/天猫规则公告与商家后台费用中心',
      '2026-05-21',
      [
        'basicSoftwareServiceFeeRate',
        'categoryCommissionRate',
        'paymentFeeRate',
        'taobaoKeCommissionRate',
        'juhuasuanCommissionRate',
        'pointRebateRate',
        'adRebateRate',
        'refundRate',
      ],
    ],
    [
      '京东',
      'jd-pop-fee-stack-2026',
      '京东 POP 交易服务费 / 类目扣点 ROI 模板',
      '京东开放平台规则与商家后台费用中心',
      '2026-05-21',
      [
        'transactionServiceFeeRate',
        'categoryCommissionRate',
        'monthlyPlatformFeeAllocation',
        'paymentFeeRate',
        'adRebateRate',
        'refundRate',
      ],
    ],
    [
      '拼多多',
      'pdd-fee-stack-2026',
      '拼多多 技术服务费 / 多多进宝 ROI 模板',
      '拼多多商家后台费用中心与平台规则',
      '2026-05-21',
      [
        'basicTechServiceFeeRate',
        'categoryTechServiceFeeRate',
        'duoduoJinbaoCommissionRate',
        'activitySubsidy',
        'refundOnlyLossRate',
        'paymentFeeRate',
        'adRebateRate',
        'refundRate',
      ],
    ],
    [
      '抖音电商',
      'douyin-commerce-fee-stack-2026',
      '抖音电商 技术服务费 / 达人佣金 ROI 模板',
      '抖音电商学习中心 / 商家后台费率规则',
      '2026-05-21',
      [
        'basicTechServiceFeeRate',
        'selectedAllianceCommissionRate',
        'shopAdsCommissionRate',
        'paymentFeeRate',
        'adRebateRate',
        'refundRate',
      ],
    ],
    [
      '快手电商',
      'kuaishou-commerce-fee-stack-2026',
      '快手电商 技术服务费 / 达人佣金 ROI 模板',
      '快手小店资费规则 / 类目费率表',
      '2026-05-21',
      [
        'techServiceFeeRate',
        'creatorCommissionRate',
        'serviceProgramFeeRate',
        'paymentFeeRate',
        'adRebateRate',
        'refundRate',
      ],
    ],
    [
      '小红书',
      'xiaohongshu-commerce-fee-stack-2026',
      '小红书 技术服务费 / 内容种草 ROI 模板',
      '小红书小程序技术服务费规范 / 商家后台结算',
      '2026-05-21',
      [
        'techServiceFeeRate',
        'paymentChannelFeeRate',
        'influencerCommissionRate',
        'contentCostAllocation',
        'paymentFeeRate',
        'adRebateRate',
        'refundRate',
      ],
    ],
    [
      'rakuten',
      'rakuten-ichiba-fee-stack-2026',
      '乐天市场 系统服务 / 楽天ペイ / 联盟 ROI 模板',
      '楽天市場出店：月額コストと手数料の詳細',
      '2026-05-22',
      [
        'systemServiceFeeRate',
        'paymentFeeRate',
        'affiliateFeeRate',
        'pointCampaignRate',
        'monthlyStoreFeeAllocation',
        'adRebateRate',
      ],
    ],
    [
      'ozon',
      'ozon-seller-fee-stack-2026',
      'Ozon 佣金 / 物流 / 退货 ROI 模板',
      'Ozon Help: commissions and tariffs',
      '2026-06-06',
      [
        'ozonSalesFeeRate',
        'ozonAcquiringFeeRate',
        'ozonLastMileRate',
        'storageFeeAllocation',
        'returnProcessingFee',
        'adRebateRate',
        'refundRate',
      ],
    ],
    [
      'wildberries',
      'wildberries-seller-tariff-stack-2026',
      'Wildberries KVV / 仓储 / 物流 ROI 模板',
      'Wildberries Seller Portal: tariffs section',
      '2026-06-06',
      [
        'wbCommissionRate',
        'wbAcquiringFeeRate',
        'storageFeeAllocation',
        'acceptanceFeeAllocation',
        'returnProcessingFee',
        'adRebateRate',
        'refundRate',
      ],
    ],
    [
      'shopify',
      'shopify-payments-2026',
      'Shopify Payments / 第三方支付 ROI 模板',
      'Shopify Help Center: payments and third-party transaction fees',
      '2026-05-21',
      [
        'paymentFeeRate',
        'paymentFixedFee',
        'thirdPartyTransactionFeeRate',
        'monthlyPlanAllocation',
        'appCostAllocation',
        'adRebateRate',
      ],
    ],
    [
      'tiktok-shop',
      'tiktok-shop-fee-stack-2026',
      'TikTok Shop 佣金 / 达人 / 广告 ROI 模板',
      'TikTok Shop Seller Terms / Seller Center fee schedules',
      '2026-05-21',
      [
        'referralFeeRate',
        'paymentFeeRate',
        'creatorCommissionRate',
        'shopAdsCommissionRate',
        'refundAdminRate',
        'adRebateRate',
      ],
    ],
    [
      'shopee',
      'shopee-fee-stack-2026',
      'Shopee Commission / Transaction / Service Fee 模板',
      'Shopee Terms of Service / Seller Education Hub',
      '2026-05-21',
      [
        'commissionFeeRate',
        'transactionFeeRate',
        'orderProcessingFeeRate',
        'growthSupportFeeRate',
        'serviceProgramFeeRate',
        'adRebateRate',
      ],
    ],
    [
      'lazada',
      'lazada-fee-stack-2026',
      'Lazada Commission / Payment / Program Fee 模板',
      'Lazada Seller Center / LazMall terms',
      '2026-05-21',
      ['commissionFeeRate', 'paymentFeeRate', 'freeShippingProgramRate', 'premiumPackageRate', 'adRebateRate'],
    ],
    [
      'ebay',
      'ebay-seller-fees-2026',
      'eBay Final Value Fee ROI 模板',
      'eBay official selling fees',
      '2026-05-21',
      [
        'finalValueFeeRate',
        'finalValueFeeFixed',
        'promotedListingRate',
        'internationalFeeRate',
        'insertionFeeAllocation',
        'adRebateRate',
      ],
    ],
  ])('%s', (platformId, id, name, sourceLabel, lastVerifiedAt, itemIds) => {
    const template = feeTemplateFor({ id: platformId });
    expect(template).toMatchObject({ id, platformId, name, status: 'researched', sourceLabel, lastVerifiedAt });
    expect(template.sourceUrl).toMatch(/^https:\/\/\S+$/);
    expect(template.feeItems.map((item) => item.id)).toEqual(itemIds);
    for (const item of template.feeItems) {
      expect(item.defaultValue).toBe(0);
      expect(item.userEditable).toBe(true);
    }
  });

  it('appends the common Chinese items after the platform’s own ones', () => {
    const item = (id: string, label: string, type: FeeItem['type'], base: FeeItem['base'], note: string): FeeItem => ({
      id,
      label,
      type,
      base,
      defaultValue: 0,
      userEditable: true,
      required: false,
      lastVerifiedAt: '2026-05-21',
      note,
    });
    expect(feeTemplateFor({ id: '京东' }).feeItems).toEqual([
      item(
        'transactionServiceFeeRate',
        '交易服务费率',
        'percent',
        'settlementAmount',
        'POP 常见交易服务费口径，按订单货款或平台公告口径填写。',
      ),
      item(
        'categoryCommissionRate',
        '类目扣点/技术服务费',
        'percent',
        'settlementAmount',
        '类目扣点按经营类目和店铺协议变化。',
      ),
      item(
        'monthlyPlatformFeeAllocation',
        '平台使用费分摊',
        'amount',
        'custom',
        '固定平台使用费或其他周期费用按预计订单量分摊。',
      ),
      item(
        'paymentFeeRate',
        '支付服务费率',
        'percent',
        'buyerPaidTotal',
        '支付通道、先用后付、分期或平台代扣费用；若已含在其他费项中可填 0。',
      ),
      item('adRebateRate', '广告充值返点', 'percent', 'custom', '广告充值返点，抵扣账面广告消耗。'),
      item(
        'refundRate',
        '退款预留率',
        'percent',
        'buyerPaidTotal',
        '退款、退货和售后损耗预留，建议用店铺历史数据覆盖。',
      ),
    ]);
    // Taobao/Tmall describes its payment fee itself, so the common one is not added again.
    const taobaoPayment = feeTemplateFor({ id: '淘宝-天猫' }).feeItems.filter((item) => item.id === 'paymentFeeRate');
    expect(taobaoPayment.map((item) => item.note)).toEqual(['支付宝/支付通道费用；部分阶段可能由平台协调减免。']);
  });

  it('marks the two Amazon referral items required and links every Amazon item to the source', () => {
    const template = feeTemplateFor({ id: 'amazon' });
    expect(template.feeItems.map((item) => item.required)).toEqual([true, true, false, false]);
    expect(template.feeItems.every((item) => item.source === template.sourceUrl)).toBe(true);
    expect(template.feeItems[1]).toMatchObject({
      label: '最低佣金 / Referral fee minimum',
      type: 'fixed',
      base: 'custom',
      note: '多类目存在最低 referral fee，常见为 $0.30；部分类目不同或无最低费。',
    });
    expect(feeTemplateFor({ id: 'ebay' }).feeItems.some((item) => 'source' in item)).toBe(false);
  });

  it('dates the Rakuten items a day before the template', () => {
    const template = feeTemplateFor({ id: 'rakuten' });
    expect(template.lastVerifiedAt).toBe('2026-05-22');
    expect(new Set(template.feeItems.map((item) => item.lastVerifiedAt))).toEqual(new Set(['2026-05-21']));
  });

  it.each<[PlatformId, string]>([
    [
      'amazon',
      'Referral fee 按类目变化，FBA/FBM 履约费按尺寸、重量和物流方式变化；本模板让用户把物流端成本合并填写，最终以 Seller Central 和 Revenue Calculator 为准。',
    ],
    [
      '拼多多',
      '拼多多基础技术服务费、类目技术服务费、活动补贴、多多进宝佣金和仅退款损耗会随商品、活动、订单类型和后台政策变化；请以商家后台账单为准。',
    ],
    [
      'ebay',
      'eBay Final Value Fee 按类目、店铺订阅、卖家状态和站点变化，并通常基于商品价、运费、税费等总销售额；默认值必须按卖家后台核对。',
    ],
  ])('warns on %s', (id, warning) => {
    expect(feeTemplateFor({ id }).warning).toBe(warning);
  });

  it('has a template for every platform and falls back to Amazon for an unknown id', () => {
    expect(new Set(platformProfiles.map((profile) => feeTemplateFor(profile).id)).size).toBe(15);
    expect(feeTemplateFor({ id: 'etsy' as PlatformId }).id).toBe('amazon-us-basic-2026');
  });
});
