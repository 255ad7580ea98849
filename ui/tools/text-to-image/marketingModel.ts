// The marketing-image tool's tables and pure rules: publishing platforms, purposes and styles, the scenario
// a platform and purpose make, parameter clamps and the picture prompt. The readiness checks are in
// marketingChecks.ts, the reference rules in marketingReferences.ts, the result slots in marketingSlots.ts and
// the documents sent to the text model in marketingDocuments.ts. Nothing here touches the host.
import type { ImagePlatform, Resolution } from '../shared/pipeline';

export const MARKETING_TOOL_ID = 'text-to-image';
export const MARKETING_TOOL_NAME = '营销生图';
export const MAX_REFERENCES = 8;
export const MIN_COUNT = 1;
export const MAX_COUNT = 500;
export const MARKETING_PROVIDERS: readonly string[] = ['apimart', 'apimart-mirror', 'evolink'];

export type MarketingMode = 'text' | 'image';
export type MarketingPlatformId = 'xiaohongshu' | 'douyin' | 'wechat' | 'tiktok' | 'instagram' | 'facebook';
export type PurposeId = 'marketing' | 'cover' | 'post' | 'poster' | 'campaign';
export type StyleId = 'clean' | 'premium' | 'bold' | 'life' | 'festival' | 'ugc';

export const LANG_ZH = '简体中文 / Chinese Simplified / 中国大陆';
export const LANG_EN = '英语 / English / 全球';
export const LANG_BI = '中英双语 / Bilingual / CN+EN';
export const MARKETING_LANGUAGES: readonly string[] = [LANG_ZH, LANG_EN, LANG_BI];
export const RATIOS: readonly string[] = ['1:1', '3:4', '4:3', '4:5', '9:16', '16:9', '1.91:1'];
export const RESOLUTIONS: readonly Resolution[] = ['1k', '2k', '4k'];

export interface MarketingPlatform {
  id: MarketingPlatformId;
  label: string;
  platformId: string;
  region: 'CN' | 'Global';
  language: string;
  tone: string;
  textRole: string;
}

export const MARKETING_PLATFORMS: readonly MarketingPlatform[] = [
  {
    id: 'xiaohongshu',
    label: '小红书',
    platformId: '小红书',
    region: 'CN',
    language: LANG_ZH,
    tone: '种草、真实体验、标题钩子明确',
    textRole: '种草标题、短副标题、话题标签',
  },
  {
    id: 'douyin',
    label: '抖音',
    platformId: '抖音电商',
    region: 'CN',
    language: LANG_ZH,
    tone: '强钩子、短句、首屏停留',
    textRole: '短视频封面标题、利益点、行动提示',
  },
  {
    id: 'wechat',
    label: '公众号',
    platformId: '公众号',
    region: 'CN',
    language: LANG_ZH,
    tone: '稳重、可信、品牌表达清晰',
    textRole: '文章主标题、栏目副标题、品牌署名',
  },
  {
    id: 'tiktok',
    label: 'TikTok',
    platformId: 'TikTok',
    region: 'Global',
    language: LANG_EN,
    tone: 'short hook, creator-style, conversion-focused',
    textRole: 'short hook, benefit line, CTA',
  },
  {
    id: 'instagram',
    label: 'Instagram',
    platformId: 'Instagram',
    region: 'Global',
    language: LANG_EN,
    tone: 'visual-first, polished social caption, hashtags',
    textRole: 'minimal headline, caption hook, hashtag set',
  },
  {
    id: 'facebook',
    label: 'Facebook',
    platformId: 'Facebook',
    region: 'Global',
    language: LANG_EN,
    tone: 'clear benefit, trust, direct CTA',
    textRole: 'offer headline, short body copy, CTA',
  },
];

export interface Purpose {
  id: PurposeId;
  label: string;
  ratio: string;
  objective: string;
  layout: string;
  textRole: string;
  placeholder: string;
}

