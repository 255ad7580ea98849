// Reading a text model's plan for the image set: the JSON it answers, its readable plan, content modules,
// storyboard and recipes, each checked against the defaults. Model text is only ever parsed with JSON.parse
// and kept as plain text.
import { isOutputKind, type OutputKind } from '../shared/outputKinds';
import { finite, firstText, isRecord, looseKey, looselyMatches, shorten, textList } from './planText';
import {
  defaultRecipes,
  defaultStoryboard,
  mergeRecipes,
  mergeStoryboard,
  readRecipe,
  readStoryboardSlot,
  type ConfigRow,
  type ImageRecipe,
  type PlanContentModule,
  type PlanSource,
  type StoryboardSlot,
} from './planning';
import { repairRecipe } from './recipeRepair';

// ---------------------------------------------------------------------------------------------------------
// Local content modules (kept with the plan for compatibility; they never shape a prompt)

const LOCAL_MODULES: ReadonlyArray<[string, string, OutputKind[]]> = [
  ['main-visual', '主视觉', ['main']],
  ['main-benefit', '核心卖点', ['main', 'detail']],
  ['main-use-scene', '使用场景', ['main', 'detail']],
  ['main-audience', '目标人群', ['main', 'detail']],
  ['main-difference', '差异优势', ['main']],
  ['main-mood', '氛围质感', ['main']],
  ['main-angle', '多角度外观', ['main']],
  ['detail-pain', '痛点需求', ['detail']],
  ['detail-function', '功能解释', ['detail']],
  ['detail-material', '材质工艺', ['detail']],
  ['detail-usage', '使用方式', ['detail']],
  ['detail-spec', '规格参数', ['detail', 'sku']],
  ['detail-sku', 'SKU 选择', ['detail', 'sku']],
  ['detail-trust', '信任保障', ['detail']],
  ['detail-package', '包装配件', ['detail', 'sku']],
  ['detail-comparison', '效果对比', ['detail']],
];

export function localContentModules(productName: string): PlanContentModule[] {
  const product = productName.trim() || '商品';
  return LOCAL_MODULES.map(([id, title, targets], position) => ({
    id,
    title,
    description: shorten(`${product}的${title}`, 28),
    targets,
    points: [],
    selected: position < 8,
    priority: 100 - position,
  }));
}

export function readContentModules(value: unknown): PlanContentModule[] {
  if (!Array.isArray(value)) return [];
  return value
    .filter(isRecord)
    .map((item, position) => {
      const title = firstText(item, ['title']) || `呈现内容 ${position + 1}`;
      const rawTargets = Array.isArray(item.targets) ? item.targets : item.target !== undefined ? [item.target] : [];
      const targets = rawTargets.filter(isOutputKind);
      const points = item.points ?? item.shortIntent ?? item.intent ?? item.keyword;
      return {
        id: [...(firstText(item, ['id']) || `ai-module-${position + 1}`)].slice(0, 64).join(''),
        title: shorten(title, 16),
        description: shorten(firstText(item, ['description', 'summary']) || title, 28),
        targets: targets.length > 0 ? [...new Set(targets)] : (['main', 'detail'] as OutputKind[]),
        points: textList(points, 16, 3),
        selected: typeof item.selected === 'boolean' ? item.selected : position < 8,
        priority: finite(item.priority) ?? Math.max(1, 100 - position),
      };
    })
    .slice(0, 18);
}

// ---------------------------------------------------------------------------------------------------------
// Readable plan

const DROPPED_SECTION =
  /可直接复用|总控风格词|总风格词|总负面词|负面提示词|负面词|负面 Prompt|最终 Prompt|可投喂 Prompt|后续点击生成|用于生成器|批量出图/;
