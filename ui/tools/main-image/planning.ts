// The planning core of the image set: the plan's types, which modules are selected and what rows follow from
// them, and the default storyboard and recipes with the reading and merging of stored or answered ones.
// The model's answer is read in planAnswer.ts, the request built in planRequest.ts.
import {
  CONTENT_MODULES,
  DETAIL_MODULE_ORDER,
  findContentModule,
  findLibraryRecipe,
  libraryRecipeAt,
  storyboardDefaultAt,
  type ContentModule,
} from './catalogue';
import { OUTPUT_KINDS, OUTPUT_KIND_INFO, isOutputKind, type OutputKind } from '../shared/outputKinds';
import { finite, firstText, isRecord, looselyMatches, shorten, textList } from './planText';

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
  provider_storyboard_corrected: {
    label: 'AI 策略已校正',
    notice: 'AI 策略已生成，并按电商 recipe 结构校正了标题和顺序。',
  },
  provider_invalid_fallback_storyboard: {
    label: 'AI 返回无效，已保底',
    notice: 'AI 返回的策略无法匹配电商 recipe，已使用本地保底策略。请检查文字模型或重新智能优化。',
  },
  provider_json_fallback_storyboard: {
    label: 'AI 返回已用，本地补齐策略',
    notice: 'AI 返回了方案但缺少可用 recipe，已用本地 recipe 补齐。',
  },
  provider_text_fallback_storyboard: {
    label: 'AI 文本已用，本地保底策略',
    notice: 'AI 未返回结构化 JSON，已用本地 recipe 保底。',
  },
};

export function readPlanSource(value: unknown): PlanSource {
  return typeof value === 'string' && Object.prototype.hasOwnProperty.call(PLAN_SOURCES, value)
    ? (value as PlanSource)
    : 'local_default';
}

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
export function rowsFromSelection(
  selection: readonly string[],
  previous: readonly ConfigRow[],
  platformId: string,
): ConfigRow[] {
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
    ids.push(
      ...CONTENT_MODULES.filter((module) => module.outputType === kind)
        .slice(0, count)
        .map((module) => module.id),
    );
  }
  return ids.length > 0 ? sortSelection(ids) : defaultSelection();
}

// ---------------------------------------------------------------------------------------------------------
// Default storyboard and recipes

export function defaultStoryboard(
  rows: readonly ConfigRow[],
  modules: readonly PlanContentModule[] = [],
): StoryboardSlot[] {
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
      slots.push({
        id: `${row.outputType}-${index + 1}`,
        outputType: row.outputType,
        index,
        title: entry.title,
        role: entry.role,
        visualGoal: entry.visualGoal,
        contentModuleIds: ids,
        priority: entry.priority,
      });
    }
  }
  return slots;
}

export function orderedRows(rows: readonly ConfigRow[]): ConfigRow[] {
  return OUTPUT_KINDS.map((kind) => rows.find((row) => row.outputType === kind)).filter(
    (row): row is ConfigRow => row !== undefined && row.count > 0,
  );
}

const GENERIC_GOAL_OPENINGS = [
  '统一',
  '保持',
  '详情页',
  '聚焦',
  '只讲',
  '展示',
  '呈现',
  '用清晰',
  '纯白背景',
  '作为额外',
];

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
      incoming.find(
        (item) => item.outputType === base.outputType && item.index === base.index && item.recipeId === base.recipeId,
      ) ?? incoming.find((item) => item.outputType === base.outputType && item.index === base.index);
    return match ? { ...match, id: base.id, outputType: base.outputType, index: base.index } : base;
  });
}

export function mergeStoryboard(
  defaults: readonly StoryboardSlot[],
  incoming: readonly StoryboardSlot[],
): StoryboardSlot[] {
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
