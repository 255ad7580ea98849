// The custom-product tool's rules: customisation types, task types with their output kind and size, the
// prompt of each step, the per-picture instruction by slot title, and the generation request.
import type { GenerationRequest, ImagePlatform, Resolution } from '../shared/pipeline';
import type { OutputKind } from '../shared/outputKinds';

export const CUSTOM_TOOL_ID = 'custom-product-image';
export const CUSTOM_TOOL_NAME = '定制类产品生图';
export const CUSTOM_PLATFORM_ID = 'custom-product';
export const CUSTOM_PROVIDERS: readonly string[] = ['apimart', 'apimart-mirror', 'evolink'];
export const CUSTOM_LANGUAGE = '简体中文 / Chinese Simplified / 中国大陆';

export type CustomMode = 'print' | 'basic';
export type ReferenceKind = 'print-product' | 'basic-product' | 'pattern';
export const REFERENCE_KIND_LABELS: Readonly<Record<ReferenceKind, string>> = {
  'print-product': '产品图片',
  'basic-product': '商品主体图',
  pattern: '定制图案',
};

export type CustomizationType = 'logo' | 'text' | 'pattern' | 'patternExtract' | 'engrave' | 'packaging';
export const CUSTOMIZATION_TYPES: readonly { id: CustomizationType; label: string }[] = [
  { id: 'logo', label: 'Logo 定制' },
  { id: 'text', label: '文字定制' },
  { id: 'pattern', label: '图案印花' },
  { id: 'patternExtract', label: '图案提取' },
  { id: 'engrave', label: '雕刻/铭牌' },
  { id: 'packaging', label: '包装定制' },
];
export const customizationLabel = (id: CustomizationType): string =>
  CUSTOMIZATION_TYPES.find((item) => item.id === id)?.label ?? 'Logo 定制';

export type TaskType =
  | 'print_preview'
  | 'print_4k'
  | 'print_background_extend'
  | 'print_people_scene_extend'
  | 'pattern_extract'
  | 'basic_custom'
  | 'background_extend'
  | 'people_scene_extend';

export const TASK_TYPES: Readonly<Record<TaskType, { kind: OutputKind; resolution: Resolution; ratio: string }>> = {
  print_preview: { kind: 'whiteBackground', resolution: '1k', ratio: '1:1' },
  print_4k: { kind: 'whiteBackground', resolution: '4k', ratio: '1:1' },
  print_background_extend: { kind: 'main', resolution: '1k', ratio: '1:1' },
  print_people_scene_extend: { kind: 'detail', resolution: '1k', ratio: '1:1' },
  pattern_extract: { kind: 'sku', resolution: '1k', ratio: '1:1' },
  basic_custom: { kind: 'main', resolution: '1k', ratio: '1:1' },
  background_extend: { kind: 'main', resolution: '1k', ratio: '1:1' },
  people_scene_extend: { kind: 'detail', resolution: '1k', ratio: '1:1' },
};

export type SlotState = 'empty' | 'running' | 'ready' | 'failed';

export interface CustomSlot {
  id: string;
  title: string;
  state: SlotState;
  sourceUrl?: string;
  remoteUrl?: string;
  assetId?: string;
  providerTaskId?: string;
  errorSummary?: string;
  /** The saved file, uploaded again when a later step needs this result and it has no web address. */
  filePath?: string;
}

type Uuid = () => string;
const defaultUuid: Uuid = () => crypto.randomUUID();

export const VIEW_TITLES: readonly string[] = ['正面定制效果', '侧面定制效果', '背面定制效果'];
export const printPreviewSlot = (): CustomSlot => ({ id: 'print-preview', title: '白底正视图预览', state: 'empty' });
export const print4kSlot = (): CustomSlot => ({ id: 'print-4k', title: '4K 高清图', state: 'empty' });
export const patternSlot = (): CustomSlot => ({ id: 'pattern-extraction', title: '提取图案预览', state: 'empty' });
export const viewSlots = (uuid: Uuid = defaultUuid): CustomSlot[] =>
  VIEW_TITLES.map((title, n) => ({ id: `basic-view-${n + 1}-slot_${uuid()}`, title, state: 'empty' }));

