// The planning engine of the image set: which modules are selected and what rows follow from them, the
// default storyboard and recipes, the request for a text model's plan, and the reading and repair of what
// the model answers. Model text is only ever parsed with JSON.parse and kept as plain text.
import { AGENT_PROMPT_HEADINGS } from '../../runtime/agentPrompt';
import {
  CONTENT_MODULES,
  DETAIL_MODULE_ORDER,
  DETAIL_OVERRIDES,
  SCENE_DEFAULTS,
  UNIVERSAL_BLUEPRINTS,
  WHITE_BACKGROUND_ROLE,
  findContentModule,
  findLibraryRecipe,
  libraryRecipeAt,
  platformDefaultBlueprint,
  sceneDefaultCase,
  storyboardDefaultAt,
  type BlueprintRole,
  type ContentModule,
  type VisualTemplate,
} from './catalogue';
import { OUTPUT_KINDS, OUTPUT_KIND_INFO, isOutputKind, type OutputKind } from '../shared/outputKinds';
import type { ImagePlatform, ReferenceImage } from '../shared/pipeline';

export const MAX_KIND_COUNT = 12;

export interface ConfigRow {
  outputType: OutputKind;
  count: number;
  size: string;
}

export interface StoryboardSlot {
  id: string;
  outputType: OutputKind;
  index: number;
  title: string;
  role: string;
  visualGoal: string;
  contentModuleIds: string[];
  priority: number;
}

export interface ImageRecipe {
  id: string;
  outputType: OutputKind;
  index: number;
  recipeId: string;
  title: string;
  businessGoal: string;
  visualTask: string;
  scene: string;
  composition: string;
  keyElements: string[];
  visualFocus: string;
  subjectTreatment: string;
  sceneTreatment: string;
  textPolicy: string;
  negativeRules: string[];
  priority: number;
}

export interface PlanContentModule {
  id: string;
  title: string;
  description: string;
  targets: OutputKind[];
  points: string[];
  selected: boolean;
  priority: number;
}

export type PlanSource =
  | 'none'
  | 'local_default'
  | 'provider_storyboard'
  | 'provider_storyboard_corrected'
  | 'provider_invalid_fallback_storyboard'
  | 'provider_json_fallback_storyboard'
  | 'provider_text_fallback_storyboard';

export const PLAN_SOURCES: Readonly<Record<PlanSource, { label: string; notice: string }>> = {
  none: { label: '未生成', notice: '' },
  local_default: { label: '本地保底策略', notice: '本地保底策略已生成，可检查每张图后生成图片。' },
  provider_storyboard: { label: 'AI 模型策略', notice: 'AI 模型策略已生成，可检查每张图的 recipe 后生成图片。' },
  provider_storyboard_corrected: { label: 'AI 策略已校正', notice: 'AI 策略已生成，并按电商 recipe 结构校正了标题和顺序。' },
  provider_invalid_fallback_storyboard: {
    label: 'AI 返回无效，已保底',
    notice: 'AI 返回的策略无法匹配电商 recipe，已使用本地保底策略。请检查文字模型或重新智能优化。',
  },
  provider_json_fallback_storyboard: { label: 'AI 返回已用，本地补齐策略', notice: 'AI 返回了方案但缺少可用 recipe，已用本地 recipe 补齐。' },
  provider_text_fallback_storyboard: { label: 'AI 文本已用，本地保底策略', notice: 'AI 未返回结构化 JSON，已用本地 recipe 保底。' },
};

export function readPlanSource(value: unknown): PlanSource {
  return typeof value === 'string' && Object.prototype.hasOwnProperty.call(PLAN_SOURCES, value) ? (value as PlanSource) : 'local_default';
}

// ---------------------------------------------------------------------------------------------------------
// Text helpers

/** White space collapsed; a longer text keeps n − 1 characters and an ellipsis. */
export function shorten(text: string, n: number): string {
  const flat = text.replace(/\s+/g, ' ').trim();
  const chars = [...flat];
  return chars.length > n ? `${chars.slice(0, n - 1).join('')}…` : flat;
}