export const PURPOSES: readonly Purpose[] = [
  {
    id: 'marketing',
    label: '营销图片',
    ratio: '3:4',
    objective: '根据卖点与画面要求生成可用于平台发布、封面、活动或配图的卖货图片。',
    layout: '社媒营销图片构图，主体清晰，信息层级克制，给标题或卖点留出必要空间。',
    textRole: '平台适配的短标题、卖点短句或发布配文',
    placeholder: '例：夏季通勤防晒霜，主打清爽不油腻，画面干净高级，适合社媒卖货发布，避免夸大功效。',
  },
  {
    id: 'cover',
    label: '封面图',
    ratio: '3:4',
    objective: '提升内容点击率，让用户一眼理解商品利益点。',
    layout: '封面构图，主体清晰，标题区留白充足，适合移动端信息流。',
    textRole: '封面标题、短副标题、卖点标签',
    placeholder: '例：夏季通勤防晒霜，主打清爽不油腻，画面干净高级，留出封面标题区。',
  },
  {
    id: 'post',
    label: '发布配图',
    ratio: '1:1',
    objective: '承接内容发布，让商品卖点自然融入社媒视觉。',
    layout: '社媒配图构图，主体完整，画面真实可信，适合搭配发布文案。',
    textRole: '少量卖点短句或不加文字',
    placeholder: '例：护肤品日常使用氛围图，突出清爽肤感和夏季通勤场景，不夸大功效。',
  },
  {
    id: 'poster',
    label: '营销海报',
    ratio: '3:4',
    objective: '突出活动利益和购买理由，适合私域、店铺、社群传播。',
    layout: '促销海报构图，商品和活动信息分区明确，避免杂乱堆叠。',
    textRole: '活动主题、核心福利、时间/规则提示',
    placeholder: '例：618 限时买赠海报，突出买一送一和库存紧张，信息层级清楚。',
  },
  {
    id: 'campaign',
    label: '活动促销图',
    ratio: '1.91:1',
    objective: '面向广告投放或社媒活动传播，快速传达优惠和行动号召。',
    layout: '广告横幅或活动图构图，利益点明确，CTA 清晰，品牌感克制。',
    textRole: '促销标题、利益点、行动号召',
    placeholder: '例：新品限时折扣活动图，突出 20% OFF、Free Shipping 和立即购买。',
  },
];

export interface VisualStyle {
  id: StyleId;
  label: string;
  prompt: string;
}

export const STYLES: readonly VisualStyle[] = [
  {
    id: 'clean',
    label: '干净测评',
    prompt:
      'clean editorial ecommerce visual, bright neutral background, organized selling points, trustworthy review tone',
  },
  {
    id: 'premium',
    label: '高级质感',
    prompt:
      'premium commercial photography, refined lighting, restrained colors, subtle brand feeling, high quality product texture',
  },
  {
    id: 'bold',
    label: '强转化',
    prompt:
      'conversion-focused advertising visual, high contrast hierarchy, clear benefit badges, strong product emphasis',
  },
  {
    id: 'life',
    label: '生活方式',
    prompt: 'realistic lifestyle scene, natural props, authentic usage moment, warm but commercial composition',
  },
  {
    id: 'festival',
    label: '节日活动',
    prompt:
      'seasonal promotion visual, festive but restrained decoration, clear promotion area, ecommerce campaign style',
  },
  {
    id: 'ugc',
    label: '真实种草',
    prompt:
      'UGC-style social commerce image, casual composition, relatable daily scene, authentic content platform feeling',
  },
];

export const findPlatform = (id: string): MarketingPlatform | undefined =>
  MARKETING_PLATFORMS.find((item) => item.id === id);
export const findPurpose = (id: string): Purpose => PURPOSES.find((item) => item.id === id) ?? PURPOSES[0];
export const findStyle = (id: string): VisualStyle => STYLES.find((item) => item.id === id) ?? STYLES[0];

const MARKETING_RATIO: Partial<Record<MarketingPlatformId, string>> = {
  douyin: '9:16',
  tiktok: '9:16',
  wechat: '16:9',
  instagram: '4:5',
  facebook: '1.91:1',
};

/** The ratio a platform starts with for a purpose (only the marketing purpose has platform defaults). */
export function defaultRatio(platformId: MarketingPlatformId, purposeId: PurposeId = 'marketing'): string {
  return (purposeId === 'marketing' ? MARKETING_RATIO[platformId] : undefined) ?? findPurpose(purposeId).ratio;
}

/** A count taken to the nearest whole number and clamped; anything unreadable is 2. */
export function normalizeCount(value: unknown): number {
  const number =
    typeof value === 'number' ? value : typeof value === 'string' && value.trim() !== '' ? Number(value) : Number.NaN;
  if (!Number.isFinite(number)) return 2;
  return Math.min(MAX_COUNT, Math.max(MIN_COUNT, Math.round(number)));
}

