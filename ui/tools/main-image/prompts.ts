// The short per-picture prompt sent to the image model, built in seven parts from the recipe, the
// picture's blueprint role, the product and the platform; the prompt record kept with each picture; and
// the editable execution text of a recipe.
import { findVisualTemplate, type RoleObjective, type VisualTemplate } from './catalogue';
import { OUTPUT_KIND_INFO, type OutputKind } from '../shared/outputKinds';
import type { ImagePlatform } from '../shared/pipeline';
import type { ImageRecipe, StoryboardSlot } from './planning';
import { shorten } from './planText';
import {
  DEFAULT_DENSITY,
  DEFAULT_OBJECTIVE,
  DENSITY_RULES,
  DETAIL_LAYOUT_EXTENSIONS,
  GENERIC_WORDS,
  KIND_WORDS,
  LANGUAGES,
  META_WORDS,
  NO_TEXT,
  OBJECTIVE_LABELS,
  WHOLE_SET,
} from './promptTexts';
import { blueprintRoleFor, removeStoryboardWording } from './recipeRepair';

export { DEFAULT_OBJECTIVE, OBJECTIVE_LABELS } from './promptTexts';

// ---------------------------------------------------------------------------------------------------------
// Product text

/** The brief cut into short distinct points: the first five, joined by "、". */
export function briefSummary(brief: string): string {
  const pieces = brief
    .split(/[\n，。；、,.;|]/)
    .map((piece) => piece.trim())
    .filter((piece) => [...piece].length >= 2);
  return shorten([...new Set(pieces)].slice(0, 5).join('、'), 110);
}

/** The script pictures may use: a language label, or nothing for simplified Chinese. */
export function languageScript(language: string): string | undefined {
  return LANGUAGES.find(([pattern]) => pattern.test(language))?.[1];
}

// ---------------------------------------------------------------------------------------------------------
// Text on the picture

const near = (a: string, b: string, gap: number) =>
  new RegExp(`${a}[\\s\\S]{0,${gap}}${b}|${b}[\\s\\S]{0,${gap}}${a}`, 'i');

/** Whether the platform, the recipe's text policy or the brief forbids text on this kind of picture. */
export function forbidsText(kind: OutputKind, source: string): boolean {
  return near(WHOLE_SET, NO_TEXT, 12).test(source) || near(KIND_WORDS[kind], NO_TEXT, 16).test(source);
}

/** How much text a picture may carry on this platform: the number of short tags and the rule's wording. */
export function textDensityRule(platform: Pick<ImagePlatform, 'id' | 'name' | 'region' | 'promptSnippets'>): {
  tags: number;
  text: string;
} {
  const haystack = [platform.id, platform.name, platform.region, ...platform.promptSnippets].join(' ').toLowerCase();
  const rule = DENSITY_RULES.find((candidate) => candidate.pattern.test(haystack)) ?? DEFAULT_DENSITY;
  return { tags: rule.tags, text: rule.text };
}