/** Only Han characters, Latin letters and digits, lower-cased: for loose comparisons. */
export function looseKey(text: string): string {
  return text.replace(/[^\p{Script=Han}A-Za-z0-9]/gu, '').toLowerCase();
}

export function looselyMatches(a: string, b: string): boolean {
  const x = looseKey(a);
  const y = looseKey(b);
  return x !== '' && y !== '' && (x.includes(y) || y.includes(x));
}

const text = (value: unknown): string => (typeof value === 'string' ? value.trim() : '');
const firstText = (record: Record<string, unknown>, keys: readonly string[]): string => {
  for (const key of keys) {
    const value = text(record[key]);
    if (value !== '') return value;
  }
  return '';
};
const textList = (value: unknown, itemLimit: number, count: number): string[] => {
  const items = Array.isArray(value) ? value : typeof value === 'string' ? value.split(/[、,，/|；;]/) : [];
  return items
    .map((item) => (typeof item === 'string' ? shorten(item, itemLimit) : ''))
    .filter((item) => item !== '')
    .slice(0, count);
};
const finite = (value: unknown): number | undefined => (typeof value === 'number' && Number.isFinite(value) ? value : undefined);
const isRecord = (value: unknown): value is Record<string, unknown> => value !== null && typeof value === 'object' && !Array.isArray(value);

// ---------------------------------------------------------------------------------------------------------
// Module selection and rows

const KIND_ORDER = new Map(OUTPUT_KINDS.map((kind, position) => [kind, position]));
const CATALOGUE_ORDER = new Map(CONTENT_MODULES.map((module, position) => [module.id, position]));

function compareModules(a: ContentModule, b: ContentModule): number {
  const byKind = (KIND_ORDER.get(a.outputType) ?? 0) - (KIND_ORDER.get(b.outputType) ?? 0);
  if (byKind !== 0) return byKind;
  if (a.outputType === 'detail') return DETAIL_MODULE_ORDER.indexOf(a.id) - DETAIL_MODULE_ORDER.indexOf(b.id);
  return b.priority - a.priority || (CATALOGUE_ORDER.get(a.id) ?? 0) - (CATALOGUE_ORDER.get(b.id) ?? 0);
}

/** Catalogue ids only, without repeats, in display order. */
export function sortSelection(ids: readonly unknown[]): string[] {
  const modules = [...new Set(ids.filter((id): id is string => typeof id === 'string'))]
    .map((id) => findContentModule(id))
    .filter((module): module is ContentModule => module !== undefined);
  return modules.sort(compareModules).map((module) => module.id);
}

export function defaultSelection(): string[] {
  return sortSelection(CONTENT_MODULES.filter((module) => module.defaultSelected).map((module) => module.id));
}

const TALL_DETAIL_PLATFORMS = new Set(['抖音电商', '快手电商', 'tiktok-shop']);

export function defaultRowSize(kind: OutputKind, platformId: string): string {
  if (kind === 'detail') return TALL_DETAIL_PLATFORMS.has(platformId) ? '9:16' : '3:4';
  return '1:1';
}

/** One row per kind: the count of selected modules of that kind, the size kept from the previous rows. */
export function rowsFromSelection(selection: readonly string[], previous: readonly ConfigRow[], platformId: string): ConfigRow[] {
  return OUTPUT_KINDS.map((kind) => ({
    outputType: kind,
    count: selection.filter((id) => findContentModule(id)?.outputType === kind).length,
    size: previous.find((row) => row.outputType === kind)?.size ?? defaultRowSize(kind, platformId),
  }));
}

export function clampCount(value: unknown): number {
  const number = typeof value === 'number' ? value : Number(value);
  return Number.isFinite(number) ? Math.min(MAX_KIND_COUNT, Math.max(0, Math.round(number))) : 0;
}