export type ExtensionLabel = '印刷品带背景图' | '印刷品人物使用图' | '带背景图' | '人物使用图';
export function extensionSlot(label: ExtensionLabel, uuid: Uuid = defaultUuid): CustomSlot {
  const people = label.includes('人物');
  return {
    id: `${label}-1-slot_${uuid()}`,
    title: `${label} · ${people ? '人物使用效果' : '随机背景效果'}`,
    state: 'empty',
  };
}

// ---------------------------------------------------------------------------------------------------------
// Prompts

export const WHITE_CANVAS_RULE =
  '白底构图要求：商品主体必须居中并尽量放大，占画布主要区域；以商品最长边为准放大到接近画布 88%-94%，短边必须按商品真实比例自然保留，不要为了填满正方形画布拉伸短边或压缩长边。四周只保留约 3%-5% 安全边距/出血线宽度。不要大面积留白，不要让商品显得很小；同时必须保留完整边缘，不裁切、不压边、不超出画布。';

export const viewCorrectionRule = (view: string): string =>
  `视角校正：参考图只用于识别商品结构、材质、颜色和细节；如果参考图是倾斜拍摄、俯拍、仰拍、旋转或广角透视，必须进行几何透视校正，输出为自然${view}正交视角。保持商品真实比例、左右/上下边缘自然对齐，避免梯形变形、拉伸、扭曲、斜切和边缘弯曲。`;

const FRONT_CORRECTION_BRIEF = [
  '这是把实拍商品校正为正视图，不是重新设计商品。',
  '1. 从人物、地面、道具和背景中分离出商品主体。',
  '2. 保持商品外轮廓、边缘形状、颜色、材质、纹理、图案位置和细节不变。',
  '3. 校正旋转、透视和机位，得到自然的正面视角。',
  '4. 保持商品真实长宽比例，只允许等比缩放。',
  '5. 等比缩放后放到纯白画布上；地垫、地毯、桌垫、鼠标垫、海报、贴纸、盒子正面等扁平矩形商品保持原有横版或竖版比例，绝不能变成正方形。',
].join('');

const PATTERN_EXTRACT_BRIEF =
  '从参考成品图中只提取表面的图案、印花、插画、纹理或装饰，输出一张干净的平面图案素材；去掉商品外形、手机壳边框、摄像头和按键孔位、阴影、透视、手部、桌面、背景和道具；不要复制成品结构、壳体形状、厚度或拍摄角度；图案完整、清晰、边缘干净，保留原有颜色、相对位置和重复关系；白色或浅色背景；输出的是平面图案，不是定制好的成品。';

const BASIC_CUSTOM_BRIEF =
  '把上传的图案自然叠加到商品主体上，保持商品结构、颜色、材质和比例不变；只输出所要求视角的一张单商品图片，绝不把正面、侧面和背面放在同一张图里，不添加视角标题或说明文字；图案必须贴合商品表面的透视和光影；如果参考图是倾斜、俯拍、仰拍或变形的，必须校正到目标视角，不要照搬参考图的倾斜。';

const BACKGROUND_BRIEF =
  '以所选商品图作为输入，只生成一张该商品处在随机且合适的真实场景中的图片（海边、室内、户外、咖啡馆、书桌、家居等；可被穿戴、背着、拿着、使用或只是摆放），保持商品款式、颜色、材质和定制图案完全一致且清晰可见；不要生成多张、拼图、白底棚拍或无关背景。';

const PEOPLE_BRIEF =
  '生成一张人物使用效果图，人与商品的关系按商品类型决定：服装、鞋帽、包袋为穿戴或背提；杯子为手持、饮用或放在桌上；手机壳装在手持的手机上；盒子为手持、开箱或摆放；其他商品为手持、携带、操作或使用；不要强行把非穿戴商品穿在身上；保持商品款式、颜色、材质和图案完全一致且清晰可见。';

const PATTERN_EXTRACT_INPUT =
  '图案输入来自已提取的平面花纹素材，只将该花纹应用到目标商品主体上；不要复制原参考成品的外形、孔位、边框、结构、透视角度或背景。';

