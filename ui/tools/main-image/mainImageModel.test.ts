import { describe, expect, it } from 'vitest';
import {
  addPhotos,
  addedPhotosNotice,
  buildSlots,
  elapsedText,
  kindStatusText,
  photoLimit,
  planSummary,
  runDisabledReason,
  runStatusLine,
  sizeOptions,
  type DisabledInput,
  type GenerationSlot,
} from './mainImageModel';
import type { ReferenceImage } from '../shared/pipeline';

const slot = (status: GenerationSlot['status'], progress = 0, index = 0): GenerationSlot => ({
  id: `s${index}`,
  outputType: 'main',
  index,
  size: '1:1',
  status,
  progress,
});
const photo = (name: string, size = 1): ReferenceImage => ({
  id: name,
  name,
  mime: 'image/png',
  size,
  localPath: `/ws/${name}`,
  previewUrl: '',
});

describe('image-set view model', () => {
  it('keeps slot state by position when rows change', () => {
    let n = 0;
    const first = buildSlots([{ outputType: 'main', count: 2, size: '1:1' }], [], () => `u${++n}`);
    const done = [{ ...first[0], status: 'succeeded' as const, progress: 100 }, first[1]];
    const next = buildSlots(
      [
        { outputType: 'main', count: 3, size: '4:5' },
        { outputType: 'detail', count: 1, size: '3:4' },
      ],
      done,
      () => `u${++n}`,
    );
    expect(next.map((item) => [item.id, item.status, item.size])).toEqual([
      ['main-0-slot_u1', 'succeeded', '4:5'],
      ['main-1-slot_u2', 'idle', '4:5'],
      ['main-2-slot_u3', 'idle', '4:5'],
      ['detail-0-slot_u4', 'idle', '3:4'],
    ]);
  });

  it.each([
    [[], 0, '0% 等待生成'],
    [[slot('failed'), slot('succeeded', 100)], 2, '1 张失败'],
    [[slot('polling', 40), slot('succeeded', 100)], 2, '70% 生成中'],
    [[slot('succeeded', 100), slot('idle')], 2, '1/2 已完成'],
    [[slot('idle')], 1, '0% 等待生成'],
  ])('kind status %#', (slots, count, text) => {
    expect(kindStatusText(slots, count)).toBe(text);
  });

  it.each([
    [true, false, [slot('idle')], 'AI 正在优化套图方案'],
    [false, true, [slot('succeeded'), slot('polling')], '套图生成中：1/2 张完成，1 张运行中'],
    [false, false, [slot('succeeded'), slot('downloading')], '任务运行中：1/2 张完成，1 张运行中'],
    [false, false, [slot('failed'), slot('succeeded')], '本次有 1 张失败，可单独重试对应类型'],
    [false, false, [slot('succeeded'), slot('idle')], '已生成 1/2 张'],
    [false, false, [slot('idle')], '等待输入商品信息并生成出图策略'],
  ])('status line %#', (planning, running, slots, line) => {
    expect(runStatusLine({ planning, running, slots })).toBe(line);
  });

  const ready: DisabledInput = {
    imageReady: true,
    model: 'gpt-image-2',
    photos: [photo('a')],
    unusablePhoto: false,
    limit: 16,
    productName: '杯子',
    selectionCount: 6,
    recipes: [{} as never],
  };
  it.each([
    [{}, '开始生成'],
    [{ imageReady: false }, '请先在系统设置中保存图片生成 API Key，并配置图片模型'],
    [{ model: ' ' }, '请先在系统设置中选择图片模型'],
    [{ photos: [] }, '请上传至少一张商品主体图'],
    [{ unusablePhoto: true }, 'Web 端恢复的图片无法直接上传，请重新选择图片文件'],
    [{ limit: 0 }, '商品主体图不能超过 0 张'],
    [{ productName: '' }, '请填写产品名称'],
    [{ selectionCount: 0 }, '请至少选择一个包含模块'],
    [{ recipes: [] }, '请先点击智能优化生成出图策略'],
  ])('run blocked by %j: %s', (overrides, reason) => {
    expect(runDisabledReason({ ...ready, ...overrides })).toBe(reason);
  });

  it('limits photos by the model and merges new ones in front', () => {
    expect(photoLimit('apimart', 'gpt-image-2')).toBe(16);
    expect(photoLimit('openai', 'x')).toBe(8);
    const merged = addPhotos([photo('a'), photo('b')], [photo('a'), photo('c'), photo('d')], 3);
    expect(merged.photos.map((item) => item.name)).toEqual(['c', 'a', 'b']);
    expect([merged.added, merged.duplicates, merged.truncated]).toEqual([1, 1, 1]);
    expect(addedPhotosNotice(1, 1, 1)).toBe('已添加 1 张商品主体图，1 张已存在，1 张超出上限未导入。');
    expect(addedPhotosNotice(2, 0, 0)).toBe('已添加 2 张商品主体图。');
  });

  it.each([
    [undefined, 5_000, ''],
    [1_000, 1_999, '已用时 0 秒'],
    [1_000, 63_500, '已用时 62 秒'],
  ])('time so far from %j at %i: %j', (startedAt, now, text) => {
    expect(elapsedText(startedAt, now)).toBe(text);
  });

  it('summarises the plan and lists sizes without repeats', () => {
    expect(planSummary('', '不套模板')).toBe('点击智能优化后生成出图策略。当前排版为 不套模板。');
    expect(planSummary('## 方案\n**主图** 抓点击', 'x')).toBe('方案 主图 抓点击');
    expect(planSummary('很'.repeat(100), 'x')).toBe(`${'很'.repeat(96)}...`);
    expect(sizeOptions(['1:1', '4:5'])).toEqual(['1:1', '4:5', '3:4', '16:9', '9:16', 'auto']);
  });
});
