import { describe, expect, it } from 'vitest';
import { getPlatformProfile, platformProfiles, type PlatformId } from '../../core/platformProfiles';
import type { DraftStorage } from '../shared/drafts';
import { emptyRateBook, withRate, type ExchangeRateBook } from './exchangeRates';
import {
  acceptCompareInputs,
  compareMarketplaces,
  inputsFromSingle,
  marketplaceShapes,
  readCompareInputs,
  valuesForMarketplace,
  writeCompareInputs,
  type CompareInput,
  type GivenValues,
} from './marketplaceCompare';
import { computeRoi } from './roi';

const NOW = new Date('2026-12-18T12:00:00');
const DAY = '2026-12-18';
const fullBook = (): ExchangeRateBook => {
  let book = withRate(emptyRateBook(), 'USD', 7.2, DAY);
  book = withRate(book, 'JPY', 0.048, DAY);
  return withRate(book, 'RUB', 0.08, DAY);
};
// Every marketplace's required fees at 10 % (amounts at 1), plus a fixed fee on Shopify.
function allFees(): Partial<Record<string, GivenValues>> {
  const fees: Partial<Record<string, GivenValues>> = {};
  for (const shape of marketplaceShapes()) {
    const own: GivenValues = {};
    for (const field of shape.requiredFees) own[field.key] = field.key.endsWith('Rate') ? 10 : 1;
    fees[shape.profile.id] = own;
  }
  fees.shopify = { ...fees.shopify, paymentFixedFee: 0.3, paymentFeeRate: 2.9 };
  return fees;
}
const input = (over: Partial<CompareInput> = {}): CompareInput => ({
  shared: { price: 100, cost: 30, shipping: 8, adSpend: 5, refundRate: 3 },
  fees: allFees(),
  book: fullBook(),
  now: NOW,
  ...over,
});

describe('all marketplaces side by side', () => {
  it('computes every marketplace in its own currency and ranks them by net profit in the chosen one', () => {
    const rows = compareMarketplaces(input());
    expect(rows).toHaveLength(platformProfiles.length);
    expect(rows.every((row) => row.state === 'ready')).toBe(true);
    expect(rows.map((row) => row.rank)).toEqual(rows.map((_, index) => index + 1));
    for (let index = 1; index < rows.length; index += 1) {
      expect(rows[index - 1].netProfit!).toBeGreaterThanOrEqual(rows[index].netProfit!);
    }
    const rate: Record<string, number> = { CNY: 1, USD: 7.2, JPY: 0.048, RUB: 0.08 };
    for (const row of rows) {
      const direct = computeRoi(getPlatformProfile(row.platformId), row.values);
      expect(row.netProfit).toBeCloseTo(direct.netProfit * rate[row.currency.code], 9);
      expect(row.profitMargin).toBe(direct.profitMargin);
      expect(row.breakEvenRoas).toBe(direct.breakEvenRoas);
    }
  });

  it.each([
    ['amazon', 'price', 13.89],
    ['amazon', 'shipping', 1.11],
    ['rakuten', 'price', 2083],
    ['ozon', 'cost', 375],
    ['京东', 'price', 100],
    ['amazon', 'refundRate', 3],
    ['shopify', 'paymentFixedFee', 0.3],
  ] as Array<[PlatformId, string, number]>)('%s gets %s = %f in its currency, on its money step', (id, key, value) => {
    const row = compareMarketplaces(input()).find((item) => item.platformId === id)!;
    expect(row.values[key]).toBe(value);
    expect(valuesForMarketplace(row)[key]).toBe(value);
  });

  it('a marketplace whose currency has no rate shows which rate is needed instead of a figure', () => {
    const book = withRate(withRate(emptyRateBook(), 'JPY', 0.048, DAY), 'RUB', 0.08, DAY);
    const rows = compareMarketplaces(input({ book }));
    const usd = rows.filter((row) => row.currency.code === 'USD');
    expect(usd.map((row) => row.platformId).sort()).toEqual(
      ['amazon', 'shopify', 'tiktok-shop', 'shopee', 'lazada', 'ebay'].sort(),
    );
    for (const row of usd) {
      expect(row).toMatchObject({ state: 'incomplete', rank: 0, notice: '需填写 USD 汇率', missingRate: true });
      expect(row.netProfit).toBeUndefined();
    }
    // Those with figures come first.
    expect(rows.slice(0, 9).every((row) => row.state === 'ready')).toBe(true);
  });

  it('a marketplace missing one of its own fees names it instead of a figure', () => {
    const fees = allFees();
    fees.amazon = { referralFeeMinimum: 0.3 };
    fees.shopify = {};
    const rows = compareMarketplaces(input({ fees }));
    expect(rows.find((row) => row.platformId === 'amazon')).toMatchObject({
      state: 'incomplete',
      notice: '需填写 销售佣金 / Referral fee',
    });
    expect(rows.find((row) => row.platformId === 'shopify')?.notice).toBe('需填写 支付费率 / Payment fee');
    expect(rows.filter((row) => row.state === 'ready')).toHaveLength(13);
  });

  it('without a price no marketplace has a figure, and a missing rate is named beside it', () => {
    const rows = compareMarketplaces(input({ shared: { cost: 30, shipping: 8 }, book: emptyRateBook() }));
    expect(rows.every((row) => row.state === 'incomplete')).toBe(true);
    expect(rows.find((row) => row.platformId === '京东')?.notice).toBe('需填写 商品售价');
    expect(rows.find((row) => row.platformId === 'ebay')?.notice).toBe('需填写 商品售价；需填写 USD 汇率');
  });

  it('each row carries its fee template check date and its age', () => {
    const rows = compareMarketplaces(input());
    const ozon = rows.find((row) => row.platformId === 'ozon')!;
    expect(ozon.template.lastVerifiedAt).toBe('2026-06-06');
    expect(ozon.freshness).toMatchObject({ ageDays: 195, stale: true, text: '核验于 2026-06-06 · 195 天前' });
  });
});