export interface PromptInput {
  productName: string;
  customizationType?: CustomizationType;
  requirement?: string;
}

export function taskPrompt(type: TaskType, input: PromptInput): string {
  const name = input.productName;
  switch (type) {
    case 'print_preview':
      return `任务模式：print_preview。产品名称：${name}。${FRONT_CORRECTION_BRIEF}${WHITE_CANVAS_RULE}${viewCorrectionRule('正面')}不要重新创作商品外形，不要根据画布重新估算主体比例。`;
    case 'print_4k':
      return `任务模式：print_4k。产品名称：${name}。使用已生成白底预览图 URL 作为输入，只做高清放大和细节增强，保持商品主体、真实长宽比例、角度、构图、外轮廓和边缘一致，不重新设计、不重新裁切、不改变比例，生成 4K 高清白底图。${WHITE_CANVAS_RULE}`;
    case 'pattern_extract':
      return `任务模式：pattern_extract。产品名称：${name}。${PATTERN_EXTRACT_BRIEF}`;
    case 'basic_custom': {
      const type = input.customizationType ?? 'logo';
      return `任务模式：basic_custom。产品名称：${name}。定制类型：${customizationLabel(type)}。定制要求：${input.requirement ?? ''}。${type === 'patternExtract' ? PATTERN_EXTRACT_INPUT : ''}${BASIC_CUSTOM_BRIEF}`;
    }
    case 'background_extend':
    case 'print_background_extend':
      return `任务模式：background_extend。产品名称：${name}。${BACKGROUND_BRIEF}`;
    case 'people_scene_extend':
    case 'print_people_scene_extend':
      return `任务模式：people_scene_extend。产品名称：${name}。${PEOPLE_BRIEF}`;
  }
}

/** The instruction for one picture, chosen by its slot title. */
export function singlePictureInstruction(title: string): string {
  if (title.includes('随机背景效果')) return `输出要求：只生成一张带随机背景的效果图。${BACKGROUND_BRIEF}`;
  if (title.includes('人物使用效果')) return `输出要求：只生成一张人物使用效果图。${PEOPLE_BRIEF}`;
  if (title.includes('侧面'))
    return `视角要求：只生成商品侧面视角单张图，商品朝向侧面，展示侧边轮廓和定制内容在可见面的真实透视；画面中只能出现一个侧面视角商品，不要出现正面或背面并列，不要添加文字标签。${viewCorrectionRule('侧面')}`;
  if (title.includes('背面'))
    return `视角要求：只生成商品背面视角单张图，商品背面正对镜头，展示背部结构和定制内容在背面的实际效果；画面中只能出现一个背面视角商品，不要出现正面或侧面并列，不要添加文字标签。${viewCorrectionRule('背面')}`;
  if (title.includes('正面'))
    return `视角要求：只生成商品正面视角单张图，商品正面正对镜头，展示定制内容在正面的实际位置和比例；画面中只能出现一个正面视角商品，不要出现侧面或背面并列，不要添加文字标签。${viewCorrectionRule('正面')}`;
  return `输出要求：只生成“${title}”对应的一张单主体图片，不要做多视角拼图，不要添加标题或说明文字。`;
}

export const NEGATIVE_PROMPT =
  '乱码文字，Logo 变形，图案错位或漂浮，商品变形，结构改变，真实长宽比例改变（长方形变正方形、短边被拉长、长边被压缩、正视图比例错误），材质失真，透视失真，残留倾斜，俯拍或仰拍畸变，边缘弯曲，拉伸，背景杂乱，多余物体，水印，二维码，联系方式，侵权品牌元素，视角标签，说明文字，黑色标题文字，低分辨率，裁切不完整，过度反光';

export const CONSISTENCY_RULES: readonly string[] = [
  '商品主体以用户上传图或上一张生成图为准',
  '保持商品结构、比例、颜色、材质、纹理和细节不变',
  '若参考图存在倾斜、俯拍、仰拍或透视变形，必须先做视角校正，按目标视角重建为自然正交商品图',
  '定制图案或文字不得改写、替换或当作风格参考',
  '禁止水印、二维码、联系方式、侵权品牌元素、错误文字、图案错位、主体畸形、材质失真和杂乱背景',
];