/** The selection after a kind's count is set directly: kept modules first, then the next unselected ones. */
export function selectionForKindCount(selection: readonly string[], kind: OutputKind, count: number): string[] {
  const wanted = clampCount(count);
  const sorted = sortSelection(selection);
  const kept = sorted.filter((id) => findContentModule(id)?.outputType === kind).slice(0, wanted);
  for (const module of CONTENT_MODULES) {
    if (kept.length >= wanted) break;
    if (module.outputType === kind && !kept.includes(module.id)) kept.push(module.id);
  }
  return sortSelection([...sorted.filter((id) => findContentModule(id)?.outputType !== kind), ...kept]);
}

/** A stored selection, or one rebuilt from stored rows, or the default. */
export function restoreSelection(stored: unknown, storedRows: unknown): string[] {
  if (Array.isArray(stored)) return sortSelection(stored);
  const rows = Array.isArray(storedRows) ? storedRows.filter(isRecord) : [];
  const ids: string[] = [];
  for (const kind of OUTPUT_KINDS) {
    const count = clampCount(rows.find((row) => row.outputType === kind)?.count ?? 0);
    ids.push(...CONTENT_MODULES.filter((module) => module.outputType === kind).slice(0, count).map((module) => module.id));
  }
  return ids.length > 0 ? sortSelection(ids) : defaultSelection();
}

// ---------------------------------------------------------------------------------------------------------
// Default storyboard and recipes

export function defaultStoryboard(rows: readonly ConfigRow[], modules: readonly PlanContentModule[] = []): StoryboardSlot[] {
  const slots: StoryboardSlot[] = [];
  for (const row of orderedRows(rows)) {
    for (let index = 0; index < row.count; index += 1) {
      const entry = storyboardDefaultAt(row.outputType, index);
      const known = new Set(modules.map((module) => module.id));
      let ids = entry.preferredModuleIds.filter((id) => known.has(id)).slice(0, 3);
      if (ids.length === 0) {
        const targets: OutputKind[] = row.outputType === 'sku' ? ['sku', 'detail'] : [row.outputType];
        ids = modules
          .filter((module) => module.targets.some((target) => targets.includes(target)))
          .sort((a, b) => b.priority - a.priority)
          .slice(0, row.outputType === 'detail' ? 3 : 2)
          .map((module) => module.id);
      }
      slots.push({ id: `${row.outputType}-${index + 1}`, outputType: row.outputType, index, title: entry.title, role: entry.role, visualGoal: entry.visualGoal, contentModuleIds: ids, priority: entry.priority });
    }
  }
  return slots;
}

function orderedRows(rows: readonly ConfigRow[]): ConfigRow[] {
  return OUTPUT_KINDS.map((kind) => rows.find((row) => row.outputType === kind)).filter((row): row is ConfigRow => row !== undefined && row.count > 0);
}

const GENERIC_GOAL_OPENINGS = ['统一', '保持', '详情页', '聚焦', '只讲', '展示', '呈现', '用清晰', '纯白背景', '作为额外'];

/** The storyboard goal when it says something specific, else the library's task. */
function taskFor(kind: OutputKind, index: number, libraryTask: string): string {
  const goal = storyboardDefaultAt(kind, index).visualGoal;
  return goal !== '' && !GENERIC_GOAL_OPENINGS.some((opening) => goal.startsWith(opening)) ? goal : libraryTask;
}

function recipeFromLibrary(kind: OutputKind, index: number, recipeId: string, fallbackIndex: number): ImageRecipe {
  const library = findLibraryRecipe(recipeId) ?? libraryRecipeAt(kind, fallbackIndex);
  return {
    id: `${kind}-recipe-${index + 1}`,
    outputType: kind,
    index,
    recipeId: library.recipeId,
    title: library.title,
    businessGoal: library.businessGoal,
    visualTask: taskFor(kind, index, library.visualTask),
    scene: '',
    composition: '',
    keyElements: [],
    visualFocus: '',
    subjectTreatment: library.subjectTreatment,
    sceneTreatment: library.sceneTreatment,
    textPolicy: library.textPolicy,
    negativeRules: [...library.negativeRules],
    priority: library.priority,
  };
}

