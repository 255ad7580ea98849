// The fixed texts of the per-picture prompt: objective labels, the scripts pictures may use, the words
// that forbid text on a picture, the platforms' text-density rules and the detail-page layout additions.
import { DEFAULT_STORYBOARD, type RoleObjective } from './catalogue';
import type { OutputKind } from '../shared/outputKinds';

export const OBJECTIVE_LABELS: Readonly<Record<RoleObjective, string>> = {
  click: '提升点击率和首屏识别',
  conversion: '加强信任、解释功能并提升转化',
  selection: '降低 SKU 选择成本',
  compliance: '平台合规基础素材',
};

export const DEFAULT_OBJECTIVE: Readonly<Record<OutputKind, RoleObjective>> = {
  main: 'click',
  detail: 'conversion',
  sku: 'selection',
  whiteBackground: 'compliance',
};

/** Language names and their script labels, matched against the task's language. */
export const LANGUAGES: ReadonlyArray<[RegExp, string]> = [
  [/俄语|рус|russian/i, '俄语 / Русский'],
  [/英语|english/i, '英语 / English'],
  [/日语|日本|日本語|japanese/i, '日语 / 日本語'],
  [/韩语|한국|korean/i, '韩语 / 한국어'],
  [/德语|deutsch|german/i, '德语 / Deutsch'],
  [/法语|français|french/i, '法语 / Français'],
  [/西班牙|español|spanish/i, '西班牙语 / Español'],
  [/葡萄牙|português|portuguese/i, '葡萄牙语 / Português'],
  [/印尼|bahasa indonesia|indonesian/i, '印尼语 / Bahasa Indonesia'],
  [/泰语|ไทย|thai/i, '泰语 / ไทย'],
  [/越南|tiếng việt|vietnamese/i, '越南语 / Tiếng Việt'],
  [/马来|bahasa melayu|malay/i, '马来语 / Bahasa Melayu'],
  [/土耳其|türkçe|turkish/i, '土耳其语 / Türkçe'],
  [/阿拉伯|العربية|arabic/i, '阿拉伯语 / العربية'],
  [/印地|हिन्दी|hindi/i, '印地语 / हिन्दी'],
  [/意大利|italiano|italian/i, '意大利语 / Italiano'],
  [/荷兰|nederlands|dutch/i, '荷兰语 / Nederlands'],
  [/波兰|polski|polish/i, '波兰语 / Polski'],
];

/** Words naming the whole set, the absence of text and each kind of picture, for the no-text rule. */
export const WHOLE_SET = '(?:所有图片|全部图片|全图|整套图|套图)';
export const NO_TEXT =
  '(?:无文字|不要文字|不加文字|不添加文字|禁止文字|纯图|clean image without text|no text|text-free|without text)';
export const KIND_WORDS: Readonly<Record<OutputKind, string>> = {
  main: '(?:主图|封面图|首图)',
  detail: '(?:详情图|详情页|A\\+图)',
  sku: '(?:SKU|规格图|颜色图|版本图)',
  whiteBackground: '(?:白底图)',
};

export interface DensityRule {
  pattern: RegExp;
  tags: number;
  text: string;
}

export const DENSITY_RULES: readonly DensityRule[] = [
  {
    pattern: /amazon|whitebackground|亚马逊/,
    tags: 1,
    text: '文字密度低，只允许1个短标题和1个短标签，偏 A+ 详情图风格，避免促销口号和夸张承诺。',
  },
  {
    pattern: /小红书|red|xiaohongshu/,
    tags: 2,
    text: '文字密度中低，允许1个种草式短标题和最多2个轻标签，排版要克制、有生活方式感。',
  },
  {
    pattern: /抖音|快手|tiktok/,
    tags: 3,
    text: '移动端强阅读，允许1个醒目短标题、2-3个短标签或局部注释，字号清晰但不要遮挡商品。',
  },
  {
    pattern: /拼多多|shopee|lazada/,
    tags: 3,
    text: '转化导向，允许1个利益点短标题、2-3个短标签或规格注释，信息直接但不要密集小字。',
  },
  {
    pattern: /淘宝|天猫|京东|rakuten|乐天|shopify|ebay|ozon|wildberries/,
    tags: 2,
    text: '标准详情页模块，允许1个清晰小标题、最多2个卖点/规格短标签和少量局部注释。',
  },
];
export const DEFAULT_DENSITY: DensityRule = {
  pattern: /$^/,
  tags: 2,
  text: '通用电商详情页模块，允许1个短标题、最多2个短标签和少量局部说明。',
};

/** Words too generic to be the picture's text, and words that name machinery rather than the product. */
export const GENERIC_WORDS = new Set([
  '主图',
  '详情图',
  '商品',
  '产品',
  '平台',
  '目标',
  ...DEFAULT_STORYBOARD.main.map((entry) => entry.title),
  ...DEFAULT_STORYBOARD.detail.map((entry) => entry.title),
]);
export const META_WORDS = /prompt|json|http|链接|网址|url|负面/i;

/** What a detail picture's layout adds for a recipe, by recipe id. */
export const DETAIL_LAYOUT_EXTENSIONS: ReadonlyArray<[RegExp, string]> = [
  [/material/, '；使用局部放大、短箭头或短标签指向材质证据'],
  [/sku|spec/, '；规格信息分区清楚，标签简短'],
  [/scenario/, '；用分区标题区分不同使用场所'],
  [/audience/, '；用短标签区分目标人群和购买理由'],
  [/trust/, '；用包装、质检感或服务保障短标签增强信任'],
];
