// The fixed list of the toolbox's tools, in display order.

export type ToolId =
  | 'roi-calculator'
  | 'main-image'
  | 'custom-product-image'
  | 'competitor-template'
  | 'text-to-image'
  | 'text-to-video'
  | 'image-to-video';

export type ToolCategory = 'calculator' | 'image' | 'video';

export type ToolCapability = 'image' | 'video' | 'taskStatus';

/** The view that renders a tool; reserved tools share the placeholder. */
export type ToolViewName =
  | 'RoiTool'
  | 'MainImageTool'
  | 'CustomProductImageTool'
  | 'CompetitorTemplateTool'
  | 'MarketingImageTool'
  | 'placeholder';

export interface ToolDefinition {
  id: ToolId;
  name: string;
  category: ToolCategory;
  description: string;
  requiredCapabilities: ToolCapability[];
  supportsBatch: boolean;
  /** False marks a reserved tool. */
  enabled: boolean;
  view: ToolViewName;
}

export const toolRegistry: readonly ToolDefinition[] = [
  {
    id: 'roi-calculator',
    name: 'ROI / 利润计算器',
    category: 'calculator',
    description: '用少量核心参数计算毛利、净利、ROI、后台保本 ROI 和预估 CPC 红线。',
    requiredCapabilities: [],
    supportsBatch: true,
    enabled: true,
    view: 'RoiTool',
  },
  {
    id: 'main-image',
    name: '电商套图生成',
    category: 'image',
    description: '通过图生图批量生成主图、详情图、SKU 图和白底图，保持商品主体一致。',
    requiredCapabilities: ['image'],
    supportsBatch: true,
    enabled: true,
    view: 'MainImageTool',
  },
  {
    id: 'custom-product-image',
    name: '定制类产品生图',
    category: 'image',
    description: '为 Logo、文字、图案、铭牌和包装定制商品生成效果图、场景图和下单预览图。',
    requiredCapabilities: ['image'],
    supportsBatch: true,
    enabled: true,
    view: 'CustomProductImageTool',
  },
  {
    id: 'competitor-template',
    name: '竞品图套版',
    category: 'image',
    description: '上传原图商品和竞品图模板，按竞品构图、光影和角度生成自有商品套版图。',
    requiredCapabilities: ['image'],
    supportsBatch: true,
    enabled: true,
    view: 'CompetitorTemplateTool',
  },
  {
    id: 'text-to-image',
    name: '营销生图',
    category: 'image',
    description: '结合文生图和图生图，按小红书、抖音、公众号、海报等卖货场景生成营销图片。',
    requiredCapabilities: ['image'],
    supportsBatch: true,
    enabled: true,
    view: 'MarketingImageTool',
  },
  {
    id: 'text-to-video',
    name: '文生视频',
    category: 'video',
    description: '已预留长任务能力，后续接入视频模型。',
    requiredCapabilities: ['video', 'taskStatus'],
    supportsBatch: true,
    enabled: false,
    view: 'placeholder',
  },
  {
    id: 'image-to-video',
    name: '图生视频',
    category: 'video',
    description: '已预留素材入参和异步任务追踪。',
    requiredCapabilities: ['video', 'taskStatus'],
    supportsBatch: true,
    enabled: false,
    view: 'placeholder',
  },
];

/** The registry row of `id`; an id outside the registry finds nothing and the tool counts as absent. */
export function findTool(id: string | null | undefined): ToolDefinition | undefined {
  return toolRegistry.find((tool) => tool.id === id);
}
