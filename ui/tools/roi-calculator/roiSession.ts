// What the workbench's parts share: the work on the form, the draft it is saved as, and how the parts tell the
// user and the log what happened.
import type { Dispatch, SetStateAction } from 'react';
import { createStorageErrorLogEntry, normalizeLogEntry, type LogEntry, type LogLevel } from '../../core/logEntries';
import { platformDefaults, type PlatformProfile, type RoiValues } from '../../core/platformProfiles';
import { createToolLogEntry } from '../../providers/routing';
import type { ToolRuntimeContext } from '../shared/toolRuntimeContext';
import { DEFAULT_PRODUCT_NAME, type RoiDraft } from './roiDraft';
import { ROI_TOOL_ID, type RoiMode } from './roiHistory';
import type { RoiPorts } from './roiPorts';
import { defaultSkuRows, type SkuRow } from './skuRows';

export const LOG_TOOL_NAME = 'ROI 计算器';
const SOURCE = 'RoiCalculator';
export const NO_MODEL = '未选择模型';
// Wall-clock reads live outside the component so the render stays pure.
export const clockMs = (): number => Date.now();

export interface Work {
  platformId: string;
  productName: string;
  mode: RoiMode;
  values: RoiValues;
  rows: SkuRow[];
  analysis: string;
  multiAnalysis: string;
  requestedAt?: string;
  multiRequestedAt?: string;
  activeId?: string;
  activeMultiId?: string;
}

export function freshWork(
  platform: PlatformProfile,
  productName = DEFAULT_PRODUCT_NAME,
  mode: RoiMode = 'single',
): Work {
  return {
    platformId: platform.id,
    productName,
    mode,
    values: platformDefaults(platform),
    rows: defaultSkuRows(platform),
    analysis: '',
    multiAnalysis: '',
  };
}

export function workFromDraft(draft: RoiDraft): Work {
  return {
    platformId: draft.platformId,
    productName: draft.productName,
    mode: draft.skuMode,
    values: draft.values,
    rows: draft.skuRows,
    analysis: draft.aiAnalysis,
    multiAnalysis: draft.multiAiAnalysis,
    requestedAt: draft.analysisRequestedAt,
    multiRequestedAt: draft.multiAnalysisRequestedAt,
    activeId: draft.activeRoiHistoryId,
    activeMultiId: draft.activeMultiRoiHistoryId,
  };
}

/** The draft the work is stored as on its marketplace and provider. */
export function draftFromWork(work: Work, platformId: string, providerId: string, updatedAt: string): RoiDraft {
  const draft: RoiDraft = {
    version: 1,
    platformId,
    providerId,
    productName: work.productName,
    skuMode: work.mode,
    values: work.values,
    skuRows: work.rows,
    aiAnalysis: work.analysis,
    multiAiAnalysis: work.multiAnalysis,
    updatedAt,
  };
  if (work.requestedAt) draft.analysisRequestedAt = work.requestedAt;
  if (work.multiRequestedAt) draft.multiAnalysisRequestedAt = work.multiRequestedAt;
  if (work.activeId) draft.activeRoiHistoryId = work.activeId;
  if (work.activeMultiId) draft.activeMultiRoiHistoryId = work.activeMultiId;
  return draft;
}

export const plainLog = (
  level: LogLevel,
  category: string,
  scope: string,
  event: string,
  message: string,
  metadata: Record<string, unknown>,
  extra: Partial<LogEntry> = {},
) => normalizeLogEntry({ level, category, scope, event, message, metadata, ...extra });

export const storageLog = (
  scope: string,
  event: string,
  message: string,
  source: string,
  error: unknown,
  metadata: Record<string, unknown>,
) => createStorageErrorLogEntry({ scope, event, message, source, error, metadata });

export type ToolLog = (
  event: string,
  message: string,
  metadata?: Record<string, unknown>,
  level?: LogLevel,
) => LogEntry;

/** A tool log entry stamped with the provider, the marketplace, the product, the mode and the agent in use. */
export function roiToolLog(stamp: {
  providerId: string;
  platformId: string;
  work: Pick<Work, 'productName' | 'mode'>;
  agentMeta: Record<string, unknown>;
}): ToolLog {
  return (event, message, metadata = {}, level = 'info') =>
    createToolLogEntry({
      toolId: ROI_TOOL_ID,
      toolName: LOG_TOOL_NAME,
      level,
      event,
      message,
      providerId: stamp.providerId,
      platformId: stamp.platformId,
      source: SOURCE,
      metadata: { productName: stamp.work.productName, skuMode: stamp.work.mode, ...stamp.agentMeta, ...metadata },
    });
}

/** The workbench as each of its parts sees it on one render. */
export interface RoiSession {
  context: ToolRuntimeContext;
  ports: RoiPorts;
  platform: PlatformProfile;
  providerId: string;
  work: Work;
  setWork: Dispatch<SetStateAction<Work>>;
  patch: (next: Partial<Work>) => void;
  show: (text: string) => void;
  setError: (mode: RoiMode, text: string) => void;
  log: (entries: LogEntry[]) => void;
  toolLog: ToolLog;
}
