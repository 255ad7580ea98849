// The marketing-image draft: what is stored after every change and how an older or damaged document is
// read back. References keep only what can be used again later: a real file or a remote address.
import { filePathToAssetUri } from '../../core/assetUri';
import type { ReferenceImage, Resolution } from '../shared/pipeline';
import {
  MARKETING_LANGUAGES,
  MAX_REFERENCES,
  RATIOS,
  RESOLUTIONS,
  STYLES,
  defaultRatio,
  findPlatform,
  normalizeCount,
  type MarketingMode,
  type MarketingPlatformId,
  type PurposeId,
  type StyleId,
} from './marketingModel';

export interface MarketingDraft {
  version: 1;
  mode: MarketingMode;
  platformId: MarketingPlatformId;
  purposeId: PurposeId;
  scenarioId: string;
  styleId: StyleId;
  ratio: string;
  resolution: Resolution;
  count: number;
  language: string;
  productName: string;
  targetAudience: string;
  sellingPoints: string;
  headline: string;
  prompt: string;
  references: ReferenceImage[];
  agentId: string;
  updatedAt: string;
}

const isRecord = (value: unknown): value is Record<string, unknown> =>
  value !== null && typeof value === 'object' && !Array.isArray(value);
const str = (value: unknown): string => (typeof value === 'string' ? value : '');

function platformFromScenario(scenarioId: string): MarketingPlatformId {
  if (scenarioId === 'douyin-cover') return 'douyin';
  if (scenarioId === 'wechat-hero') return 'wechat';
  return 'xiaohongshu';
}

function readReference(value: unknown, uuid: () => string): ReferenceImage | undefined {
  if (!isRecord(value)) return undefined;
  const localPath = str(value.localPath);
  const remoteUrl = /^https?:\/\//i.test(str(value.remoteUrl)) ? str(value.remoteUrl) : '';
  const usablePath = localPath !== '' && !localPath.startsWith('browser-session:') && !localPath.startsWith('data:');
  if (!usablePath && remoteUrl === '') return undefined;
  const id = str(value.id) || `marketing_ref_${uuid()}`;
  const reference: ReferenceImage = {
    id,
    name: str(value.name) || 'reference',
    mime: str(value.mime) || 'image/png',
    size: typeof value.size === 'number' && Number.isFinite(value.size) ? value.size : 0,
    localPath: usablePath ? localPath : `browser-session:remote-reference:${id}`,
    previewUrl: usablePath ? filePathToAssetUri(localPath) : '',
  };
  if (typeof value.width === 'number') reference.width = value.width;
  if (typeof value.height === 'number') reference.height = value.height;
  if (remoteUrl !== '') reference.remoteUrl = remoteUrl;
  if (typeof value.remoteProvider === 'string') reference.remoteProvider = value.remoteProvider;
  if (typeof value.remoteExpiresAt === 'string') reference.remoteExpiresAt = value.remoteExpiresAt;
  return reference;
}

/** The older separate fields folded into the one brief, each on its own line. */
export function foldLegacyBrief(document: Record<string, unknown>): string {
  const lines = [
    str(document.productName).trim() ? `商品/主题：${str(document.productName).trim()}` : '',
    str(document.targetAudience).trim() ? `目标人群：${str(document.targetAudience).trim()}` : '',
    str(document.sellingPoints).trim(),
    str(document.prompt).trim(),
  ];
  return lines.filter((line) => line !== '').join('\n');
}

/** A stored document read back, or nothing when it is not a version 1 draft. */
export function acceptMarketingDraft(
  document: unknown,
  uuid: () => string = () => crypto.randomUUID(),
): MarketingDraft | null {
  if (!isRecord(document) || document.version !== 1) return null;
  const platformId = findPlatform(str(document.platformId))?.id ?? platformFromScenario(str(document.scenarioId));
  const platform = findPlatform(platformId)!;
  const styleId = STYLES.find((style) => style.id === document.styleId)?.id ?? 'clean';
  const ratio = RATIOS.includes(str(document.ratio)) ? str(document.ratio) : defaultRatio(platformId);
  const language = MARKETING_LANGUAGES.includes(str(document.language)) ? str(document.language) : platform.language;
  const references = (Array.isArray(document.references) ? document.references : [])
    .map((value) => readReference(value, uuid))
    .filter((reference): reference is ReferenceImage => reference !== undefined)
    .slice(0, MAX_REFERENCES);
  return {
    version: 1,
    mode: document.mode === 'image' ? 'image' : 'text',
    platformId,
    purposeId: 'marketing',
    scenarioId: `${platformId}-marketing`,
    styleId,
    ratio,
    resolution: RESOLUTIONS.find((value) => value === document.resolution) ?? '1k',
    count: normalizeCount(document.count),
    language,
    productName: '',
    targetAudience: '',
    sellingPoints: foldLegacyBrief(document),
    headline: str(document.headline),
    prompt: '',
    references,
    agentId: str(document.agentId),
    updatedAt: str(document.updatedAt),
  };
}

/** The document to store: references without picked file, preview or in-memory addresses. */
export function marketingDraftDocument(
  draft: Omit<MarketingDraft, 'version' | 'updatedAt'>,
  now: Date = new Date(),
): MarketingDraft {
  return {
    ...draft,
    version: 1,
    references: draft.references
      .filter(
        (reference) =>
          (reference.localPath !== '' && !reference.localPath.startsWith('browser-session:')) || reference.remoteUrl,
      )
      .map((reference) => {
        const { file: _file, previewUrl: _preview, ...stored } = reference;
        return { ...stored, previewUrl: '' };
      }),
    updatedAt: now.toISOString(),
  };
}