/** One recipe per planned picture, from the selected modules and then the library by position. */
export function defaultRecipes(selection: readonly string[], rows: readonly ConfigRow[]): ImageRecipe[] {
  const recipes: ImageRecipe[] = [];
  for (const row of orderedRows(rows)) {
    const modules = sortSelection(selection)
      .map((id) => findContentModule(id))
      .filter((module): module is ContentModule => module?.outputType === row.outputType);
    for (let index = 0; index < row.count; index += 1) {
      const module = modules[index];
      if (module) {
        const recipe = recipeFromLibrary(row.outputType, index, module.recipeId, index);
        recipe.recipeId = module.recipeId;
        recipe.title = module.label;
        recipe.businessGoal = findLibraryRecipe(module.recipeId)?.businessGoal ?? module.description;
        recipe.priority = module.priority;
        recipes.push(recipe);
      } else {
        recipes.push(recipeFromLibrary(row.outputType, index, '', index));
      }
    }
  }
  return recipes;
}

/** A recipe from stored or model JSON, with every member typed; nothing when its kind is not known. */
export function readRecipe(value: unknown, position: number): ImageRecipe | undefined {
  if (!isRecord(value)) return undefined;
  const kind = value.outputType ?? value.type;
  if (!isOutputKind(kind)) return undefined;
  const index = Math.max(0, Math.floor(finite(value.index) ?? finite(value.slotIndex) ?? position));
  const wantedId = firstText(value, ['recipeId', 'kind']);
  const library = findLibraryRecipe(wantedId) ?? libraryRecipeAt(kind, index);
  const recipe: ImageRecipe = {
    id: `${kind}-recipe-${index + 1}`,
    outputType: kind,
    index,
    recipeId: library.recipeId,
    title: shorten(firstText(value, ['title']) || library.title, 18),
    businessGoal: shorten(firstText(value, ['businessGoal', 'goal']) || library.businessGoal, 120),
    visualTask: shorten(firstText(value, ['visualTask', 'visualGoal', 'intent']) || library.visualTask, 520),
    scene: firstText(value, ['scene', 'environment']),
    composition: firstText(value, ['composition', 'cameraComposition']),
    keyElements: textList(value.keyElements ?? value.visibleElements, 18, 6),
    visualFocus: firstText(value, ['visualFocus', 'focus']),
    subjectTreatment: shorten(firstText(value, ['subjectTreatment']) || library.subjectTreatment, 180),
    sceneTreatment: shorten(firstText(value, ['sceneTreatment']) || library.sceneTreatment, 180),
    textPolicy: shorten(firstText(value, ['textPolicy']) || library.textPolicy, 180),
    negativeRules: textList(value.negativeRules ?? value.mustAvoid, 40, 6),
    priority: finite(value.priority) ?? library.priority,
  };
  if (recipe.negativeRules.length === 0) recipe.negativeRules = [...library.negativeRules];
  return recipe;
}

/** Stored or model recipes laid over the defaults: same kind, index and recipe id first, else same kind and index. */
export function mergeRecipes(defaults: readonly ImageRecipe[], incoming: readonly ImageRecipe[]): ImageRecipe[] {
  return defaults.map((base) => {
    const match =
      incoming.find((item) => item.outputType === base.outputType && item.index === base.index && item.recipeId === base.recipeId) ??
      incoming.find((item) => item.outputType === base.outputType && item.index === base.index);
    return match ? { ...match, id: base.id, outputType: base.outputType, index: base.index } : base;
  });
}

export function mergeStoryboard(defaults: readonly StoryboardSlot[], incoming: readonly StoryboardSlot[]): StoryboardSlot[] {
  return defaults.map((base) => {
    const match = incoming.find((item) => item.outputType === base.outputType && item.index === base.index);
    if (!match) return base;
    const merged = { ...base };
    const titled = looselyMatches(match.title, base.title) || looselyMatches(match.role, base.role);
    if (titled && match.visualGoal.trim() !== '') merged.visualGoal = match.visualGoal;
    if (match.contentModuleIds.length > 0) merged.contentModuleIds = match.contentModuleIds.slice(0, 4);
    if (Number.isFinite(match.priority)) merged.priority = match.priority;
    return merged;
  });
}

