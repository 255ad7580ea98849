import { describe, expect, it } from 'vitest';
import { describeRoiResult, computeRoi } from './roi';
import {
  getPlatformProfile,
  isPlatformId,
  platformDefaults,
  platformProfiles,
  type PlatformId,
} from '../../core/platformProfiles';

describe('platform profiles', () => {
  it('lists the fifteen marketplaces in order', () => {
    expect(platformProfiles.map((profile) => [profile.id, profile.name, profile.region])).toEqual([
      ['amazon', 'Amazon', 'Global'],
      ['淘宝-天猫', '淘宝/天猫', 'CN'],
      ['京东', '京东', 'CN'],
      ['拼多多', '拼多多', 'CN'],
      ['抖音电商', '抖音电商', 'CN'],
      ['快手电商', '快手电商', 'CN'],
      ['小红书', '小红书', 'CN'],
      ['rakuten', '乐天 / Rakuten', 'Global'],
      ['ozon', 'Ozon', 'Global'],
      ['wildberries', 'Wildberries', 'Global'],
      ['shopify', 'Shopify', 'Global'],
      ['tiktok-shop', 'TikTok Shop', 'Global'],
      ['shopee', 'Shopee', 'Global'],
      ['lazada', 'Lazada', 'Global'],
      ['ebay', 'eBay', 'Global'],
    ]);
  });

  it.each([['unknown'], [''], [null], [undefined]])('falls back to Amazon for %j', (id) => {
    expect(getPlatformProfile(id).id).toBe('amazon');
    expect(isPlatformId(id)).toBe(false);
  });

  it.each<[PlatformId, Array<[string, string, string]>]>([
    [
      'amazon',
      [
        ['price', '商品售价 / Item price', '$'],
        ['cost', '商品成本 / Product cost', '$'],
        ['shipping', '物流履约成本（含包材）', '$'],
        ['referralFeeRate', '销售佣金 / Referral fee', '%'],
        ['referralFeeMinimum', '最低佣金 / Referral minimum', '$'],
        ['individualPerItemFee', '个人计划费 / Individual plan fee', '$'],
        ['monthlyPlanAllocation', '月费分摊 / Monthly plan allocation', '$'],
        ['adSpend', '广告花费 / Amazon Ads', '$'],
        ['adRebateRate', '广告充值返点 / Ad top-up rebate', '%'],
        ['refundRate', '退款预留 / Refund reserve', '%'],
        ['conversionRate', '假设转化率 / Conversion rate', '%'],
        ['otherFee', '其他费用 / Other fee', '$'],
      ],
    ],
    [
      '拼多多',
      [
        ['price', '商品售价', '元'],
        ['cost', '商品成本', '元'],
        ['shipping', '物流履约成本（含包材）', '元'],
        ['basicTechServiceFeeRate', '基础技术服务费率', '%'],
        ['categoryTechServiceFeeRate', '类目技术服务费率', '%'],
        ['paymentFeeRate', '支付/交易服务费率', '%'],
        ['duoduoJinbaoCommissionRate', '多多进宝佣金率', '%'],
        ['activitySubsidy', '活动补贴/券承担', '元'],
        ['refundOnlyLossRate', '仅退款损耗率', '%'],
        ['adSpend', '推广广告费', '元'],
        ['adRebateRate', '广告充值返点', '%'],
        ['refundRate', '退款预留率', '%'],
        ['conversionRate', '假设转化率', '%'],
        ['otherFee', '其他费用', '元'],
      ],
    ],
    [
      'rakuten',
      [
        ['price', '商品售价 / Item price', '¥'],
        ['cost', '商品成本 / Product cost', '¥'],
        ['shipping', '物流履约成本（含包材）', '¥'],
        ['systemServiceFeeRate', '系统服务费 / System service fee', '%'],
        ['paymentFeeRate', '支付处理费 / Payment processing', '%'],
        ['affiliateFeeRate', '联盟/达人佣金 / Affiliate fee', '%'],
        ['pointCampaignRate', '积分/活动承担 / Point campaign reserve', '%'],
        ['monthlyStoreFeeAllocation', '店铺月费分摊 / Store fee allocation', '¥'],
        ['adSpend', '广告花费 / Rakuten Ads', '¥'],
        ['adRebateRate', '广告充值返点 / Ad top-up rebate', '%'],
        ['refundRate', '退款预留 / Refund reserve', '%'],
        ['conversionRate', '假设转化率 / Conversion rate', '%'],
        ['otherFee', '其他费用 / Other fee', '¥'],
      ],
    ],
    [
      'wildberries',
      [
        ['price', '商品售价 / Цена товара', '₽'],
        ['cost', '商品成本 / Себестоимость', '₽'],
        ['shipping', '物流成本 / Логистика', '₽'],
        ['wbCommissionRate', '平台佣金 KVV / Комиссия КВВ', '%'],
        ['wbAcquiringFeeRate', '支付/收款费 / Эквайринг', '%'],
        ['storageFeeAllocation', '仓储分摊 / Хранение', '₽'],
        ['acceptanceFeeAllocation', '验收/入库分摊 / Приёмка', '₽'],
        ['returnProcessingFee', '退货物流成本 / Возврат', '₽'],
        ['adSpend', '广告花费 / WB Ads', '₽'],
        ['adRebateRate', '广告充值返点 / Ad top-up rebate', '%'],
        ['refundRate', '退款预留 / Refund reserve', '%'],
        ['conversionRate', '假设转化率 / Conversion rate', '%'],
        ['otherFee', '其他费用 / Other fee', '₽'],
      ],
    ],
    [
      'ebay',
      [
        ['price', '商品售价 / Item price', '$'],
        ['cost', '商品成本 / Product cost', '$'],
        ['shipping', '物流履约成本（含包材）', '$'],
        ['finalValueFeeRate', '成交费率 / Final value fee', '%'],
        ['finalValueFeeFixed', '每单固定费 / Per-order fee', '$'],
        ['promotedListingRate', '站内推广费 / Promoted listing', '%'],
        ['internationalFeeRate', '国际费用 / International fee', '%'],
        ['insertionFeeAllocation', '刊登费分摊 / Insertion allocation', '$'],
        ['adSpend', '外部广告 / External Ads', '$'],
        ['adRebateRate', '广告充值返点 / Ad top-up rebate', '%'],
        ['refundRate', '退款预留 / Refund reserve', '%'],
        ['conversionRate', '假设转化率 / Conversion rate', '%'],
        ['otherFee', '其他费用 / Other fee', '$'],
      ],
    ],
  ])('%s fields are labelled as listed', (id, fields) => {
    expect(getPlatformProfile(id).roiFields.map((field) => [field.key, field.label, field.suffix])).toEqual(fields);
  });

  it.each(platformProfiles.map((profile) => [profile.id, profile] as const))(
    '%s has the common fields, zero defaults and an empty computation of revenue 0 and break-even ROI ∞',
    (_id, profile) => {
      const keys = profile.roiFields.map((field) => field.key);
      for (const key of [
        'price',
        'cost',
        'shipping',
        'adSpend',
        'adRebateRate',
        'refundRate',
        'conversionRate',
        'otherFee',
      ]) {
        expect(keys).toContain(key);
      }
      expect(new Set(keys).size).toBe(keys.length);
      for (const key of profile.multiSkuFieldKeys) expect(keys).toContain(key);
      expect(Object.values(platformDefaults(profile)).every((value) => value === 0)).toBe(true);
      const result = computeRoi(profile, platformDefaults(profile));
      expect(result.revenue).toBe(0);
      expect(describeRoiResult(result).breakEvenRoas).toBe('∞');
    },
  );

  it.each<[PlatformId, string[]]>([
    ['amazon', ['price', 'cost', 'shipping', 'adRebateRate', 'referralFeeRate', 'referralFeeMinimum', 'refundRate']],
    [
      '淘宝-天猫',
      [
        'price',
        'cost',
        'shipping',
        'adRebateRate',
        'basicSoftwareServiceFeeRate',
        'categoryCommissionRate',
        'refundRate',
      ],
    ],
    [
      '京东',
      [
        'price',
        'cost',
        'shipping',
        'adRebateRate',
        'transactionServiceFeeRate',
        'categoryCommissionRate',
        'refundRate',
      ],
    ],
    [
      '拼多多',
      [
        'price',
        'cost',
        'shipping',
        'adRebateRate',
        'basicTechServiceFeeRate',
        'categoryTechServiceFeeRate',
        'refundRate',
      ],
    ],
    ['抖音电商', ['price', 'cost', 'shipping', 'adRebateRate', 'basicTechServiceFeeRate', 'refundRate']],
    ['快手电商', ['price', 'cost', 'shipping', 'adRebateRate', 'techServiceFeeRate', 'refundRate']],
    ['小红书', ['price', 'cost', 'shipping', 'adRebateRate', 'techServiceFeeRate', 'refundRate']],
    [
      'rakuten',
      [
        'price',
        'cost',
        'shipping',
        'adRebateRate',
        'systemServiceFeeRate',
        'paymentFeeRate',
        'affiliateFeeRate',
        'refundRate',
      ],
    ],
    [
      'ozon',
      [
        'price',
        'cost',
        'shipping',
        'adRebateRate',
        'ozonSalesFeeRate',
        'ozonLastMileRate',
        'returnProcessingFee',
        'refundRate',
      ],
    ],
    [
      'wildberries',
      [
        'price',
        'cost',
        'shipping',
        'adRebateRate',
        'wbCommissionRate',
        'storageFeeAllocation',
        'returnProcessingFee',
        'refundRate',
      ],
    ],
    ['shopify', ['price', 'cost', 'shipping', 'adRebateRate', 'refundRate']],
    ['tiktok-shop', ['price', 'cost', 'shipping', 'adRebateRate', 'referralFeeRate', 'refundRate']],
    ['shopee', ['price', 'cost', 'shipping', 'adRebateRate', 'commissionFeeRate', 'transactionFeeRate', 'refundRate']],
    ['lazada', ['price', 'cost', 'shipping', 'adRebateRate', 'commissionFeeRate', 'refundRate']],
    ['ebay', ['price', 'cost', 'shipping', 'adRebateRate', 'finalValueFeeRate', 'finalValueFeeFixed', 'refundRate']],
  ])('%s multi-SKU fields', (id, keys) => {
    expect(getPlatformProfile(id).multiSkuFieldKeys).toEqual(keys);
  });

  it.each<[PlatformId, string[], string[], string[], string[]]>([
    [
      'amazon',
      ['1:1', '4:5'],
      ['Clear product silhouette', 'Readable benefit hierarchy', 'Marketplace-safe claims'],
      ['Amazon ecommerce hero image', 'premium product photography', 'conversion-oriented layout'],
      ['guaranteed', '#1', 'cure'],
    ],
    [
      '抖音电商',
      ['3:4', '9:16', '1:1'],
      ['商品占比明确', '价格与利益点可读', '符合平台广告法风险'],
      ['抖音电商主图', '直播间卖点突出', '适合移动端浏览'],
      ['国家级', '永久', '无效退款'],
    ],
    [
      'rakuten',
      ['1:1', '4:5', '3:4'],
      ['Clear product silhouette', 'Readable benefit hierarchy', 'Rakuten marketplace-safe claims'],
      ['Rakuten ecommerce product image', 'Japanese marketplace listing visual', 'clean benefit hierarchy'],
      ['guaranteed', '#1', 'cure', '永久', '絶対'],
    ],
    [
      'ozon',
      ['1:1', '3:4', '4:5', '16:9'],
      ['Clear product silhouette', 'Readable Russian benefit hierarchy', 'Marketplace-safe claims'],
      ['Ozon marketplace product image', 'Russian ecommerce listing visual', 'mobile-first benefit hierarchy'],
      ['гарантированно', '№1', 'лечит', 'навсегда', 'лучший'],
    ],
    [
      'lazada',
      ['1:1', '4:5', '9:16'],
      ['Clear product silhouette', 'Readable benefit hierarchy', 'Marketplace-safe claims'],
      ['Lazada ecommerce hero image', 'mobile marketplace layout', 'campaign-ready product visual'],
      ['guaranteed', '#1', 'cure'],
    ],
  ])('%s image conventions', (id, imageRatios, mainImageGuidelines, promptSnippets, riskTerms) => {
    expect(getPlatformProfile(id)).toMatchObject({ imageRatios, mainImageGuidelines, promptSnippets, riskTerms });
  });

  it('gives every profile its own lists', () => {
    const [taobao, jd] = [getPlatformProfile('淘宝-天猫'), getPlatformProfile('京东')];
    expect(taobao.riskTerms).not.toBe(jd.riskTerms);
    expect(taobao.mainImageGuidelines).not.toBe(jd.mainImageGuidelines);
  });
});
