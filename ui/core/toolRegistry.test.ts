import { describe, expect, it } from 'vitest';
import { findTool, toolRegistry } from './toolRegistry';

describe('toolRegistry', () => {
  it('lists the tools in display order', () => {
    expect(
      toolRegistry.map((tool) => [
        tool.id,
        tool.name,
        tool.category,
        tool.requiredCapabilities,
        tool.enabled,
        tool.view,
      ]),
    ).toEqual([
      ['roi-calculator', 'ROI / 利润计算器', 'calculator', [], true, 'RoiTool'],
      ['main-image', '电商套图生成', 'image', ['image'], true, 'MainImageTool'],
      ['custom-product-image', '定制类产品生图', 'image', ['image'], true, 'CustomProductImageTool'],
      ['competitor-template', '竞品图套版', 'image', ['image'], true, 'CompetitorTemplateTool'],
      ['text-to-image', '营销生图', 'image', ['image'], true, 'MarketingImageTool'],
      ['text-to-video', '文生视频', 'video', ['video', 'taskStatus'], false, 'placeholder'],
      ['image-to-video', '图生视频', 'video', ['video', 'taskStatus'], false, 'placeholder'],
    ]);
    expect(toolRegistry.every((tool) => tool.supportsBatch)).toBe(true);
  });

  it('describes each tool', () => {
    expect(toolRegistry.map((tool) => tool.description)).toEqual([
      '用少量核心参数计算毛利、净利、ROI、后台保本 ROI 和预估 CPC 红线。',
      '通过图生图批量生成主图、详情图、SKU 图和白底图，保持商品主体一致。',
      '为 Logo、文字、图案、铭牌和包装定制商品生成效果图、场景图和下单预览图。',
      '上传原图商品和竞品图模板，按竞品构图、光影和角度生成自有商品套版图。',
      '结合文生图和图生图，按小红书、抖音、公众号、海报等卖货场景生成营销图片。',
      '已预留长任务能力，后续接入视频模型。',
      '已预留素材入参和异步任务追踪。',
    ]);
  });

  it.each([
    ['roi-calculator', 'ROI / 利润计算器'],
    ['image-to-video', '图生视频'],
    ['unknown-tool', undefined],
    ['', undefined],
  ])('finds %j', (id, name) => {
    expect(findTool(id)?.name).toBe(name);
  });
});