export function customProfile(ratio: string): ImagePlatform & { imageRatios: readonly string[] } {
  return {
    id: CUSTOM_PLATFORM_ID,
    name: CUSTOM_TOOL_NAME,
    region: 'Custom',
    imageRatios: [ratio],
    mainImageGuidelines: ['商品主体一致', '定制内容准确', '电商展示可用'],
    promptSnippets: [],
    riskTerms: [],
  };
}

export interface CustomRequestInput {
  type: TaskType;
  model: string;
  productName: string;
  prompt: string;
  /** Slots of the batch: a single picture gets its own instruction line. */
  slotTitles: readonly string[];
  referenceUrls: readonly string[];
}

export function buildCustomRequest(
  input: CustomRequestInput,
  uuid: Uuid = defaultUuid,
): GenerationRequest & { promptUnit: Record<string, unknown> & { id: string; prompt: string } } {
  const spec = TASK_TYPES[input.type];
  const prompt =
    input.slotTitles.length === 1 ? `${input.prompt}\n${singlePictureInstruction(input.slotTitles[0])}` : input.prompt;
  return {
    model: input.model,
    productName: input.productName,
    brandName: '',
    category: '定制类商品',
    sellingPoints: '',
    platform: customProfile(spec.ratio),
    language: CUSTOM_LANGUAGE,
    outputType: spec.kind,
    consistencyRules: CONSISTENCY_RULES,
    extraPrompt: prompt,
    size: spec.ratio,
    resolution: spec.resolution,
    count: input.slotTitles.length,
    promptUnit: {
      id: `${input.type}-prompt_${uuid()}`,
      objective: spec.kind === 'whiteBackground' ? 'compliance' : 'conversion',
      role: input.type,
      prompt,
      negativePrompt: NEGATIVE_PROMPT,
      productImageUrls: [...input.referenceUrls],
      styleReferenceUrls: [],
      referenceUsage: 'none',
    },
  };
}

/** Lines of the requirement optimisation's system message when no agent prompt stands in. */
export const REQUIREMENT_SYSTEM_LINES: readonly string[] = [
  '你是 MERX 定制类产品生图工具的提示词优化助手。',
  '只优化用户填写的基础品定制要求，输出可直接用于图生图的简洁中文要求。',
  '必须覆盖：定制内容位置、比例、贴合表面透视、材质工艺、清晰度、不可改变商品主体结构。',
  '不得编造用户未提供的具体 Logo/文字内容；缺失时用“按上传图案/文字内容”表述。',
  '不要输出 JSON、Markdown、解释、标题或前言。',
];

export function requirementSystemMessage(agent: { enabled: boolean; systemPrompt: string } | null | undefined): string {
  const prompt = agent && agent.enabled ? agent.systemPrompt.trim() : '';
  if (prompt !== '')
    return `${prompt}\n\n当前任务：只优化“基础品定制”的定制要求文本，输出可直接进入生图提示词的简洁中文要求，不要输出 JSON、Markdown、解释或多余前言。`;
  return REQUIREMENT_SYSTEM_LINES.join('\n');
}

export function requirementDocument(
  productName: string,
  type: CustomizationType,
  requirement: string,
): Record<string, unknown> {
  return {
    productName: productName.trim() || '未填写产品名称',
    customizationType: customizationLabel(type),
    originalRequirement: requirement.trim() || '用户未填写详细要求',
    outputRules: [
      '控制在 120-220 个中文字符。',
      '使用清晰、短句、可执行的生图约束。',
      '强调图案完整、不变形、不遮挡、边缘清晰、贴合商品表面光影。',
      '保留用户已经给出的关键位置、尺寸、工艺和禁止事项。',
    ],
  };
}

/** The address a step hands on: a result's http(s) address only; anything else must be uploaded first. */
export function remoteAddressOf(slot: Pick<CustomSlot, 'remoteUrl'>): string | undefined {
  return slot.remoteUrl && /^https?:\/\//i.test(slot.remoteUrl) ? slot.remoteUrl : undefined;
}
