// The image-set tool's draft: what survives a restart (version 1), read leniently so an older or damaged
// document still opens with defaults, and written without picked files or in-memory previews.
import { filePathToAssetUri } from '../../core/assetUri';
import { findVisualTemplate, type VisualTemplateId } from './catalogue';
import { isOutputKind } from '../shared/outputKinds';
import type { ReferenceImage, Resolution } from '../shared/pipeline';
import {
  clampCount,
  defaultRecipes,
  defaultStoryboard,
  mergeRecipes,
  mergeStoryboard,
  readPlanSource,
  readRecipe,
  readStoryboardSlot,
  restoreSelection,
  rowsFromSelection,
  type ConfigRow,
  type ImageRecipe,
  type PlanContentModule,
  type PlanSource,
  type StoryboardSlot,
} from './planning';
import { readContentModules } from './planAnswer';
import type { SuiteStrategy } from './planRequest';

export const LANGUAGES: readonly string[] = [
  '简体中文 / Chinese Simplified / 中国大陆',
  '英语 / English / 全球',
  '日语 / 日本語 / 日本',
  '韩语 / 한국어 / 韩国',
  '德语 / Deutsch / 欧盟',
  '法语 / Français / 欧盟',
  '西班牙语 / Español / 全球',
  '葡萄牙语 / Português / 巴西',
  '俄语 / Русский / 俄罗斯',
  '印尼语 / Bahasa Indonesia / 印度尼西亚',
  '泰语 / ไทย / 泰国',
  '越南语 / Tiếng Việt / 越南',
  '马来语 / Bahasa Melayu / 马来西亚',
  '土耳其语 / Türkçe / 土耳其',
  '阿拉伯语 / العربية / 中东',
  '印地语 / हिन्दी / 印度',
  '意大利语 / Italiano / 意大利',
  '荷兰语 / Nederlands / 荷兰',
  '波兰语 / Polski / 波兰',
];

const LEGACY_LANGUAGES = [
  '简体中文 / 中国大陆',
  'English / Global',
  '日本語 / 日本',
  '한국어 / 한국',
  'Deutsch / EU',
  'Français / EU',
  'Español / Global',
];

export function readLanguage(value: unknown): string {
  if (typeof value !== 'string') return LANGUAGES[0];
  if (LANGUAGES.includes(value)) return value;
  const legacy = LEGACY_LANGUAGES.indexOf(value);
  return legacy >= 0 ? LANGUAGES[legacy] : LANGUAGES[0];
}

export const RESOLUTIONS: readonly Resolution[] = ['1k', '2k', '4k'];

export interface ImageSetDraft {
  version: 1;
  platformId: string;
  providerId: string;
  agentId: string;
  template: VisualTemplateId;
  language: string;
  resolution: Resolution;
  productName: string;
  brandName: string;
  productBrief: string;
  productImages: ReferenceImage[];
  rows: ConfigRow[];
  selectedModuleIds: string[];
  generationPlanText: string;
  suiteStrategy: SuiteStrategy | null;
  contentModules: PlanContentModule[];
  storyboard: StoryboardSlot[];
  imageRecipes: ImageRecipe[];
  planSource: PlanSource;
  planOpen: false;
  updatedAt: string;
}

const isRecord = (value: unknown): value is Record<string, unknown> =>
  value !== null && typeof value === 'object' && !Array.isArray(value);
const str = (value: unknown): string => (typeof value === 'string' ? value : '');
const list = (value: unknown): unknown[] => (Array.isArray(value) ? value : []);

export const BRAND_LINE_PREFIX = '自有品牌/包装文字：';

/** The brief with the stored brand added as its own line, unless the brief already names it. */
export function briefWithBrand(brief: string, brand: string): string {
  const name = brand.trim();
  if (name === '' || brief.includes(name)) return brief;
  return brief.trim() === '' ? `${BRAND_LINE_PREFIX}${name}` : `${brief}\n${BRAND_LINE_PREFIX}${name}`;
}