describe('the comparison inputs', () => {
  it('survive a reload, keeping only known keys with numbers', () => {
    const items = new Map<string, string>();
    const storage: DraftStorage = {
      getItem: (key) => items.get(key) ?? null,
      setItem: (key, value) => void items.set(key, value),
      removeItem: (key) => void items.delete(key),
    };
    expect(readCompareInputs(storage)).toEqual({ version: 1, shared: {}, fees: {} });
    writeCompareInputs({ version: 1, shared: { price: 99 }, fees: { amazon: { referralFeeRate: 15 } } }, storage);
    expect(readCompareInputs(storage)).toEqual({
      version: 1,
      shared: { price: 99 },
      fees: { amazon: { referralFeeRate: 15 } },
    });
    expect(
      acceptCompareInputs({
        version: 1,
        shared: { price: 'x', cost: 5, bogus: 1 },
        fees: { amazon: { referralFeeRate: 15, wbCommissionRate: 3 }, nowhere: { a: 1 } },
      }),
    ).toEqual({ version: 1, shared: { cost: 5 }, fees: { amazon: { referralFeeRate: 15 } } });
  });

  it('are taken from the single view, amounts converted into the comparison currency', () => {
    const amazon = getPlatformProfile('amazon');
    const values = { price: 20, cost: 5, shipping: 3, refundRate: 2, referralFeeRate: 15, referralFeeMinimum: 0.3 };
    const taken = inputsFromSingle({ version: 1, shared: {}, fees: {} }, amazon, values, fullBook());
    expect(taken.missingRate).toBeUndefined();
    expect(taken.inputs.shared).toEqual({ price: 144, cost: 36, shipping: 21.6, refundRate: 2 });
    expect(taken.inputs.fees.amazon).toEqual({ referralFeeRate: 15, referralFeeMinimum: 0.3 });
    const withoutRate = inputsFromSingle({ version: 1, shared: {}, fees: {} }, amazon, values, emptyRateBook());
    expect(withoutRate.missingRate).toBe('USD');
    expect(withoutRate.inputs.shared).toEqual({ refundRate: 2 });
  });
});
