// The image-set run's vocabulary: its constants, the slot states and their labels, what a slot, a prompt
// unit, a chunk and a slot's result are, the cancellation of single pictures, and the runner's input and outcome.
import type { ProviderConfig } from '../../providers/catalog';
import type { RoutingContext } from '../../providers/routing';
import type { AssetRecord } from '../../runtime/records';
import type { ImageHostPort } from '../shared/hostPort';
import type { OutputKind } from '../shared/outputKinds';
import type { ImagePlatform, PollOptions, ReferenceImage, Resolution } from '../shared/pipeline';

export const SUITE_MAX_CONCURRENCY = 6;
export const SUITE_TOOL_ID = 'main-image';
export const SUITE_TOOL_NAME = '电商套图生成';
export const CONSISTENCY_RULES: readonly string[] = [
  '商品主体以商品主体图为准',
  '保持商品颜色/材质/结构',
  '禁止改变包装关键信息',
  '禁止把背景、道具或配件当成商品主体',
];
export const MISSING_PICTURE = '图片任务已完成，但返回图片数量少于请求数量。';
export const SAVE_FAILED_PREFIX = '图片已生成但未入库：';
export const SAVE_FAILED_FALLBACK = '图片已生成，但本地下载或入库失败。';
export const CHUNK_FAILED_FALLBACK = '图片生成失败。';
/** The image providers whose task protocol this run speaks. */
export const IMAGE_TASK_PROVIDERS: ReadonlySet<string> = new Set(['apimart', 'apimart-mirror', 'evolink']);

export type SlotStatus = 'idle' | 'uploading' | 'submitted' | 'polling' | 'downloading' | 'succeeded' | 'failed';

export const SLOT_STATUS_LABELS: Readonly<Record<SlotStatus, string>> = {
  idle: '等待生成',
  uploading: '上传图片',
  submitted: '已提交',
  polling: '生成中',
  downloading: '下载中',
  succeeded: '完成',
  failed: '失败',
};

export interface SuiteSlot {
  id: string;
  outputType: OutputKind;
  index: number;
  size: string;
}

/** The per-picture plan a slot is generated from. */
export interface SuiteUnit {
  slotId: string;
  id: string;
  prompt: string;
  blueprintId: string;
  blueprintName: string;
  recipeId?: string;
  recipeTitle?: string;
  role?: string;
  recipe?: unknown;
  promptJson: Record<string, unknown>;
}

export interface SlotPatch {
  status: SlotStatus;
  progress: number;
  /** The local task the slot belongs to. */
  taskId?: string;
  providerTaskId?: string;
  /** The provider's own progress while polling. */
  providerProgress?: number;
  asset?: AssetRecord;
  errorSummary?: string;
}

export type SlotResultStatus = 'succeeded' | 'failed' | 'remote_ready';

export interface SlotResult {
  slotId: string;
  groupId: string;
  outputType: OutputKind;
  index: number;
  status: SlotResultStatus;
  phase: 'url_parse' | 'asset_record' | 'download' | 'provider';
  providerTaskId?: string;
  remoteUrl?: string;
  assetId?: string;
  errorSummary?: string;
}

/** Lets the user stop the polling of single pictures; a picture's whole provider task stops with it. */
export class SlotCancellation {
  private readonly bySlot = new Map<string, AbortController>();

  register(slotIds: readonly string[]): AbortSignal {
    const controller = new AbortController();
    for (const id of slotIds) this.bySlot.set(id, controller);
    return controller.signal;
  }

  cancel(slotId: string): boolean {
    const controller = this.bySlot.get(slotId);
    if (!controller || controller.signal.aborted) return false;
    controller.abort();
    return true;
  }
}

export interface SuiteChunk {
  id: string;
  slots: SuiteSlot[];
  units: SuiteUnit[];
}

export interface SuiteRequestBase {
  productName: string;
  brandName: string;
  sellingPoints: string;
  language: string;
  platform: ImagePlatform;
  resolution: Resolution;
}

export interface SuiteRunInput {
  port: ImageHostPort;
  routing: RoutingContext;
  /** The run's first route: chunk sizes follow its model. */
  provider: ProviderConfig;
  model: string;
  runId: string;
  taskId: string;
  slots: readonly SuiteSlot[];
  units: readonly SuiteUnit[];
  references: readonly ReferenceImage[];
  ownedRoots: readonly string[];
  base: SuiteRequestBase;
  polling?: PollOptions;
  cancellation?: SlotCancellation;
  recordAsset(asset: AssetRecord): AssetRecord;
  onSlot?: (slotId: string, patch: SlotPatch) => void;
  /** Once the chunks are known, before any provider task is created. */
  onPlanned?: (chunks: readonly SuiteChunk[], concurrency: number) => void;
  onTaskProgress?: (progress: number, finishedSlots: number) => void;
  onTaskSubmitted?: (chunk: SuiteChunk, providerTaskId: string, provider: ProviderConfig) => void;
  /** A retryable failure moved a chunk to the next provider; the text is for the notice. */
  onFailover?: (notice: string, chunk: SuiteChunk) => void;
  /** References after upload at a provider (so the caller keeps their remote addresses). */
  onReferencesPrepared?: (references: ReferenceImage[], provider: ProviderConfig, reused: number) => void;
  now?: () => Date;
  uuid?: () => string;
}

export interface SuiteRunOutcome {
  results: SlotResult[];
  assetIds: string[];
  providerTaskIds: string[];
  chunks: SuiteChunk[];
  concurrency: number;
}
