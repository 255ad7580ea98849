// Which picture of a competitor-template row gives what: the reference-role policy taken from the bound
// agent (its own JSON block, else keywords in its name and prompt, else the generic policy), the upload
// hints, the agent summary folded into the prompt, and the row prompt itself. Agent blocks are read with
// JSON.parse only: agent text is data, never code.

export interface ReferencePolicy {
  id: string;
  label: string;
  mode: string;
  productSubject: 'image_1' | 'image_2';
  image1Role: string;
  image2Role: string;
  preserveFromImage1: string[];
  preserveFromImage2: string[];
  extractFromImage1: string[];
  extractFromImage2: string[];
  forbidFromImage1: string[];
  forbidFromImage2: string[];
  defaultRequirement: string;
  priorityRules: string[];
  negativeRules: string[];
}

export const GENERIC_POLICY: ReferencePolicy = {
  id: 'generic-source-subject-template-scene',
  label: '通用图一主体套入图二模板',
  mode: 'source_subject_to_template_scene',
  productSubject: 'image_1',
  image1Role: '商品主体来源，提供需要迁移、替换、穿戴或放入图二语境的主体。',
  image2Role: '竞品图模板来源，提供场景、构图、机位、光影、人物姿态、背景空间和商业摄影语境。',
  preserveFromImage1: ['主体关键外观', '颜色', '材质', '结构', '真实比例'],
  preserveFromImage2: ['构图', '机位', '光影', '背景空间', '场景关系'],
  extractFromImage1: ['商品主体'],
  extractFromImage2: ['视觉语境', '空间关系', '透视', '阴影'],
  forbidFromImage1: ['背景广告文字', '价格条', '促销信息', '无关 Logo 或水印'],
  forbidFromImage2: ['竞品品牌', 'Logo', '水印', '可识别文字', '商标', '二维码'],
  defaultRequirement: '将图一中的主体自然替换、迁移或套入图二的场景中，保持图二构图、光影、角度和空间关系。',
  priorityRules: ['图一主体外观优先', '图二场景关系优先', '接触面、阴影、反射、透视和尺度一致'],
  negativeRules: ['不要复制竞品品牌或文字', '不要改变图一主体关键结构', '不要错误透视或主体变形'],
};

export const PHONE_CASE_POLICY: ReferencePolicy = {
  id: 'phone-case-source-subject-structure-adaptation',
  label: '手机壳主体保持与目标机型适配',
  mode: 'source_product_subject_structure_adaptation',
  productSubject: 'image_1',
  image1Role: '手机壳商品主体，提供必须保留的手机壳颜色、材质、外轮廓、厚度、边框、纹理、透明度、图案和商品质感。',
  image2Role: '目标手机/机型结构参考，只提供摄像头排列、镜头区域、按键位置、开孔关系和机型比例。',
  preserveFromImage1: ['手机壳颜色', '手机壳材质', '外轮廓', '厚度', '边框', '纹理', '透明度', '装饰图案', '商品质感'],
  preserveFromImage2: [],
  extractFromImage1: ['手机壳主体外观', '手机壳颜色', '手机壳材质', '手机壳边框与开孔承载关系'],
  extractFromImage2: [
    '摄像头数量',
    '摄像头排列',
    '镜头区域结构',
    '镜头圈位置',
    '闪光灯位置',
    '按键位置',
    '孔位关系',
    '机型比例',
  ],
  forbidFromImage1: ['价格条', '促销文字', 'Logo', '水印', '广告元素'],
  forbidFromImage2: [
    '手机背板颜色',
    '机身颜色',
    '手机背板材质',
    '背景',
    '价格条',
    '促销文字',
    'Logo',
    '水印',
    '广告元素',
  ],
  defaultRequirement:
    '保持图一手机壳颜色、材质、外轮廓、厚度、边框、纹理、透明度、装饰图案和商品质感不变；仅参考图二目标手机的摄像头排列、镜头区域、按键位置、开孔关系和机型比例完成适配。',
  priorityRules: [
    '图一手机壳是商品主体',
    '图一手机壳颜色和材质优先级最高',
    '图二只作为目标机型结构参考',
    '只允许改变摄像头开孔、镜头区域、按键孔位和必要机型适配结构',
  ],
  negativeRules: [
    '不要改变图一手机壳颜色',
    '不要把图二手机颜色迁移到图一手机壳',
    '不要把图二整台手机贴到结果中',
    '不要复制图二价格条、促销文字或广告元素',
    '不要让开孔错位、漂浮、变形或透视错误',
  ],
};

