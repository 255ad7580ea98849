import { describe, expect, it } from 'vitest';
import {
  NEGATIVE_PROMPT,
  TASK_TYPES,
  buildCustomRequest,
  extensionSlot,
  remoteAddressOf,
  requirementDocument,
  requirementSystemMessage,
  singlePictureInstruction,
  taskPrompt,
  viewSlots,
} from './customModel';

const uuid = () => 'u';

describe('custom-product requests', () => {
  it.each([
    ['print_preview', 'whiteBackground', '1k', 'compliance'],
    ['print_4k', 'whiteBackground', '4k', 'compliance'],
    ['pattern_extract', 'sku', '1k', 'conversion'],
    ['basic_custom', 'main', '1k', 'conversion'],
    ['people_scene_extend', 'detail', '1k', 'conversion'],
    ['print_background_extend', 'main', '1k', 'conversion'],
  ] as const)('%s asks for %s at %s with objective %s', (type, kind, resolution, objective) => {
    const request = buildCustomRequest(
      {
        type,
        model: 'gpt-image-2',
        productName: '帆布袋',
        prompt: 'P',
        slotTitles: ['正面定制效果'],
        referenceUrls: ['https://a/1.png'],
      },
      uuid,
    );
    expect(request).toMatchObject({
      outputType: kind,
      resolution,
      size: '1:1',
      count: 1,
      category: '定制类商品',
      brandName: '',
      sellingPoints: '',
      platform: { id: 'custom-product', name: '定制类产品生图', region: 'Custom' },
    });
    expect(request.promptUnit).toMatchObject({
      id: `${type}-prompt_u`,
      objective,
      role: type,
      negativePrompt: NEGATIVE_PROMPT,
      productImageUrls: ['https://a/1.png'],
      referenceUsage: 'none',
    });
    expect(TASK_TYPES[type].kind).toBe(kind);
  });

  it('appends the view instruction only when a task makes one picture', () => {
    const one = buildCustomRequest({
      type: 'basic_custom',
      model: 'm',
      productName: 'p',
      prompt: 'P',
      slotTitles: ['侧面定制效果'],
      referenceUrls: [],
    });
    expect(one.promptUnit.prompt).toBe(`P\n${singlePictureInstruction('侧面定制效果')}`);
    const two = buildCustomRequest({
      type: 'basic_custom',
      model: 'm',
      productName: 'p',
      prompt: 'P',
      slotTitles: ['a', 'b'],
      referenceUrls: [],
    });
    expect([two.promptUnit.prompt, two.count]).toEqual(['P', 2]);
  });

  it.each([
    ['带背景图 · 随机背景效果', '输出要求：只生成一张带随机背景的效果图。'],
    ['人物使用图 · 人物使用效果', '输出要求：只生成一张人物使用效果图。'],
    ['侧面定制效果', '视角要求：只生成商品侧面视角单张图'],
    ['背面定制效果', '视角要求：只生成商品背面视角单张图'],
    ['正面定制效果', '视角要求：只生成商品正面视角单张图'],
    ['白底正视图预览', '输出要求：只生成“白底正视图预览”对应的一张单主体图片'],
  ])('instruction for %s', (title, start) => {
    expect(singlePictureInstruction(title).startsWith(start)).toBe(true);
  });

  it('builds the step prompts', () => {
    expect(
      taskPrompt('print_4k', { productName: '立牌' }).startsWith(
        '任务模式：print_4k。产品名称：立牌。使用已生成白底预览图 URL 作为输入',
      ),
    ).toBe(true);
    expect(
      taskPrompt('basic_custom', { productName: '杯子', customizationType: 'patternExtract', requirement: '居中' }),
    ).toContain('定制类型：图案提取。定制要求：居中。图案输入来自已提取的平面花纹素材');
    expect(
      taskPrompt('print_background_extend', { productName: 'x' }).startsWith('任务模式：background_extend。'),
    ).toBe(true);
  });

  it('names slots and documents as the tool shows them', () => {
    expect(viewSlots(uuid).map((slot) => [slot.id, slot.title])).toEqual([
      ['basic-view-1-slot_u', '正面定制效果'],
      ['basic-view-2-slot_u', '侧面定制效果'],
      ['basic-view-3-slot_u', '背面定制效果'],
    ]);
    expect(extensionSlot('印刷品人物使用图', uuid)).toMatchObject({
      id: '印刷品人物使用图-1-slot_u',
      title: '印刷品人物使用图 · 人物使用效果',
    });
    expect(requirementDocument(' ', 'text', '')).toMatchObject({
      productName: '未填写产品名称',
      customizationType: '文字定制',
      originalRequirement: '用户未填写详细要求',
    });
    expect(
      requirementSystemMessage({ enabled: true, systemPrompt: ' 定制 Agent ' }).startsWith('定制 Agent\n\n当前任务：'),
    ).toBe(true);
    expect(
      requirementSystemMessage({ enabled: false, systemPrompt: '定制 Agent' }).startsWith(
        '你是 MERX 定制类产品生图工具的提示词优化助手。',
      ),
    ).toBe(true);
  });

  it.each([
    [{ remoteUrl: 'https://cdn/x.png' }, 'https://cdn/x.png'],
    [{ remoteUrl: 'merx-asset://local/ws/x.png' }, undefined],
    [{ remoteUrl: 'asset://localhost/x.png' }, undefined],
    [{}, undefined],
  ])('a result %j is handed on as %s', (slot, address) => {
    expect(remoteAddressOf(slot)).toBe(address);
  });
});