const HEADING = /^\s*#{1,6}\s/;
const NUMBERED = /^\s*\d+[.、)）]/;
const MARKED = /^\s*(?:#{1,6}\s|\*\*|[-*+•]\s)/;
const OFFER_START =
  /^\s*(?:[-*+•]\s*)?(?:如果你愿意|如果需要|如需|需要的话|如果你想|下一步|我可以|我还能|我也可以|是否需要我|你可以告诉我)/;
const OFFER_ANYWHERE =
  /我可以继续|继续帮你|下一步可以|直接用于生成器批量|Would you like me to|If you want|I can also|Next, I can/i;
const RULE_LINE = /^\s*(?:-{3,}|\*{3,}|_{3,})\s*$/;

/** The plan as the user reads it: without reusable-prompt sections and without a closing offer of help. */
export function cleanReadablePlan(raw: string): string {
  const lines = raw.replace(/\r\n?/g, '\n').split('\n');
  const kept: string[] = [];
  let dropping = false;
  for (const line of lines) {
    if (dropping && (HEADING.test(line) || NUMBERED.test(line)) && !DROPPED_SECTION.test(line)) dropping = false;
    if (!dropping && (MARKED.test(line) || NUMBERED.test(line)) && DROPPED_SECTION.test(line)) dropping = true;
    if (!dropping) kept.push(line);
  }
  const tailStart = Math.max(0, kept.length - 10);
  for (let i = tailStart; i < kept.length; i += 1) {
    if (OFFER_START.test(kept[i]) || OFFER_ANYWHERE.test(kept[i])) {
      let cut = i;
      while (cut > 0 && (kept[cut - 1].trim() === '' || RULE_LINE.test(kept[cut - 1]))) cut -= 1;
      kept.length = cut;
      break;
    }
  }
  return kept
    .join('\n')
    .replace(/\n(?:[ \t]*\n){2,}/g, '\n\n')
    .trim();
}

// ---------------------------------------------------------------------------------------------------------
// Reading a model's plan

export const PLAN_NOT_JSON = 'AI 套图方案不是有效 JSON。';

function stripFences(value: string): string {
  return value
    .trim()
    .replace(/^```[A-Za-z0-9_-]*\s*/, '')
    .replace(/\s*```$/, '')
    .trim();
}

/** JSON.parse of the answer, or of its first-brace-to-last-brace span; an object or an error. */
export function parsePlanAnswer(answer: string): Record<string, unknown> {
  const body = stripFences(answer);
  let parsed: unknown;
  try {
    parsed = JSON.parse(body);
  } catch {
    const start = body.indexOf('{');
    const end = body.lastIndexOf('}');
    if (start < 0 || end <= start) throw new Error(PLAN_NOT_JSON);
    try {
      parsed = JSON.parse(body.slice(start, end + 1));
    } catch {
      throw new Error(PLAN_NOT_JSON);
    }
  }
  if (!isRecord(parsed)) throw new Error(PLAN_NOT_JSON);
  return parsed;
}

export interface PlanState {
  readablePlan: string;
  contentModules: PlanContentModule[];
  storyboard: StoryboardSlot[];
  recipes: ImageRecipe[];
  source: PlanSource;
}

export interface PlanBasis {
  selection: readonly string[];
  rows: readonly ConfigRow[];
  productName: string;
}

function storyboardAccepted(entry: StoryboardSlot, defaults: readonly StoryboardSlot[]): boolean {
  const base = defaults.find((slot) => slot.outputType === entry.outputType && slot.index === entry.index);
  if (!base) return false;
  const titled = looselyMatches(entry.title, base.title) || looselyMatches(entry.role, base.role);
  return titled && [...entry.visualGoal].length >= 18 && looseKey(entry.visualGoal) !== looseKey(base.visualGoal);
}

/** The plan read from a model's answer; anything unreadable falls back to the local plan with the text kept. */
export function readPlanAnswer(answer: string, basis: PlanBasis): PlanState {
  const localModules = localContentModules(basis.productName);
  const recipesDefault = defaultRecipes(basis.selection, basis.rows);
  let parsed: Record<string, unknown>;
  try {
    parsed = parsePlanAnswer(answer);
  } catch {
    return {
      readablePlan: cleanReadablePlan(answer),
      contentModules: localModules,
      storyboard: defaultStoryboard(basis.rows, localModules),
      recipes: recipesDefault,
      source: 'provider_text_fallback_storyboard',
    };
  }
  const readable = firstText(parsed, ['strategyPlan', 'readablePlan', 'plan']) || answer;
  const modules = readContentModules(parsed.contentModules ?? parsed.modules);
  const contentModules = modules.length > 0 ? modules : localModules;
  const storyboardDefault = defaultStoryboard(basis.rows, contentModules);

  const rawStoryboard = parsed.storyboard ?? parsed.scenes;
  const entries = (Array.isArray(rawStoryboard) ? rawStoryboard : [])
    .map(readStoryboardSlot)
    .filter((entry): entry is StoryboardSlot => entry !== undefined);
  const accepted = entries.filter((entry) => storyboardAccepted(entry, storyboardDefault));
  const storyboard = accepted.length > 0 ? mergeStoryboard(storyboardDefault, accepted) : storyboardDefault;

  const rawRecipes = parsed.imageRecipes ?? parsed.recipes;
  const recipes = (Array.isArray(rawRecipes) ? rawRecipes : [])
    .map(readRecipe)
    .filter((recipe): recipe is ImageRecipe => recipe !== undefined)
    .map(repairRecipe);

  let source: PlanSource;
  if (recipes.length > 0) source = 'provider_storyboard';
  else if (entries.length > 0) {
    const coveredAll = storyboardDefault.every((slot) =>
      accepted.some((entry) => entry.outputType === slot.outputType && entry.index === slot.index),
    );
    source = coveredAll
      ? 'provider_storyboard'
      : accepted.length > 0
        ? 'provider_storyboard_corrected'
        : 'provider_invalid_fallback_storyboard';
  } else source = 'provider_json_fallback_storyboard';

  return {
    readablePlan: cleanReadablePlan(readable),
    contentModules,
    storyboard,
    recipes: mergeRecipes(recipesDefault, recipes),
    source,
  };
}
