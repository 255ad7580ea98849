// The input and result of one marketing-image run, the messages it can end with, the outcome of one provider
// attempt, and what the stages of a run share once its task exists.
import type { ProviderConfig } from '../../providers/catalog';
import type { RoutingContext } from '../../providers/routing';
import type { BatchSlot, BatchSlotResult } from '../shared/batchRunner';
import type { ImageHostPort } from '../shared/hostPort';
import type { ImagePlatform, PollOptions, ReferenceImage, Resolution } from '../shared/pipeline';
import type { ToolRunStore } from '../shared/runStore';
import type { MarketingMode, Scenario } from './marketingModel';
import type { ResultSlot } from './marketingSlots';

export const NO_SAVED_RESULT = '图片生成未返回可保存结果。';
export const REFERENCE_NOT_UPLOADABLE = '参考图没有可上传的本地文件或远程 URL，请重新选择图片。';
export const RUN_FAILED_FALLBACK = '营销生图生成失败。';
export const SLOT_FAILED_FALLBACK = '图片生成失败。';
export const FAILURE_RECORD_FALLBACK = '营销生图失败记录写入失败。';

export interface MarketingRunInput {
  store: ToolRunStore;
  port: ImageHostPort;
  routing: RoutingContext;
  /** The first usable route, named in the notice and the first task record. */
  provider: ProviderConfig;
  model: string;
  ownedRoots: readonly string[];
  runId: string;
  mode: MarketingMode;
  scenario: Scenario;
  profile: ImagePlatform;
  styleId: string;
  styleName: string;
  ratio: string;
  resolution: Resolution;
  count: number;
  language: string;
  brief: string;
  productLabel: string;
  picturePrompt: string;
  references: readonly ReferenceImage[];
  slots: readonly ResultSlot[];
  agentFields: Record<string, unknown>;
  extraPayload: Record<string, unknown>;
  polling?: PollOptions;
  onSlots?: (update: (slots: ResultSlot[]) => ResultSlot[]) => void;
  onReferences?: (references: ReferenceImage[]) => void;
  onNotice?: (notice: string) => void;
}

export interface MarketingRunResult {
  status: 'succeeded' | 'failed';
  notice: string;
  taskId?: string;
  assetIds: string[];
}

export interface RunSlot extends BatchSlot {
  position: number;
}

export interface AttemptOutcome {
  provider: ProviderConfig;
  model: string;
  results: BatchSlotResult[];
  providerTaskIds: string[];
  references: ReferenceImage[];
}

/** What every stage after the task was queued works with. */
export interface RunStage {
  input: MarketingRunInput;
  taskId: string;
  /** The task metadata each stage extends with its own stage name. */
  baseMetadata: Record<string, unknown>;
}