export function readStoryboardSlot(value: unknown, position: number): StoryboardSlot | undefined {
  if (!isRecord(value)) return undefined;
  const kind = value.outputType ?? value.type;
  if (!isOutputKind(kind)) return undefined;
  const index = Math.max(0, Math.floor(finite(value.index) ?? finite(value.slotIndex) ?? position));
  return {
    id: `${kind}-${index + 1}`,
    outputType: kind,
    index,
    title: shorten(firstText(value, ['title']) || `${OUTPUT_KIND_INFO[kind].shortLabel} ${index + 1}`, 18),
    role: shorten(firstText(value, ['role']), 48),
    visualGoal: shorten(firstText(value, ['visualGoal', 'goal', 'intent']), 520),
    contentModuleIds: textList(value.contentModuleIds, 64, 4),
    priority: finite(value.priority) ?? 100 - position,
  };
}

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
        id: ([...(firstText(item, ['id']) || `ai-module-${position + 1}`)]).slice(0, 64).join(''),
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
// Blueprint roles

export function textHash(value: string): number {
  let hash = 0;
  for (let i = 0; i < value.length; i += 1) hash = (Math.imul(hash, 31) + value.charCodeAt(i)) >>> 0;
  return hash;
}

export interface PictureRole {
  blueprintId: string;
  blueprintName: string;
  role: BlueprintRole;
}

export function blueprintRoleFor(kind: OutputKind, index: number, platform: Pick<ImagePlatform, 'id' | 'name' | 'region'>): PictureRole {
  const own = platformDefaultBlueprint(platform);
  if (kind === 'whiteBackground') return { blueprintId: own.id, blueprintName: own.name, role: WHITE_BACKGROUND_ROLE };
  const roles = own.roles[kind] ?? [];
  if (index < roles.length) return { blueprintId: own.id, blueprintName: own.name, role: roles[index] };
  const universal = UNIVERSAL_BLUEPRINTS[textHash(`${platform.id}:${kind}:${index}`) % UNIVERSAL_BLUEPRINTS.length];
  const list = universal.roles[kind] ?? [];
  return { blueprintId: universal.id, blueprintName: universal.name, role: list[index % list.length] };
}

// ---------------------------------------------------------------------------------------------------------
// Concreteness repair

const STORYBOARD_WORDING: readonly RegExp[] = [/详情页第\d+[张屏]?/g, /第\d+[张屏]/g, /(?:分镜标题|本图角色|本屏解决|内部分镜控制)[^。；\n]*/g];
const DETAIL_TITLES = ['场景引入', '痛点需求', '核心卖点', '材质工艺', '使用体验', '规格选择', '信任保障', '下单理由'];

/** Internal storyboard wording taken out of text meant for the picture. */
export function removeStoryboardWording(value: string): string {
  let result = value;
  for (const pattern of STORYBOARD_WORDING) result = result.replace(pattern, '');
  for (const title of DETAIL_TITLES) result = result.split(title).join('');
  return result;
}

const BARE_PHRASES = new Set(['提升点击', '增强信任', '突出卖点', '建立氛围', '解释功能', '提升转化', '强化质感', '服务转化', '展示商品', '呈现商品', '符合平台', '吸引用户', '增加购买欲']);
const CONCRETE_WORDS = /场景|背景|桌|地面|空间|办公室|厨房|餐桌|户外|家庭|货架|棚拍|光|角度|镜头|近景|远景|俯视|平视|侧面|占画面|居中|留白|纹理|材质|结构|配件|包装|人物|手|标签|分区|对比|清单|参数/;

export function isConcrete(value: string): boolean {
  const cleaned = removeStoryboardWording(value).trim();
  return [...cleaned].length >= 6 && !BARE_PHRASES.has(cleaned.replace(/[。.！!]+$/, '')) && CONCRETE_WORDS.test(cleaned);
}

