import { describe, expect, it } from 'vitest';
import { fileTimestamp, jsonDataUrl } from './jsonExport';

describe('JSON export', () => {
  it('encodes indented JSON as UTF-8 Base64', () => {
    const url = jsonDataUrl({ 任务: '防晒衣' });
    expect(url.startsWith('data:application/json;base64,')).toBe(true);
    const decoded = new TextDecoder().decode(Uint8Array.from(atob(url.split(',')[1]), (char) => char.charCodeAt(0)));
    expect(decoded).toBe('{\n  "任务": "防晒衣"\n}');
  });

  it('makes a file-name friendly time', () => {
    expect(fileTimestamp(new Date('2025-01-02T03:04:05.678Z'))).toBe('2025-01-02T03-04-05-678Z');
  });
});