export interface Scenario {
  id: string;
  label: string;
  platformLabel: string;
  platformId: string;
  purposeId: PurposeId;
  objective: string;
  layout: string;
  textRole: string;
}

const SCENARIO_IDS: Readonly<Record<string, string>> = {
  'xiaohongshu:cover': 'xiaohongshu-cover',
  'douyin:cover': 'douyin-cover',
  'wechat:cover': 'wechat-hero',
};

export function buildScenario(platform: MarketingPlatform, purpose: Purpose): Scenario {
  return {
    id: SCENARIO_IDS[`${platform.id}:${purpose.id}`] ?? `${platform.id}-${purpose.id}`,
    label: `${platform.label}${purpose.label}`,
    platformLabel: platform.label,
    platformId: platform.platformId,
    purposeId: purpose.id,
    objective: `${purpose.objective} 平台语气：${platform.tone}。`,
    layout: purpose.layout,
    textRole: `${purpose.textRole}；${platform.textRole}`,
  };
}

export const RISK_TERMS: readonly string[] = ['国家级', '永久', '第一', '最', '无效退款', '治愈', '保证'];

/** The platform record the pipeline and the records see for a scenario. */
export function scenarioProfile(
  scenario: Scenario,
  platform: MarketingPlatform,
): ImagePlatform & { imageRatios: readonly string[] } {
  return {
    id: scenario.platformId,
    name: platform.label,
    region: platform.region,
    imageRatios: RATIOS,
    mainImageGuidelines: [
      scenario.objective,
      scenario.layout,
      '营销素材必须服务电商卖货、内容种草、活动转化或活动传播。',
    ],
    promptSnippets: [scenario.label, platform.label, scenario.purposeId, scenario.textRole],
    riskTerms: RISK_TERMS,
  };
}

/** The first line of the brief without a leading 商品 label, at most 24 characters; 营销图 when empty. */
export function productLabel(brief: string): string {
  const first = (brief.split(/\r?\n/)[0] ?? '')
    .trim()
    .replace(/^商品\s*[/:：]\s*/, '')
    .trim();
  return first === '' ? '营销图' : [...first].slice(0, 24).join('');
}

/** The text a picture is generated from: the optimised text, else the adopted one, else the brief. */
export function pictureBrief(brief: string, adopted: string, optimized: string): string {
  if (optimized.trim() !== '') return optimized.trim();
  if (adopted.trim() !== '') return adopted.trim();
  return brief.trim();
}

const TEXT_WANTED = /文字|标题|文案|标语|字幕|headline|text/i;

export interface PromptInput {
  mode: MarketingMode;
  platform: MarketingPlatform;
  scenario: Scenario;
  style: VisualStyle;
  ratio: string;
  language: string;
  brief: string;
  pictureBrief: string;
}

export function buildPicturePrompt(input: PromptInput): string {
  const label = input.brief.trim() === '' ? '' : productLabel(input.brief);
  const core = input.pictureBrief.trim() || label || '根据营销需求生成清晰可信的商业图片。';
  const lines = [
    `生成一张${input.platform.label}可用的${input.scenario.label}。`,
    `核心画面：${core}`,
    label !== '' && label !== core ? `主体：${label}` : '',
    `生成模式：${input.mode === 'image' ? '图生图，参考图只用于主体、风格、构图或场景约束；保持关键可识别特征，不复制无授权品牌元素。' : '文生图，根据核心画面补全真实商业场景。'}`,
    `构图：${input.scenario.layout}`,
    `视觉风格：${input.style.label}，${input.style.prompt}`,
    `画面比例：${input.ratio}`,
    `语言环境：${input.language}`,
    TEXT_WANTED.test(core)
      ? '画面文字：仅保留用户明确要求的少量文字，文字区域清晰，不遮挡主体。'
      : '画面文字：默认不生成可读文字或大段文案，只预留干净留白。',
    '质量要求：主体完整、比例正确、边缘不裁切、不变形，画面真实可信。',
    '禁止：水印、二维码、无关 Logo、侵权品牌、夸大功效、医疗化表达、绝对化承诺、乱码文字、密集小字。',
  ];
  return lines.filter((line) => line !== '').join('\n');
}

export const NEGATIVE_PROMPT =
  'low quality, blurry, distorted product, unreadable text, watermark, extra logo, exaggerated medical claim, cropped subject';