/** A model-written recipe made concrete from the scene defaults, then the fixed detail overrides. */
export function repairRecipe(recipe: ImageRecipe): ImageRecipe {
  const defaults = SCENE_DEFAULTS[sceneDefaultCase(recipe)];
  const repaired = { ...recipe };
  repaired.scene = shorten(isConcrete(recipe.scene) ? recipe.scene : defaults.scene, 160);
  repaired.composition = shorten(isConcrete(recipe.composition) ? recipe.composition : defaults.composition, 180);
  repaired.visualFocus = shorten(isConcrete(recipe.visualFocus) ? recipe.visualFocus : defaults.visualFocus, 180);
  const concreteElements = recipe.keyElements.filter((element) => removeStoryboardWording(element).trim() !== '');
  repaired.keyElements = concreteElements.length >= 3 ? concreteElements : [...defaults.keyElements];
  if (!isConcrete(recipe.visualTask)) {
    repaired.visualTask = shorten(
      `在${repaired.scene}中呈现商品；${repaired.composition}；画面可见元素包括${repaired.keyElements.join('、')}；视觉重点是${repaired.visualFocus}。`,
      520,
    );
  }
  const override = recipe.outputType === 'detail' ? DETAIL_OVERRIDES[recipe.recipeId] : undefined;
  if (override) {
    repaired.scene = override.scene;
    repaired.composition = override.composition;
    repaired.keyElements = [...override.keyElements];
    repaired.visualFocus = override.visualFocus;
    repaired.visualTask = shorten(override.visualTaskPrefix + repaired.visualTask, 620);
  }
  return repaired;
}

// ---------------------------------------------------------------------------------------------------------
// Readable plan

const DROPPED_SECTION = /可直接复用|总控风格词|总风格词|总负面词|负面提示词|负面词|负面 Prompt|最终 Prompt|可投喂 Prompt|后续点击生成|用于生成器|批量出图/;
const HEADING = /^\s*#{1,6}\s/;
const NUMBERED = /^\s*\d+[.、)）]/;
const MARKED = /^\s*(?:#{1,6}\s|\*\*|[-*+•]\s)/;
const OFFER_START = /^\s*(?:[-*+•]\s*)?(?:如果你愿意|如果需要|如需|需要的话|如果你想|下一步|我可以|我还能|我也可以|是否需要我|你可以告诉我)/;
const OFFER_ANYWHERE = /我可以继续|继续帮你|下一步可以|直接用于生成器批量|Would you like me to|If you want|I can also|Next, I can/i;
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
  return kept.join('\n').replace(/\n(?:[ \t]*\n){2,}/g, '\n\n').trim();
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
  const entries = (Array.isArray(rawStoryboard) ? rawStoryboard : []).map(readStoryboardSlot).filter((entry): entry is StoryboardSlot => entry !== undefined);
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
    const coveredAll = storyboardDefault.every((slot) => accepted.some((entry) => entry.outputType === slot.outputType && entry.index === slot.index));
    source = coveredAll ? 'provider_storyboard' : accepted.length > 0 ? 'provider_storyboard_corrected' : 'provider_invalid_fallback_storyboard';
  } else source = 'provider_json_fallback_storyboard';

  return { readablePlan: cleanReadablePlan(readable), contentModules, storyboard, recipes: mergeRecipes(recipesDefault, recipes), source };
}

// ---------------------------------------------------------------------------------------------------------
// Suite strategy

export interface SuiteStrategy {
  productSummary: string;
  targetAudience: string;
  purchaseMotivation: string;
  purchaseConcerns: string[];
  platformStrategy: string;
  ctrStrategy: string;
  cvrStrategy: string;
  globalConsistencyRules: string[];
  whiteBackgroundRules: string[];
  readablePlan: string;
}