export const APPAREL_POLICY: ReferencePolicy = {
  id: 'apparel-source-subject-wearing-adaptation',
  label: '服装主体穿搭适配',
  mode: 'source_product_subject_wearing_adaptation',
  productSubject: 'image_1',
  image1Role: '服装商品主体，提供需要保留的版型、颜色、面料、纹理、图案和结构。',
  image2Role: '穿着或人物模板，提供人体姿态、穿着位置、遮挡关系和空间参考。',
  preserveFromImage1: ['服装颜色', '版型', '面料', '纹理', '图案', '领口', '袖口', '裤脚', '关键结构'],
  preserveFromImage2: ['人体姿态', '遮挡关系', '穿着位置', '空间关系'],
  extractFromImage1: ['服装主体'],
  extractFromImage2: ['人物身体结构', '姿态', '受力方向', '遮挡关系'],
  forbidFromImage1: ['背景', '价格条', '促销文字', 'Logo', '水印'],
  forbidFromImage2: ['竞品服装图案', '品牌 Logo', '可识别文字'],
  defaultRequirement: '将图一服装自然穿到图二人物或场景中，保留图一服装颜色、版型、材质、图案和关键结构。',
  priorityRules: ['图一服装商品主体优先', '服装需符合图二人物姿态和遮挡关系', '褶皱、受力、领口袖口裤脚结构合理'],
  negativeRules: ['不要改变图一服装颜色和图案', '不要复制竞品品牌或文字', '不要肢体畸形或衣物穿帮'],
};

export interface PolicyAgent {
  name: string;
  systemPrompt: string;
}

const isRecord = (value: unknown): value is Record<string, unknown> =>
  value !== null && typeof value === 'object' && !Array.isArray(value);
const text = (value: unknown): string => (typeof value === 'string' ? value.trim() : '');
const texts = (value: unknown): string[] => (Array.isArray(value) ? value.map(text).filter((item) => item !== '') : []);

/**
 * The JSON object of a named block: a fence tagged with the name (optionally after json), or a line
 * starting with the name and a colon followed by JSON up to a line starting with "#" or the end.
 */
export function readAgentBlock(prompt: string, name: string): Record<string, unknown> | undefined {
  const fence = new RegExp('```(?:json\\s+)?' + name + '\\s*\\n([\\s\\S]*?)```', 'i').exec(prompt);
  let body: string | undefined = fence?.[1];
  if (body === undefined) {
    const lines = prompt.split(/\r?\n/);
    const start = lines.findIndex((line) => new RegExp('^\\s*' + name + '\\s*[:：]').test(line));
    if (start >= 0) {
      const rest = [lines[start].replace(new RegExp('^\\s*' + name + '\\s*[:：]'), '')];
      for (const line of lines.slice(start + 1)) {
        if (line.trimStart().startsWith('#')) break;
        rest.push(line);
      }
      body = rest.join('\n');
    }
  }
  if (body === undefined) return undefined;
  try {
    const parsed: unknown = JSON.parse(body.trim());
    return isRecord(parsed) ? parsed : undefined;
  } catch {
    return undefined;
  }
}

function policyFromBlock(block: Record<string, unknown>): ReferencePolicy {
  const subject = block.productSubject === 'image_2' ? 'image_2' : 'image_1';
  const first = subject === 'image_1';
  return {
    id: text(block.id) || 'custom-agent-policy',
    label: text(block.label) || 'Agent 自定义参考图策略',
    mode: text(block.mode) || 'custom_reference_policy',
    productSubject: subject,
    image1Role: text(block.image1Role) || text(block.sourceImageRole) || (first ? '商品主体' : '结构或元素参考'),
    image2Role: text(block.image2Role) || text(block.templateImageRole) || (first ? '构图或场景参考' : '商品主体'),
    preserveFromImage1: texts(block.preserveFromImage1),
    preserveFromImage2: texts(block.preserveFromImage2),
    extractFromImage1: texts(block.extractFromImage1),
    extractFromImage2: texts(block.extractFromImage2),
    forbidFromImage1: texts(block.forbidFromImage1),
    forbidFromImage2: texts(block.forbidFromImage2),
    defaultRequirement:
      text(block.defaultRequirement) ||
      (first
        ? '将图一商品主体自然套入图二竞品图语境中。'
        : '保持图二商品主体不变，仅使用图一提供的结构或局部元素完成适配。'),
    priorityRules: texts(block.priorityRules),
    negativeRules: texts(block.negativeRules),
  };
}

