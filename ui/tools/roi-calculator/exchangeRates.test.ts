import { describe, expect, it } from 'vitest';
import { getPlatformProfile, platformProfiles } from '../../core/platformProfiles';
import type { DraftStorage } from '../shared/drafts';
import {
  acceptRateBook,
  emptyRateBook,
  localDay,
  marketplaceCurrency,
  rateToBase,
  RATE_ENTRY_MESSAGE,
  readRateBook,
  readRateEntry,
  roundToStep,
  withRate,
  writeRateBook,
} from './exchangeRates';

function memoryStorage(): DraftStorage & { items: Map<string, string> } {
  const items = new Map<string, string>();
  return {
    items,
    getItem: (key) => items.get(key) ?? null,
    setItem: (key, value) => void items.set(key, value),
    removeItem: (key) => void items.delete(key),
  };
}

describe('marketplace currencies', () => {
  it('each marketplace is priced in the currency of its amount fields', () => {
    const codes = Object.fromEntries(
      platformProfiles.map((platform) => [platform.id, marketplaceCurrency(platform).code]),
    );
    expect(codes).toEqual({
      amazon: 'USD',
      '淘宝-天猫': 'CNY',
      京东: 'CNY',
      拼多多: 'CNY',
      抖音电商: 'CNY',
      快手电商: 'CNY',
      小红书: 'CNY',
      rakuten: 'JPY',
      ozon: 'RUB',
      wildberries: 'RUB',
      shopify: 'USD',
      'tiktok-shop': 'USD',
      shopee: 'USD',
      lazada: 'USD',
      ebay: 'USD',
    });
    expect(marketplaceCurrency(getPlatformProfile('rakuten')).step).toBe(1);
  });

  it.each([
    [13.888888, 0.01, 13.89],
    [0.1 + 0.2, 0.01, 0.3],
    [2083.33, 1, 2083],
    [2083.5, 1, 2084],
    [-0.001, 0.01, 0],
  ])('%f on a step of %f is %f', (amount, step, expected) => {
    expect(roundToStep(amount, step)).toBe(expected);
  });
});

describe('entered exchange rates', () => {
  it('a rate is kept with the day it was entered, per comparison currency, and survives a reload', () => {
    const storage = memoryStorage();
    let book = withRate(emptyRateBook(), 'USD', 7.2, '2026-12-18');
    book = { ...book, base: 'USD' };
    book = withRate(book, 'CNY', 0.139, '2026-12-19');
    expect(writeRateBook(book, storage)).toBe(true);
    const read = readRateBook(storage);
    expect(read).toEqual(book);
    expect(rateToBase(read, 'USD')).toBe(1);
    expect(rateToBase(read, 'CNY')).toBe(0.139);
    // Rates entered against another comparison currency are not used for this one.
    expect(rateToBase(read, 'JPY')).toBeUndefined();
    expect(rateToBase({ ...read, base: 'CNY' }, 'USD')).toBe(7.2);
    expect(read.rates.CNY?.USD?.enteredOn).toBe('2026-12-18');
  });

  it('clearing a rate removes it', () => {
    const book = withRate(withRate(emptyRateBook(), 'USD', 7.2, '2026-12-18'), 'USD', undefined, '2026-12-19');
    expect(rateToBase(book, 'USD')).toBeUndefined();
  });

  it('nothing is invented for an empty or damaged store', () => {
    const storage = memoryStorage();
    expect(readRateBook(storage)).toEqual({ version: 1, base: 'CNY', rates: {} });
    expect(
      acceptRateBook({
        version: 1,
        base: 'XXX',
        rates: {
          CNY: {
            USD: { value: -1, enteredOn: '2026-12-18' },
            JPY: { value: 0.048 },
            RUB: { value: 0.08, enteredOn: '2026-12-18' },
            CNY: { value: 2, enteredOn: '2026-12-18' },
          },
        },
      }),
    ).toEqual({ version: 1, base: 'CNY', rates: { CNY: { RUB: { value: 0.08, enteredOn: '2026-12-18' } } } });
    expect(acceptRateBook({ version: 2, base: 'USD', rates: {} })).toBeUndefined();
  });

  it.each([
    ['', undefined, ''],
    ['  7.2 ', 7.2, ''],
    ['0', undefined, RATE_ENTRY_MESSAGE],
    ['-3', undefined, RATE_ENTRY_MESSAGE],
    ['abc', undefined, RATE_ENTRY_MESSAGE],
  ])('typing "%s" gives %s', (text, value, error) => {
    expect(readRateEntry(text)).toEqual({ value, error });
  });

  it('the entry day is the local calendar day', () => {
    expect(localDay(new Date(2026, 0, 5, 23, 59))).toBe('2026-01-05');
  });
});