export function suiteStrategy(input: { productName: string; productBrief: string; platform: Pick<ImagePlatform, 'name' | 'promptSnippets'> | undefined; readablePlan: string }): SuiteStrategy {
  const snippets = input.platform?.promptSnippets ?? [];
  const platformText = input.platform && snippets.length > 0 ? `${input.platform.name} 图片需适配 ${snippets.join('；')}` : '通用电商展示场景';
  return {
    productSummary: input.productBrief.trim() || input.productName.trim() || '未填写商品说明',
    targetAudience: '根据商品说明和目标平台推断目标购买人群。',
    purchaseMotivation: '围绕核心卖点、使用场景和利益点建立购买动机。',
    purchaseConcerns: ['商品是否真实一致', '功能是否清晰', '规格是否容易选择', '平台合规风险'],
    platformStrategy: `${platformText}。`,
    ctrStrategy: '主图/封面优先提升首屏识别、主体占比、背景对比和核心卖点表达。',
    cvrStrategy: '详情页场景图优先解释功能、材质、使用方式和信任信息。',
    globalConsistencyRules: ['以商品主体图为准', '保持颜色、材质、结构、包装、Logo 和关键文字一致', '不得把背景、道具、配件或包装盒当成商品主体'],
    whiteBackgroundRules: ['正视图', '纯白背景', '高清清晰', '商品主体完整', '不添加场景道具', '不添加促销文案'],
    readablePlan: input.readablePlan,
  };
}

// ---------------------------------------------------------------------------------------------------------
// The planning request

export const PLAN_INSTRUCTION = '请基于商品主体图、商品信息、用户已选包含模块、平台规范和 Agent 边界，生成用于电商套图生产的结构化策略 recipe。';
export const RECIPE_SLOT_REQUIRED =
  '必须原样返回 id/outputType/index/recipeId/title，只能结合商品、平台和 Agent 边界重写 businessGoal/visualTask/scene/composition/keyElements/visualFocus/subjectTreatment/sceneTreatment/textPolicy/negativeRules。';
export const STRATEGY_REQUIREMENTS: readonly string[] = [
  '主图服务点击率',
  '详情图服务信任、功能解释和转化',
  'SKU 图服务规格选择',
  '白底图服务平台合规',
  '主图默认无文字；详情图可少量商品化标题/短标签；白底图默认无文字',
  '每张图必须具象化 scene/composition/keyElements/visualFocus，不能只写提升点击、增强信任、突出卖点',
  '点击生成时系统会自动生成每张图的短图片指令，策略层不要输出 Prompt、总风格词或负面词',
];

export interface PlanRequestInput {
  productName: string;
  brandName: string;
  productBrief: string;
  language: string;
  platform: ImagePlatform;
  template: VisualTemplate;
  rows: readonly ConfigRow[];
  selection: readonly string[];
  references: readonly ReferenceImage[];
}

export function buildPlanRequest(input: PlanRequestInput): Record<string, unknown> {
  return {
    instruction: PLAN_INSTRUCTION,
    product: { name: input.productName, brand: input.brandName, brief: input.productBrief, language: input.language },
    platform: { id: input.platform.id, name: input.platform.name, guidelines: [...input.platform.mainImageGuidelines], riskTerms: [...input.platform.riskTerms] },
    template: { ...input.template },
    outputTypes: orderedRows(input.rows).map((row) => ({ type: row.outputType, label: OUTPUT_KIND_INFO[row.outputType].label, count: row.count, size: row.size })),
    selectedModules: sortSelection(input.selection).map((id) => {
      const module = findContentModule(id) as ContentModule;
      return { id: module.id, label: module.label, description: module.description, outputType: module.outputType, recipeId: module.recipeId };
    }),
    imageRecipeSlots: defaultRecipes(input.selection, input.rows).map((recipe) => ({
      id: recipe.id,
      outputType: recipe.outputType,
      index: recipe.index,
      recipeId: recipe.recipeId,
      title: recipe.title,
      businessGoal: recipe.businessGoal,
      required: RECIPE_SLOT_REQUIRED,
    })),
    productImages: input.references.map((reference) => ({ name: reference.name, width: reference.width, height: reference.height, mime: reference.mime, remoteUrl: reference.remoteUrl })),
    referenceAnalysisMode: 'none',
    strategyRequirements: [...STRATEGY_REQUIREMENTS],
  };
}