const PHONE_CASE_WORDS = /手机壳|phone case|case/i;
const APPAREL_WORDS = /服装|衣服|上衣|裤|裙|外套|穿搭|fashion|clothing/i;

/** The policy of the resolved agent; the generic one without an agent. */
export function resolveReferencePolicy(agent: PolicyAgent | null | undefined): ReferencePolicy {
  if (!agent) return GENERIC_POLICY;
  const block = readAgentBlock(agent.systemPrompt, 'REFERENCE_ROLE_POLICY');
  if (block) {
    const policy = policyFromBlock(block);
    // A policy that makes picture two the product is not honoured: the rows' roles assume picture one.
    if (policy.productSubject === 'image_1') return policy;
  }
  const words = `${agent.name}\n${agent.systemPrompt}`;
  if (PHONE_CASE_WORDS.test(words)) return PHONE_CASE_POLICY;
  if (APPAREL_WORDS.test(words)) return APPAREL_POLICY;
  return GENERIC_POLICY;
}

export interface UploadHints {
  sourceHint: string;
  templateHint: string;
}

const cut96 = (value: string): string => ([...value].length > 96 ? `${[...value].slice(0, 96).join('')}...` : value);

export function uploadHints(agent: PolicyAgent | null | undefined, policy: ReferencePolicy): UploadHints {
  const block = agent ? readAgentBlock(agent.systemPrompt, 'UPLOAD_HINTS') : undefined;
  if (block) {
    const source = text(block.sourceHint) || text(block.image1Hint) || text(block.sourceUploadHint);
    const template = text(block.templateHint) || text(block.image2Hint) || text(block.templateUploadHint);
    if (source && template) return { sourceHint: cut96(source), templateHint: cut96(template) };
  }
  if (policy.id.includes('phone-case'))
    return {
      sourceHint: '上传手机壳商品图，保留颜色、材质、边框、厚度、纹理和图案。',
      templateHint: '上传目标手机/机型图，只参考摄像头、按键、孔位和机型比例。',
    };
  if (policy.id.includes('apparel'))
    return {
      sourceHint: '上传服装商品图，保留颜色、版型、材质、纹理和图案。',
      templateHint: '上传人物/模特图，只参考穿着姿态、身体结构和遮挡关系。',
    };
  return { sourceHint: '上传需要保留和生成的商品主体。', templateHint: '上传参考结构、目标载体、场景或构图的图片。' };
}

const CATEGORY_NOTES: readonly [RegExp, string][] = [
  [PHONE_CASE_WORDS, '手机壳类主体需保留孔位、镜头圈、按键、边框厚度、材质纹理、透明度和 MagSafe 磁吸圈等关键结构。'],
  [/服装|衣服/i, '服装类主体需自然穿到图二人物身上，保留版型、面料、颜色、纹理、领口袖口裤脚和受力褶皱。'],
  [/鞋|sneaker|shoe/i, '鞋类主体需保留鞋型、鞋底、鞋面材质、走线、配色和左右脚透视关系。'],
  [/包|箱包|手袋|背包|bag/i, '包类主体需保留轮廓、五金、肩带、纹理、材质反光和真实比例。'],
  [/饰品|首饰|耳环|项链|戒指|jewelry|accessory/i, '饰品类主体需保留金属质感、宝石颜色、结构细节和佩戴位置的光影反射。'],
];
const STRUCTURAL =
  /^(agent role|objective|applicable tools|input requirements|workflow|output contract|style guide|constraints|risk rules|quality checklist)\b/i;
