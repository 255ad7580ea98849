import { describe, expect, it } from 'vitest';
import { buildConversionScenarios, groupRoiFields, maxCpcNote, normalizeNumberEntry, numberFieldText } from './form';
import { platformProfiles, type PlatformId } from '../../core/platformProfiles';

describe('number entry', () => {
  it.each([
    ['-007', '-7', -7],
    ['00.5', '0.5', 0.5],
    ['007.50', '7.50', 7.5],
    ['', '0', 0],
    ['   ', '0', 0],
    [' 12 ', '12', 12],
    ['0', '0', 0],
    ['000', '0', 0],
    ['1e3', '1e3', 1000],
    ['abc', 'abc', 0],
    ['1,000', '1,000', 0],
    ['Infinity', 'Infinity', 0],
  ])('%j shows %j and stores %s', (raw, text, value) => {
    expect(normalizeNumberEntry(raw)).toEqual({ text, value });
  });

  it.each([
    [7, '7'],
    [0.5, '0.5'],
    [Number.NaN, '0'],
  ])('a stored %s is shown as %j', (value, text) => {
    expect(numberFieldText(value)).toBe(text);
  });
});

describe('form groups', () => {
  // The "rates" section of each marketplace as listed in the profile table; core and assumption are
  // the same everywhere, and every other field is an optional cost.
  const RATES: Record<PlatformId, string[]> = {
    amazon: ['referralFeeRate', 'referralFeeMinimum', 'refundRate'],
    '淘宝-天猫': ['basicSoftwareServiceFeeRate', 'categoryCommissionRate', 'refundRate'],
    京东: ['transactionServiceFeeRate', 'categoryCommissionRate', 'refundRate'],
    拼多多: ['basicTechServiceFeeRate', 'categoryTechServiceFeeRate', 'refundRate'],
    抖音电商: ['basicTechServiceFeeRate', 'refundRate'],
    快手电商: ['techServiceFeeRate', 'refundRate'],
    小红书: ['techServiceFeeRate', 'refundRate'],
    rakuten: ['systemServiceFeeRate', 'refundRate'],
    ozon: ['ozonSalesFeeRate', 'ozonLastMileRate', 'refundRate'],
    wildberries: ['wbCommissionRate', 'refundRate'],
    shopify: ['refundRate'],
    'tiktok-shop': ['referralFeeRate', 'refundRate', 'refundAdminRate'],
    shopee: ['commissionFeeRate', 'transactionFeeRate', 'refundRate'],
    lazada: ['commissionFeeRate', 'refundRate'],
    ebay: ['finalValueFeeRate', 'finalValueFeeFixed', 'refundRate'],
  };

  it.each(platformProfiles.map((profile) => [profile.id, profile] as const))('%s', (id, profile) => {
    const keys = profile.roiFields.map((field) => field.key);
    const rates = RATES[id];
    const optional = keys.filter(
      (key) => !['price', 'cost', 'shipping', 'adRebateRate', 'conversionRate'].includes(key) && !rates.includes(key),
    );
    expect(groupRoiFields(profile).map((group) => [group.title, group.fields.map((field) => field.key)])).toEqual([
      ['核心参数', ['price', 'cost', 'shipping', 'adRebateRate']],
      ['平台核心费率与退款', rates],
      ['可选成本项', optional],
      ['投放假设', ['conversionRate']],
    ]);
    expect(optional).toContain('adSpend');
  });

  it('leaves out a section the platform has no field for', () => {
    const bare = { ...platformProfiles[0], roiFields: platformProfiles[0].roiFields.filter((f) => f.key === 'price') };
    expect(groupRoiFields(bare).map((group) => group.id)).toEqual(['core']);
  });
});

describe('conversion scenarios', () => {
  it.each([
    // c = 2: conservative max(1, 0.5) = 1, optimistic max(3, 3) = 3; CPC = 50 × rate / 100
    [
      2,
      50,
      [
        ['保守 · 1.0%', '0.5'],
        ['当前假设 · 2.0%', '1'],
        ['乐观 · 3.0%', '1.5'],
      ],
    ],
    // c = 0.4: conservative max(0.2, 0.5) = 0.5, optimistic max(0.6, 1.4) = 1.4
    [
      0.4,
      100,
      [
        ['保守 · 0.5%', '0.5'],
        ['当前假设 · 0.4%', '0.4'],
        ['乐观 · 1.4%', '1.4'],
      ],
    ],
    // c = 4: conservative 2, optimistic max(6, 5) = 6; no break-even budget
    [
      4,
      0,
      [
        ['保守 · 2.0%', '0'],
        ['当前假设 · 4.0%', '0'],
        ['乐观 · 6.0%', '0'],
      ],
    ],
  ])('at %s %% with a break-even ad spend of %s', (rate, breakEvenAdSpend, expected) => {
    const scenarios = buildConversionScenarios(rate, breakEvenAdSpend);
    expect(scenarios.map((scenario) => [scenario.rateText, scenario.maxCpcText])).toEqual(expected);
  });

  it('notes the assumed rate under the results', () => {
    expect(maxCpcNote(2)).toBe('预估最高 CPC 基于假设转化率 2.0%，不参与单件利润保本计算。');
  });
});