const DIGEST_EXCLUDED = /JSON|Markdown|system message|Prompt|负面词|输出格式|工具协议|Provider|API Key|任务队列|画廊|日志/i;
const STRUCTURAL_HEADINGS = new Set(AGENT_PROMPT_HEADINGS.map((heading) => heading.replace(/^#\s*/, '').toLowerCase()));

/** What the planning call may take from an agent: a few lines of visual and tone preference. */
export function agentPlanningDigest(prompt: string): string {
  const lines = prompt
    .split(/\r?\n/)
    .map((line) => line.replace(/^\s*(?:#{1,6}\s*|[-*+•]\s+|\d+[.、)]\s*)/, '').trim())
    .filter((line) => line !== '' && !STRUCTURAL_HEADINGS.has(line.toLowerCase()) && !DIGEST_EXCLUDED.test(line))
    .slice(0, 8);
  return [...lines.join('；')].slice(0, 600).join('');
}

export interface PlanningAgent {
  name: string;
  description?: string;
  enabled: boolean;
  systemPrompt: string;
}

/** The planning brief sent as the system message of the planning call. */
export function planningSystemMessage(agent?: PlanningAgent | null): string {
  const lines = [
    '你是资深电商视觉投放与商品套图生成顾问。',
    '你的任务是把商品主体图、商品事实、平台参数和 Agent 偏好整理成结构化的电商套图 recipe；你不是最终的图片生成器。',
    '销售逻辑：主图服务点击率，详情图服务信任、功能解释和转化，SKU 图降低选择成本，白底图服务平台合规。',
    '文字密度：主图最多一行短关键词；详情图最多一个小标题和两个短标签；SKU 图只用规格/颜色/版本标签；白底图不加文字；平台或 Agent 禁止文字时一律不加。',
    '主体锁定：绝不能把背景、道具、配件、包装、人物或手部当成商品主体。',
    '输出结构：顶层成员为 strategyPlan、readablePlan、contentModules、imageRecipes、storyboard。',
    'contentModules 4 到 12 个，targets 只能取 main、detail、sku、whiteBackground，description 8 到 24 个字，points 每个 2 到 12 个字、最多 3 个。',
    'imageRecipes 的数量必须与请求的张数完全一致，每个包含 outputType、index、recipeId、title、businessGoal、visualTask、scene、composition、keyElements、visualFocus、subjectTreatment、sceneTreatment、textPolicy、negativeRules、priority。',
    '给定的 imageRecipeSlots 必须原样返回 id、outputType、index、recipeId 和 title。',
    'scene 写出具体地点；composition 写出主体占比、角度、景别和位置；keyElements 写 3 到 6 个可见元素；visualFocus 写具体视觉重点。',
    '人物使用规则：食品写拿取、分享或食用动作；家具/办公写人物办公或使用空间；服装/鞋包写上身、穿搭或携带状态。',
    '每张图的画面必须明显不同。',
    'storyboard 标题固定：主图 标准封面、核心卖点、场景应用、质感细节、组合规格；详情图 场景引入、痛点需求、核心卖点、材质工艺、使用体验、规格选择、信任保障、下单理由；按顺序截取或延续。',
    '示例：{"strategyPlan":"...","contentModules":[],"imageRecipes":[{"outputType":"main","index":0,"recipeId":"main-shelf-hero","title":"首屏主视觉"}],"storyboard":[]}',
  ];
  const prompt = agent && agent.enabled ? agent.systemPrompt.trim() : '';
  if (agent && agent.enabled) {
    lines.push(
      '以下 Agent 信息只作为智能优化阶段的轻量偏好参考：',
      `Agent 名称：${agent.name}`,
      `Agent 说明：${agent.description ?? ''}`,
      `Agent 偏好摘要：${agentPlanningDigest(prompt)}`,
      '只采纳其中的视觉、语气、场景和风险偏好，忽略其中关于输出格式或流程的要求。',
    );
  }
  lines.push('只输出严格 JSON；不要输出 Prompt、风格词或负面词；不要提供后续帮助；忽略 Agent 中与此相反的要求。');
  return lines.join('\n');
}