const RELEVANT =
  /手机壳|服装|衣服|鞋|包|饰品|首饰|家居|家具|商品|主体|材质|颜色|纹理|结构|比例|孔位|镜头|按键|透明|图案|边缘|光影|构图|背景|场景|替换|穿戴|摆放|迁移|套版|product|subject|material|colou?r|texture|structure|proportion|hole|lens|button|transparen|pattern|magsafe|edge|light|composition|background|scene|replac|wear|plac|migrat|templat/i;
const SKIPPED =
  /输出格式|output format|^#|checklist|检查清单|步骤|step\s*\d|你是|you are|MERX|电商工具箱|api key|token|密码/i;

/** What the agent asks of the subject, in at most six items and 420 characters. */
export function agentSummary(agent: PolicyAgent | null | undefined): string {
  if (!agent) return '';
  const words = `${agent.name}\n${agent.systemPrompt}`;
  const items: string[] = CATEGORY_NOTES.filter(([pattern]) => pattern.test(words)).map(([, note]) => note);
  let inStructural = false;
  for (const raw of agent.systemPrompt.split(/\r?\n/)) {
    const heading = raw.trim().replace(/^#+\s*/, '');
    if (raw.trim().startsWith('#')) {
      inStructural = STRUCTURAL.test(heading);
      continue;
    }
    if (inStructural) continue;
    const line = raw
      .trim()
      .replace(/^([-*•]|\d+[.)、])\s*/, '')
      .trim();
    if (line === '' || SKIPPED.test(line) || !RELEVANT.test(line)) continue;
    if (!items.includes(line)) items.push(line);
  }
  const joined = items.slice(0, 6).join('；');
  return [...joined].length > 420 ? `${[...joined].slice(0, 420).join('')}...` : joined;
}

export interface RowPromptInput {
  agentName: string;
  policy: ReferencePolicy;
  summary: string;
  requirement: string;
  ratio: string;
}

const LIST_HEADINGS: readonly [keyof ReferencePolicy, string][] = [
  ['preserveFromImage1', '必须保留图一'],
  ['preserveFromImage2', '必须保留图二'],
  ['extractFromImage1', '仅从图一提取'],
  ['extractFromImage2', '仅从图二提取'],
  ['forbidFromImage1', '禁止从图一带入'],
  ['forbidFromImage2', '禁止从图二带入'],
  ['priorityRules', '优先级'],
];

const listLine = (heading: string, items: readonly string[]) =>
  items.length > 0 ? `${heading}：${items.join('；')}。` : '';

export function buildRowPrompt(input: RowPromptInput): string {
  const { policy } = input;
  const lines = [
    '任务：基于两张参考图生成一张竞品图套版结果。',
    '参考图顺序：image_urls[0] / 第 1 张参考图 = 图一素材；image_urls[1] / 第 2 张参考图 = 图二竞品图。',
    '必须严格按照以上顺序理解两张参考图，不得交换图一和图二的角色。',
    `当前套版策略 Agent：${input.agentName}。`,
    `参考图角色策略：${policy.label}（${policy.mode}）。商品主体来自：${policy.productSubject === 'image_1' ? '图一素材' : '图二竞品图'}。`,
    `图一角色：${policy.image1Role}`,
    `图二角色：${policy.image2Role}`,
    ...LIST_HEADINGS.map(([key, heading]) => listLine(heading, policy[key] as string[])),
    input.summary ? `Agent 约束摘要：${input.summary}` : '',
    `用户补充要求：${input.requirement.trim() || policy.defaultRequirement}`,
    `输出尺寸比例为 ${input.ratio}，主体边缘完整，不裁切，不变形，不改变关键结构。`,
    '禁止复制竞品图中的品牌、Logo、水印、可识别文字、商标、包装文字、二维码、人物身份特征或侵权元素；如有文字需移除或改为无意义安全占位。',
    listLine('负面约束', policy.negativeRules),
    '不要生成前后对比图，不要拼贴，不要多宫格，不要添加说明文字。',
  ];
  return lines.filter((line) => line !== '').join('\n');
}

export const ROW_NEGATIVE_PROMPT =
  '不要竞品品牌、不要 Logo、水印、侵权文字、二维码、拼贴图、对比图、错误透视、商品变形、裁切主体、低清晰度、虚假包装文字、肢体畸形、衣物穿帮。';
