// The texts written outside the page: previews, advice lines, export file names and the analysis payload.
import { describe, expect, it } from 'vitest';
import { getPlatformProfile } from '../../core/platformProfiles';
import { computeRoi } from './roi';
import { analysisPreview, analysisResult, exportBaseName, isAbsolutePath, keyAdviceItems } from './roiTexts';

const jd = getPlatformProfile('京东');

describe('texts', () => {
  it.each([
    ['a/b:c', 'a-b-c'],
    ['', 'product'],
    ['x'.repeat(60), 'x'.repeat(48)],
    ['<|>?*"\\', '-------'],
  ])('base name of %j is %j', (name, base) => {
    expect(exportBaseName(name)).toBe(base);
  });

  it('takes advice from the analysis, skipping headings about analysis, and falls back to next actions', () => {
    const text =
      '## 1. 一句话结论\n- 建议把广告费控制在每单二十元以内再放量\n* AI 认为转化率偏低需要复核数据\n短句\n2、优先用短视频承接并测试三组素材的点击率';
    expect(keyAdviceItems(text, { nextActions: ['n1'] })).toEqual([
      '建议把广告费控制在每单二十元以内再放量',
      '优先用短视频承接并测试三组素材的点击率',
    ]);
    expect(keyAdviceItems('分析一\n分析二', { nextActions: ['a', 'b', 'c', 'd'] })).toEqual(['a', 'b', 'c']);
    expect(keyAdviceItems('长'.repeat(60), { nextActions: [] })).toEqual([`${'长'.repeat(54)}...`]);
  });

  it('previews five lines and marks the rest', () => {
    expect(analysisPreview('1\n\n2\n3\n4\n5\n6')).toBe('1\n2\n3\n4\n5\n...');
    expect(analysisPreview(' a \n b ')).toBe('a\nb');
  });

  it.each([
    ['/home/u/exports/r.html', true],
    ['C:\\exports\\r.html', true],
    ['merx-roi-report-x.html', false],
    ['exports/r.html', false],
  ])('%j is absolute: %s', (path, expected) => {
    expect(isAbsolutePath(path)).toBe(expected);
  });
});

describe('analysis request', () => {
  it.each([
    ['no promotion', { promotionCost: 0, roi: Infinity }, '未投放'],
    ['infinite ROI', { promotionCost: 5, roi: Infinity }, '未投放'],
    ['a spend', { promotionCost: 5, roi: 1.5 }, 1.5],
  ])('writes ROI for %s as %j and unbounded values as null', (_name, patch, roi) => {
    const result = { ...computeRoi(jd, { price: 0 }), ...patch };
    const shaped = analysisResult(result);
    expect(shaped.roi).toBe(roi);
    expect(shaped.breakEvenRoas).toBeNull();
    expect(JSON.parse(JSON.stringify(shaped))).toEqual(shaped);
    expect(analysisResult(result, false)).not.toHaveProperty('feeBreakdown');
  });
});