function readPhoto(value: unknown): ReferenceImage | undefined {
  if (!isRecord(value) || typeof value.id !== 'string' || typeof value.localPath !== 'string') return undefined;
  const photo: ReferenceImage = {
    id: value.id,
    name: str(value.name) || 'image',
    mime: str(value.mime) || 'image/png',
    size: typeof value.size === 'number' && Number.isFinite(value.size) ? value.size : 0,
    localPath: value.localPath,
    previewUrl: filePathToAssetUri(value.localPath),
  };
  if (typeof value.width === 'number') photo.width = value.width;
  if (typeof value.height === 'number') photo.height = value.height;
  if (typeof value.remoteUrl === 'string' && /^https?:\/\//i.test(value.remoteUrl)) photo.remoteUrl = value.remoteUrl;
  if (typeof value.remoteProvider === 'string') photo.remoteProvider = value.remoteProvider;
  if (typeof value.remoteExpiresAt === 'string') photo.remoteExpiresAt = value.remoteExpiresAt;
  return photo;
}

/** A restored photo that only lived in a browser session and was never uploaded: it must be picked again. */
export function isUnusablePhoto(photo: ReferenceImage): boolean {
  return photo.localPath.startsWith('browser-session:') && !photo.file && !photo.remoteUrl;
}

/** The draft of a stored document, or nothing when it is not a version 1 draft. */
export function acceptImageSetDraft(document: unknown): ImageSetDraft | null {
  if (!isRecord(document) || document.version !== 1) return null;
  const platformId = str(document.platformId);
  const selection = restoreSelection(document.selectedModuleIds, document.rows);
  const storedRows = list(document.rows)
    .filter(isRecord)
    .filter((row) => isOutputKind(row.outputType) && typeof row.size === 'string' && row.size !== '')
    .map((row) => ({
      outputType: row.outputType as ConfigRow['outputType'],
      count: clampCount(row.count),
      size: row.size as string,
    }));
  const rows = rowsFromSelection(selection, storedRows, platformId);
  const contentModules = readContentModules(document.contentModules);
  const storyboard = mergeStoryboard(
    defaultStoryboard(rows, contentModules),
    list(document.storyboard)
      .map(readStoryboardSlot)
      .filter((slot): slot is StoryboardSlot => slot !== undefined),
  );
  const recipes = mergeRecipes(
    defaultRecipes(selection, rows),
    list(document.imageRecipes)
      .map(readRecipe)
      .filter((recipe): recipe is ImageRecipe => recipe !== undefined),
  );
  const brandName = str(document.brandName);
  return {
    version: 1,
    platformId,
    providerId: str(document.providerId),
    agentId: str(document.agentId),
    template: findVisualTemplate(document.template).id,
    language: readLanguage(document.language),
    resolution: RESOLUTIONS.find((value) => value === document.resolution) ?? '1k',
    productName: str(document.productName),
    brandName,
    productBrief: briefWithBrand(str(document.productBrief), brandName),
    productImages: list(document.productImages)
      .map(readPhoto)
      .filter((photo): photo is ReferenceImage => photo !== undefined),
    rows,
    selectedModuleIds: selection,
    generationPlanText: str(document.generationPlanText),
    suiteStrategy: isRecord(document.suiteStrategy) ? (document.suiteStrategy as unknown as SuiteStrategy) : null,
    contentModules,
    storyboard,
    imageRecipes: recipes,
    planSource: readPlanSource(document.planSource),
    planOpen: false,
    updatedAt: str(document.updatedAt),
  };
}

/** The document to store: photos without their picked file or preview, the plan dialog closed. */
export function draftDocument(
  draft: Omit<ImageSetDraft, 'version' | 'planOpen' | 'updatedAt'>,
  now: Date = new Date(),
): ImageSetDraft {
  return {
    ...draft,
    version: 1,
    productImages: draft.productImages.map((photo) => {
      const { file: _file, previewUrl: _preview, ...stored } = photo;
      return { ...stored, previewUrl: '' };
    }),
    planOpen: false,
    updatedAt: now.toISOString(),
  };
}
