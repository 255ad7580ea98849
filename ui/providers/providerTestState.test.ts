import { describe, expect, it } from 'vitest';
import { keyBadge } from './providerTestState';

describe('key badge', () => {
  it.each([
    [false, undefined, '未配置 Key', 'warn'],
    [false, 'failed', '未配置 Key', 'warn'],
    [true, undefined, 'Key 已保存', 'ok'],
    [true, 'passed', 'Key 已保存 · 上次测试成功', 'ok'],
    [true, 'failed', 'Key 已保存 · 上次测试失败', 'danger'],
  ] as const)('key saved %s, last test %s → %s', (keyReady, outcome, text, tone) => {
    expect(keyBadge(keyReady, outcome)).toEqual({ text, tone });
  });
});
