// The calculator's unfinished inputs, kept per platform and provider through the tool-draft store.
import {
  browserDraftStorage,
  readToolDraft,
  toolDraftConfigs,
  type DraftStorage,
  type ToolDraftConfig,
} from '../shared/drafts';
import { overlayValues, normalizeSkuRows, type NewId, type SkuRow } from './skuRows';
import { isPlatformId, type PlatformId, type PlatformProfile, type RoiValues } from '../../core/platformProfiles';
import type { RoiMode } from './roiHistory';

export const ROI_DRAFT_CONFIG: ToolDraftConfig = toolDraftConfigs['roi-calculator'];
export const DEFAULT_PRODUCT_NAME = '夏季防晒衣';

export interface RoiDraft {
  version: 1;
  platformId: string;
  providerId: string;
  productName: string;
  skuMode: RoiMode;
  values: RoiValues;
  skuRows: SkuRow[];
  aiAnalysis: string;
  multiAiAnalysis: string;
  analysisRequestedAt?: string;
  multiAnalysisRequestedAt?: string;
  activeRoiHistoryId?: string;
  activeMultiRoiHistoryId?: string;
  updatedAt: string;
}

const isRecord = (value: unknown): value is Record<string, unknown> =>
  typeof value === 'object' && value !== null && !Array.isArray(value);
const optionalText = (value: unknown): string | undefined =>
  typeof value === 'string' && value !== '' ? value : undefined;

/**
 * Accepts a stored draft only for the current platform and provider (a draft made under another one
 * describes other fees); the values are laid over the platform's defaults and the rows made whole.
 */
export function acceptRoiDraft(
  document: unknown,
  platform: PlatformProfile,
  providerId: string,
  newId?: NewId,
): RoiDraft | undefined {
  if (!isRecord(document) || document.version !== 1) return undefined;
  if (document.platformId !== platform.id || document.providerId !== providerId) return undefined;
  const draft: RoiDraft = {
    version: 1,
    platformId: platform.id,
    providerId,
    productName: typeof document.productName === 'string' ? document.productName : DEFAULT_PRODUCT_NAME,
    skuMode: document.skuMode === 'multi' ? 'multi' : 'single',
    values: overlayValues(platform, document.values),
    skuRows: normalizeSkuRows(platform, document.skuRows, newId),
    aiAnalysis: typeof document.aiAnalysis === 'string' ? document.aiAnalysis : '',
    multiAiAnalysis: typeof document.multiAiAnalysis === 'string' ? document.multiAiAnalysis : '',
    updatedAt: typeof document.updatedAt === 'string' ? document.updatedAt : '',
  };
  const optional = {
    analysisRequestedAt: optionalText(document.analysisRequestedAt),
    multiAnalysisRequestedAt: optionalText(document.multiAnalysisRequestedAt),
    activeRoiHistoryId: optionalText(document.activeRoiHistoryId),
    activeMultiRoiHistoryId: optionalText(document.activeMultiRoiHistoryId),
  };
  for (const [key, value] of Object.entries(optional)) {
    if (value !== undefined) (draft as unknown as Record<string, unknown>)[key] = value;
  }
  return draft;
}

/**
 * The marketplace the stored draft was made on: the one the calculator was last used on, which the app opens
 * on so that the draft is there again after a restart. Only the current key is read (nothing is migrated here).
 */
export function lastRoiPlatformId(storage: DraftStorage | undefined = browserDraftStorage()): PlatformId | undefined {
  const read = readToolDraft(
    { ...ROI_DRAFT_CONFIG, legacyKeys: [] },
    (document) => (isRecord(document) && isPlatformId(document.platformId) ? document.platformId : undefined),
    storage,
  );
  return read.draft;
}