/** Short words for the picture's text: from the brief and the text policy, at most six. */
export function textKeywords(brief: string, textPolicy: string): string[] {
  const words = `${brief}\n${textPolicy}`
    .split(/[\s，。；、,.;|！!？?：:（）()/“”"'【】[\]]+/)
    .map((word) => word.trim())
    .filter((word) => {
      const length = [...word].length;
      return length >= 2 && length <= 12 && !GENERIC_WORDS.has(word) && !META_WORDS.test(word);
    });
  return [...new Set(words)].slice(0, 6);
}

// ---------------------------------------------------------------------------------------------------------
// The seven parts

export interface PromptParts {
  subject: string;
  objective: string;
  contentFocus: string;
  visualDirection: string;
  imageText: string;
  referenceStyle: string;
  constraints: string;
}

export interface PictureInput {
  outputType: OutputKind;
  index: number;
  recipe: ImageRecipe;
  productName: string;
  productBrief: string;
  language: string;
  platform: ImagePlatform;
}

function recipeText(recipe: ImageRecipe): string {
  return [
    recipe.scene ? `场景：${recipe.scene}` : '',
    removeStoryboardWording(recipe.visualTask).trim(),
    recipe.keyElements.length > 0 ? `可见元素：${recipe.keyElements.join('、')}` : '',
    recipe.visualFocus ? `画面焦点：${recipe.visualFocus}` : '',
  ]
    .filter((part) => part !== '')
    .join('。');
}

function mainOpening(index: number, recipeId: string, title: string): string {
  if (index === 0 || /shelf|hero/.test(recipeId)) return '首屏货架视觉，完整展示商品和品类，画面干净清晰';
  if (recipeId.includes('click')) return '点击封面视觉，使用更近景别或更强食欲/质感焦点';
  if (/benefit|difference/.test(recipeId)) return '核心卖点视觉，聚焦一个购买理由';
  if (/lifestyle|scene/.test(recipeId)) return '生活化使用场景，商品处在真实消费或使用状态中';
  if (recipeId.includes('material')) return '材质细节视觉，镜头靠近商品局部证据';
  if (/size|bundle|sku/.test(recipeId)) return '规格组合视觉，清楚展示版本、组合或选择信息';
  return `${title}视觉，使用不同景别、机位或画面重点`;
}

export function buildPromptParts(input: PictureInput): {
  parts: PromptParts;
  objective: RoleObjective;
  blueprint: ReturnType<typeof blueprintRoleFor>;
} {
  const { outputType: kind, recipe } = input;
  const blueprint = blueprintRoleFor(kind, input.index, input.platform);
  const objective = blueprint.role.objective ?? DEFAULT_OBJECTIVE[kind];
  const kindLabel = OUTPUT_KIND_INFO[kind].label;
  const summary = briefSummary(input.productBrief);
  const name = input.productName.trim();
  const script = languageScript(input.language);
  const goal = recipe.businessGoal || OBJECTIVE_LABELS[objective];
  const elements = recipe.keyElements.length > 0 ? `可见元素：${recipe.keyElements.join('、')}` : '';
  const summaryTail = summary ? ` 商品要点：${summary}` : '';

  if (kind === 'main') {
    let label = name;
    if (name && !input.productBrief.includes(name) && summary)
      label = `${name}（${summary.split('、').slice(0, 2).join('、')}）`;
    if (!name) label = summary || '参考图中的商品';
    return {
      objective,
      blueprint,
      parts: {
        subject: shorten(
          `${label}。参考图只用于识别商品设计特征、颜色材质和大致比例，不作为目标画面构图。${summaryTail}`,
          120,
        ),
        objective: shorten(`${kindLabel}，${goal}`, 110),
        contentFocus: shorten(`${mainOpening(input.index, recipe.recipeId, recipe.title)}。${recipeText(recipe)}`, 240),
        visualDirection: shorten(
          [
            recipe.composition ? `构图：${recipe.composition}` : '',
            '同组主图保持一致的光影和色调，但机位和画面重点要有区别',
            elements,
          ]
            .filter((part) => part !== '')
            .join('；'),
          220,
        ),
        imageText: '不添加画面文字。',
        referenceStyle: '按商品主体图和商品要点重新设计商业拍摄场景。',
        constraints: [
          '保留商品可识别的颜色、材质、结构特征和大致比例',
          '重新设计场景、背景、道具、光影和拍摄角度',
          '不要把参考图当作目标构图或原样复刻',
          '文案合规，不做夸大承诺或水印',
          script ? `如出现画面文字，只能使用${script}` : '如出现画面文字，只能使用简体中文',
        ].join('；'),
      },
    };
  }

  const languageRule = script ? `如出现文字只用${script}` : '如出现文字只用简体中文';
  let layout = '';
  if (kind === 'detail') {
    const extension = DETAIL_LAYOUT_EXTENSIONS.find(([pattern]) => pattern.test(recipe.recipeId))?.[1] ?? '';
    layout = `${input.platform.name}详情页版式：标题区、商品或场景主体区、短标签或局部注释区${extension}`;
  }
  const mustInclude = blueprint.role.mustInclude.length > 0 ? `重点元素：${blueprint.role.mustInclude.join('、')}` : '';
  const white = kind === 'whiteBackground';
  return {
    objective,
    blueprint,
    parts: {
      subject: shorten(
        `${name || '参考图中的商品'}。参考图用于识别商品主体、包装、颜色材质和大致比例，不要求沿用原构图。${summaryTail}`,
        130,
      ),
      objective: shorten(`${kindLabel}，${goal}`, 120),
      contentFocus: shorten(white ? '平台合规白底素材，突出商品完整主体。' : recipeText(recipe), 220),
      visualDirection: shorten(
        [recipe.composition ? `构图：${recipe.composition}` : '', layout, elements, mustInclude]
          .filter((part) => part !== '')
          .join('；'),
        180,
      ),
      imageText: pictureText(kind, input, recipe, languageRule),
      referenceStyle: shorten('按商品主体图、商品信息、平台规范和当前分镜角色生成。', 90),
      constraints: shorten(
        (white
          ? ['纯白背景', '商品主体完整清晰', languageRule]
          : ['保持商品主体和包装一致', '画面内只出现面向消费者的商品文案', languageRule, '文案合规，不做夸大承诺或水印']
        ).join('；'),
        150,
      ),
    },
  };
}

function pictureText(kind: OutputKind, input: PictureInput, recipe: ImageRecipe, languageRule: string): string {
  if (kind === 'whiteBackground') return '不添加任何画面文字，保持纯白背景合规素材。';
  const platformText = [...input.platform.mainImageGuidelines, ...input.platform.promptSnippets].join(' ');
  if (forbidsText(kind, platformText) || forbidsText(kind, `${recipe.textPolicy} ${input.productBrief}`))
    return '不添加画面文字，按平台或分镜中的无文字约束执行。';
  const found = textKeywords(input.productBrief, recipe.textPolicy);
  const keywords = found.length > 0 ? found : input.productName.trim() ? [input.productName.trim()] : [];
  if (kind === 'sku')
    return shorten(
      `只添加规格、颜色、版本或组合短标签${keywords.length > 0 ? `，语义：${keywords.slice(0, 3).join('、')}` : ''}。`,
      120,
    );
  const density = textDensityRule(input.platform);
  return shorten(
    [
      '采用电商详情页版式，画面包含短标题、短标签或局部注释。',
      density.text,
      keywords.length > 0 ? `文字语义围绕：${keywords.slice(0, density.tags + 1).join('、')}。` : '',
      languageRule,
      '文字短、清晰、面向消费者，只表达商品卖点、规格、场景或使用理由。',
    ]
      .filter((part) => part !== '')
      .join('；'),
    260,
  );
}

export function joinPromptParts(parts: PromptParts): string {
  return [
    `商品：${parts.subject}`,
    `出图目标：${parts.objective}`,
    `拍摄画面：${parts.contentFocus}`,
    parts.visualDirection ? `构图与镜头：${parts.visualDirection}` : '',
    `画面文字：${parts.imageText}`,
    `风格：${parts.referenceStyle}`,
    `避免：${parts.constraints}`,
  ]
    .filter((line) => line !== '')
    .join('\n');
}

// ---------------------------------------------------------------------------------------------------------
// Prompt units and records

export interface PromptUnit {
  id: string;
  outputType: OutputKind;
  index: number;
  size: string;
  objective: RoleObjective;
  blueprintId: string;
  blueprintName: string;
  role: string;
  contentModules: string[];
  storyboard: StoryboardSlot | undefined;
  recipe: ImageRecipe;
  compactPrompt: PromptParts;
  prompt: string;
  negativePrompt: string;
  productImageUrls: string[];
  styleReferenceUrls: string[];
  referenceUsage: 'none';
}

export function buildPromptUnit(
  input: PictureInput & { size: string; storyboard?: StoryboardSlot; productImageUrls: readonly string[] },
): PromptUnit {
  const { parts, objective, blueprint } = buildPromptParts(input);
  return {
    id: `${input.outputType}-${input.index + 1}-${input.recipe.recipeId || blueprint.role.role}`,
    outputType: input.outputType,
    index: input.index,
    size: input.size,
    objective,
    blueprintId: blueprint.blueprintId,
    blueprintName: blueprint.blueprintName,
    role: blueprint.role.role,
    contentModules: [],
    storyboard: input.storyboard,
    recipe: input.recipe,
    compactPrompt: parts,
    prompt: joinPromptParts(parts),
    negativePrompt: parts.constraints,
    productImageUrls: [...input.productImageUrls],
    styleReferenceUrls: [],
    referenceUsage: 'none',
  };
}

export interface PromptRecordInput {
  productName: string;
  brandName: string;
  productBrief: string;
  language: string;
  platform: ImagePlatform;
  template: VisualTemplate | string;
  outputType: OutputKind;
  count: number;
  size: string;
  productImageUrls: readonly string[];
  legacyPlanAvailable: boolean;
  unit?: PromptUnit;
}

export function subjectIdentificationRule(productName: string, productBrief: string): string {
  const name = productName.trim() || '用户填写的产品名称';
  const many = productBrief.trim()
    ? '若画面中有多个物体，只选择与产品名称和说明匹配度最高的商品作为主体。'
    : '若画面中有多个物体，只选择与产品名称匹配度最高的商品作为主体。';
  return `以“${name}”和产品说明匹配商品主体图中的真实商品。${many}模特、手部、背景、道具、配件和包装盒不得替代主体。`;
}

/** What is kept with a task and its pictures to explain how they were asked for; never sent to the model. */
export function buildPromptRecord(input: PromptRecordInput): Record<string, unknown> {
  const template = typeof input.template === 'string' ? findVisualTemplate(input.template) : input.template;
  const unit = input.unit;
  const output: Record<string, unknown> = {
    type: input.outputType,
    label: OUTPUT_KIND_INFO[input.outputType].label,
    count: input.count,
    size: input.size,
    objective: unit?.objective ?? DEFAULT_OBJECTIVE[input.outputType],
    blueprintId: unit?.blueprintId,
    blueprintName: unit?.blueprintName,
    role: unit?.role,
    instruction: unit?.prompt ?? OUTPUT_KIND_INFO[input.outputType].instruction,
  };
  if (unit && input.count === 1) output.index = unit.index + 1;
  return {
    product: {
      name: input.productName,
      brand: input.brandName,
      sellingPoints: input.productBrief,
      language: input.language,
    },
    platform: {
      id: input.platform.id,
      name: input.platform.name,
      region: input.platform.region,
      guidelines: [...input.platform.mainImageGuidelines],
      riskTerms: [...input.platform.riskTerms],
    },
    template: {
      id: template.id,
      name: template.label,
      style: template.style,
      composition: template.composition,
      background: template.background,
    },
    output,
    reference: {
      productImageCount: input.productImageUrls.length,
      subjectIdentificationRule: subjectIdentificationRule(input.productName, input.productBrief),
      keepProductIdentity: true,
      keepColorMaterialStructure: true,
      doNotChangeLogoTextPackage: true,
      productIdentitySource: '商品主体图',
      productImageUrls: [...input.productImageUrls],
      styleReferenceUrls: [],
      referenceUsage: 'none',
    },
    compliance: { avoidAbsoluteClaims: true, avoidInfringingBrands: true, avoidMedicalOrIllegalClaims: true },
    extra: {
      generationControl: 'recipe',
      legacyPlanAvailable: input.legacyPlanAvailable,
      promptUnitId: unit?.id,
      recipeId: unit?.recipe.recipeId,
      recipeTitle: unit?.recipe.title,
      storyboardId: unit?.storyboard?.id,
      storyboardTitle: unit?.storyboard?.title,
      negativePrompt: unit?.negativePrompt,
    },
  };
}

// ---------------------------------------------------------------------------------------------------------
// Recipe execution text (edited in the strategy dialog)

export function recipeExecutionText(
  recipe: Pick<ImageRecipe, 'scene' | 'composition' | 'keyElements' | 'visualFocus' | 'visualTask'>,
): string {
  return [
    recipe.scene ? `场景：${recipe.scene}` : '',
    recipe.composition ? `构图：${recipe.composition}` : '',
    recipe.keyElements.length > 0 ? `元素：${recipe.keyElements.join('、')}` : '',
    recipe.visualFocus ? `焦点：${recipe.visualFocus}` : '',
    recipe.visualTask ? `任务：${recipe.visualTask}` : '',
  ]
    .filter((line) => line !== '')
    .join('\n');
}

/** The recipe after the user edited its execution text: labelled lines set their fields, the rest is the task. */
export function applyExecutionText(recipe: ImageRecipe, edited: string): ImageRecipe {
  const next: ImageRecipe = { ...recipe, scene: '', composition: '', keyElements: [], visualFocus: '' };
  const task: string[] = [];
  for (const raw of edited.split(/\r?\n/)) {
    const line = raw.replace(/^\s*(?:[-*+•]\s+|\d+[.、)]\s*)/, '').trim();
    if (line === '') continue;
    const labelled = /^(场景|构图|元素|焦点|任务)\s*[:：]\s*(.*)$/.exec(line);
    if (!labelled) {
      task.push(line);
      continue;
    }
    const [, label, value] = labelled;
    if (label === '场景') next.scene = value.trim();
    else if (label === '构图') next.composition = value.trim();
    else if (label === '焦点') next.visualFocus = value.trim();
    else if (label === '元素')
      next.keyElements = value
        .split(/[、,，/|]/)
        .map((item) => item.trim())
        .filter((item) => item !== '')
        .slice(0, 6);
    else if (value.trim() !== '') task.push(value.trim());
  }
  next.visualTask = task.length > 0 ? task.join('；') : edited.trim();
  return next;
}
