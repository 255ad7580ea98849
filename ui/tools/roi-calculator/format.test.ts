import { describe, expect, it } from 'vitest';
import { money, percent, ratio, roiText, shortAmount, twoDecimals } from './format';

describe('display formats', () => {
  it.each([
    [1234.5, '1,234.5'],
    [1234567.891, '1,234,567.89'],
    [12, '12'],
    [2.1, '2.1'],
    [-16, '-16'],
    [-0, '0'],
    [-0.001, '0'],
    // halves round away from zero, on either side of it
    [-0.004, '0'],
    [-0.005, '-0.01'],
    [0.005, '0.01'],
    [Infinity, '∞'],
  ])('money(%s) = %s', (value, text) => {
    expect(money(value)).toBe(text);
  });

  it.each([
    [0.1234, '12.3%'],
    [0, '0.0%'],
    [-0.18, '-18.0%'],
    [1.5, '150.0%'],
    [Infinity, '∞'],
    [Number.NaN, '∞'],
  ])('percent(%s) = %s', (value, text) => {
    expect(percent(value)).toBe(text);
  });

  it.each([
    [2, undefined, '2.0'],
    [1.2356, 2, '1.24'],
    [0, 2, '0.00'],
    [Infinity, 2, '∞'],
  ])('ratio(%s, %s) = %s', (value, decimals, text) => {
    expect(ratio(value, decimals)).toBe(text);
  });

  it.each([
    [12, '12'],
    [12.5, '12.50'],
    [0.004, '0'],
    [Infinity, '∞'],
  ])('shortAmount(%s) = %s', (value, text) => {
    expect(shortAmount(value)).toBe(text);
  });

  it('writes note numbers with exactly two decimals', () => {
    expect(twoDecimals(0.3)).toBe('0.30');
    expect(twoDecimals(Infinity)).toBe('∞');
  });

  it.each([
    [1.24, 10, '1.2'],
    [-0.568, 19, '-0.6'],
    [5, 0, '未投放'],
    [Infinity, 0, '未投放'],
    [Infinity, 10, '未投放'],
  ])('ROI %s with promotion cost %s reads %s', (roi, promotionCost, text) => {
    expect(roiText({ roi, promotionCost })).toBe(text);
  });
});
