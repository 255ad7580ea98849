// The currency each marketplace profile is priced in, its money step, and the exchange rates the user
// enters for comparing marketplaces in one currency. Rates are never supplied by the tool: a currency
// without an entered rate has none. They are kept in the interface's local storage through the tool
// store, with the day each one was entered.
import type { PlatformProfile } from '../../core/platformProfiles';
import { readToolDraft, writeToolDraft, type DraftStorage, type ToolDraftConfig } from '../shared/drafts';

export type CurrencyCode = 'CNY' | 'USD' | 'JPY' | 'RUB';

export interface CurrencyInfo {
  code: CurrencyCode;
  /** The sign the profile's amount fields carry. */
  sign: string;
  name: string;
  /** The smallest amount prices are quoted in; solved prices and converted amounts are rounded to it. */
  step: number;
  decimals: number;
}

// Money steps are the ISO 4217 minor units: two decimals for most currencies, none for the yen (sources:
// https://klasfx.com/education/iso-4217 and https://qa.1r1g.com/sf/ask/351662811, checked 2026-12-18).
export const CURRENCIES: Readonly<Record<CurrencyCode, CurrencyInfo>> = {
  CNY: { code: 'CNY', sign: '元', name: '人民币', step: 0.01, decimals: 2 },
  USD: { code: 'USD', sign: '$', name: '美元', step: 0.01, decimals: 2 },
  // Yen prices are quoted in whole yen.
  JPY: { code: 'JPY', sign: '¥', name: '日元', step: 1, decimals: 0 },
  RUB: { code: 'RUB', sign: '₽', name: '卢布', step: 0.01, decimals: 2 },
};
export const CURRENCY_ORDER: readonly CurrencyCode[] = ['CNY', 'USD', 'JPY', 'RUB'];

const BY_SIGN = new Map(Object.values(CURRENCIES).map((info) => [info.sign, info]));

/**
 * The currency of a marketplace profile, read from the sign of its price field. The profiles mark every
 * non-Chinese, non-Japanese, non-Russian marketplace with "$", so those are taken as US dollars.
 */
export function marketplaceCurrency(platform: Pick<PlatformProfile, 'roiFields'>): CurrencyInfo {
  const sign = platform.roiFields.find((field) => field.key === 'price')?.suffix ?? '';
  return BY_SIGN.get(sign) ?? CURRENCIES.USD;
}

/** `amount` rounded to the currency's step, without the binary fraction noise of the division. */
export function roundToStep(amount: number, step: number): number {
  if (!Number.isFinite(amount)) return amount;
  const decimals = Math.max(0, Math.ceil(-Math.log10(step) - 1e-9));
  const rounded = Number((Math.round(amount / step) * step).toFixed(decimals));
  return rounded === 0 ? 0 : rounded;
}

// ---------------------------------------------------------------------------------------------
// Entered rates

export interface EnteredRate {
  /** How many units of the comparison currency one unit of the other currency buys. */
  value: number;
  /** Local date (YYYY-MM-DD) the rate was entered. */
  enteredOn: string;
}

/** Rates entered per comparison currency: rates[base][other] = 1 other in base units. */
export type RateTable = Partial<Record<CurrencyCode, Partial<Record<CurrencyCode, EnteredRate>>>>;

export interface ExchangeRateBook {
  version: 1;
  base: CurrencyCode;
  rates: RateTable;
}

export const EXCHANGE_RATE_STORE: ToolDraftConfig = {
  toolId: 'roi-calculator',
  scope: 'exchange-rates',
  version: 1,
  legacyKeys: [],
};

export const emptyRateBook = (): ExchangeRateBook => ({ version: 1, base: 'CNY', rates: {} });

const isRecord = (value: unknown): value is Record<string, unknown> =>
  typeof value === 'object' && value !== null && !Array.isArray(value);
const isCurrency = (value: unknown): value is CurrencyCode =>
  typeof value === 'string' && (CURRENCY_ORDER as readonly string[]).includes(value);

/** A stored book made whole; entries that are not positive finite rates with a date are dropped. */
export function acceptRateBook(document: unknown): ExchangeRateBook | undefined {
  if (!isRecord(document) || document.version !== 1) return undefined;
  const book = emptyRateBook();
  if (isCurrency(document.base)) book.base = document.base;
  const stored = isRecord(document.rates) ? document.rates : {};
  for (const base of CURRENCY_ORDER) {
    const row = stored[base];
    if (!isRecord(row)) continue;
    for (const other of CURRENCY_ORDER) {
      const entry = row[other];
      if (other === base || !isRecord(entry)) continue;
      const { value, enteredOn } = entry;
      if (typeof value !== 'number' || !(value > 0) || !Number.isFinite(value)) continue;
      if (typeof enteredOn !== 'string') continue;
      (book.rates[base] ??= {})[other] = { value, enteredOn };
    }
  }
  return book;
}

export function readRateBook(storage?: DraftStorage): ExchangeRateBook {
  return readToolDraft(EXCHANGE_RATE_STORE, acceptRateBook, storage).draft ?? emptyRateBook();
}

export function writeRateBook(book: ExchangeRateBook, storage?: DraftStorage): boolean {
  return writeToolDraft(EXCHANGE_RATE_STORE, book, storage);
}

export const RATE_ENTRY_MESSAGE = '汇率必须是大于 0 的数字';

/** What a typed rate means: blank clears it, a positive number sets it, anything else is refused. */
export function readRateEntry(text: string): { value: number | undefined; error: string } {
  const trimmed = text.trim();
  if (trimmed === '') return { value: undefined, error: '' };
  const value = Number(trimmed);
  if (!Number.isFinite(value) || value <= 0) return { value: undefined, error: RATE_ENTRY_MESSAGE };
  return { value, error: '' };
}

/** The book with the rate of `other` against the current base set (or cleared when undefined). */
export function withRate(
  book: ExchangeRateBook,
  other: CurrencyCode,
  value: number | undefined,
  enteredOn: string,
): ExchangeRateBook {
  const row = { ...(book.rates[book.base] ?? {}) };
  if (value === undefined) delete row[other];
  else row[other] = { value, enteredOn };
  return { ...book, rates: { ...book.rates, [book.base]: row } };
}

/** Units of the book's base currency per unit of `code`: 1 for the base itself, undefined when not entered. */
export function rateToBase(book: ExchangeRateBook, code: CurrencyCode): number | undefined {
  if (code === book.base) return 1;
  return book.rates[book.base]?.[code]?.value;
}

/** The local date of `now` as YYYY-MM-DD. */
export function localDay(now: Date): string {
  const pad = (value: number) => String(value).padStart(2, '0');
  return `${now.getFullYear()}-${pad(now.getMonth() + 1)}-${pad(now.getDate())}`;
}
