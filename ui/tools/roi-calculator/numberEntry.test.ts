import { describe, expect, it } from 'vitest';
import { readNumberEntry, UNREADABLE_NUMBER_MESSAGE } from './numberEntry';

describe('number entry', () => {
  it.each([
    ['007', '', '7', 7],
    ['-007', '', '-7', -7],
    ['00.5', '', '0.5', 0.5],
    ['', '', '0', 0],
    ['  ', '元', '0', 0],
    ['1,299.50', '元', '1299.50', 1299.5],
    ['12,345,678', '$', '12345678', 12345678],
    ['１２９９', '元', '1299', 1299],
    ['１，２９９．５', '元', '1299.5', 1299.5],
    ['12.5%', '%', '12.5', 12.5],
    ['12.5％', '%', '12.5', 12.5],
    ['99元', '元', '99', 99],
    ['$19.99', '$', '19.99', 19.99],
    ['3.', '', '3.', 3],
    ['-', '', '-', 0],
  ])('%j in a %j field shows %j and stores %d', (raw, suffix, text, value) => {
    const entry = readNumberEntry(raw, suffix);
    expect(entry).toEqual({ text, value });
  });

  it.each([
    ['12.5%', '元'],
    ['99元', '%'],
    ['1,29', '元'],
    ['12,34,567', '元'],
    ['abc', '元'],
    ['1.2.3', ''],
  ])('refuses %j in a %j field, keeps the text and stores 0', (raw, suffix) => {
    expect(readNumberEntry(raw, suffix)).toEqual({ text: raw, value: 0, refusal: UNREADABLE_NUMBER_MESSAGE });
  });
});
