// The batch runner the single-purpose image tools share: a job of pictures is cut into provider-sized
// batches that run one after another; a failed batch or picture never stops the others. It saves pictures
// and builds their gallery assets but records nothing itself: the caller decides what reaches the gallery.
import type { ProviderConfig } from '../../providers/catalog';
import { normalizeAppError } from '../../core/errors';
import type { AssetRecord } from '../../runtime/records';
import type { ImageHostPort, SavedAppFile } from './hostPort';
import { defaultAssetTitle, imageModelCapabilities, type OutputKind } from './outputKinds';
import {
  buildImagePrompt,
  createImageGenerationTask,
  pollImageGenerationTask,
  saveFailureDetail,
  saveGeneratedImageToLocal,
  type GenerationRequest,
  type PollOptions,
  type SaveNaming,
} from './pipeline';

export const BATCH_MISSING_PICTURE = '图片任务已完成，但返回图片数量少于请求数量。';
export const BATCH_SAVE_FALLBACK = '图片已生成但本地保存或入库准备失败。';
export const BATCH_FAILED_FALLBACK = '图片生成失败。';

/** The provider ran the task and reported it failed (or it ran out of time): the provider's own verdict. */
export class ProviderTaskFailure extends Error {
  constructor(
    message: string,
    readonly providerErrorCode?: string,
    readonly providerErrorType?: string,
    readonly providerRequestId?: string,
  ) {
    super(message);
    this.name = 'ProviderTaskFailure';
  }
}

export interface BatchSlot {
  id: string;
  outputType: OutputKind;
  size: string;
}

export interface BatchFailure {
  batch: BatchSlot[];
  batchIndex: number;
  batchCount: number;
  taskId?: string;
  message: string;
  statusCode?: number;
  providerErrorCode?: string;
  providerErrorType?: string;
  providerRequestId?: string;
}

export interface SlotFailure {
  slot: BatchSlot;
  position: number;
  batchIndex: number;
  imageIndex: number;
  taskId?: string;
  remoteUrl?: string;
  errorSummary: string;
  reason: 'provider_missing_image' | 'asset_save_failed' | 'provider_failed';
  code?: string;
  retryable?: boolean;
  recoverable?: boolean;
  statusCode?: number;
}

export interface BatchSlotResult {
  slot: BatchSlot;
  status: 'succeeded' | 'failed';
  providerTaskId?: string;
  remoteUrl?: string;
  asset?: AssetRecord;
  errorSummary?: string;
}

export interface ImageBatchInput<S extends BatchSlot> {
  port: ImageHostPort;
  provider: ProviderConfig;
  model: string;
  slots: readonly S[];
  imageUrls: readonly string[];
  maxBatchCount?: number;
  buildRequest(batch: S[], batchIndex: number, batchCount: number, count: number): GenerationRequest;
  buildSaveOptions?: (slot: S, position: number, request: GenerationRequest) => SaveNaming;
  buildAssetTitle?: (slot: S, position: number) => string;
  buildAssetPrompt?: (slot: S, request: GenerationRequest) => string;
  buildAssetMetadata?: (slot: S, position: number) => Record<string, unknown>;
  taskId: string;
  toolId: string;
  toolName: string;
  platformId: string;
  productName: string;
  polling?: PollOptions;
  onBatchSubmitted?: (info: {
    batch: S[];
    batchIndex: number;
    batchCount: number;
    taskId: string;
    taskIds: string[];
    request: GenerationRequest;
  }) => void;
  onSlotFailed?: (failure: SlotFailure) => void;
  onBatchFailed?: (failure: BatchFailure) => void;
  now?: () => Date;
  uuid?: () => string;
}

export interface ImageBatchOutcome {
  assetIds: string[];
  providerTaskIds: string[];
  results: BatchSlotResult[];
  /** The first batch's error as thrown, so a caller can judge whether another provider may help. */
  firstError?: unknown;
}

/** Pictures per provider task: the model's own limit, narrowed by the caller's wish. */
export function batchSize(providerId: string, model: string, maxBatchCount?: number): number {
  const capability = imageModelCapabilities(providerId, model);
  const perTask = capability.supportsBatchN ? capability.maxN : 1;
  if (maxBatchCount === undefined) return perTask;
  return Math.min(perTask, Math.max(1, Math.floor(maxBatchCount)));
}

export function cutBatches<S>(slots: readonly S[], size: number): S[][] {
  const batches: S[][] = [];
  for (let start = 0; start < slots.length; start += size) batches.push(slots.slice(start, start + size));
  return batches;
}

export async function runImageBatches<S extends BatchSlot>(input: ImageBatchInput<S>): Promise<ImageBatchOutcome> {
  const batches = cutBatches(input.slots, batchSize(input.provider.id, input.model, input.maxBatchCount));
  const now = input.now ?? (() => new Date());
  const uuid = input.uuid ?? (() => crypto.randomUUID());
  const assetIds: string[] = [];
  const providerTaskIds: string[] = [];
  const results: BatchSlotResult[] = [];
  let firstError: unknown;
  let position = 0;
  for (let batchIndex = 0; batchIndex < batches.length; batchIndex += 1) {
    const batch = batches[batchIndex];
    const firstPosition = position;
    position += batch.length;
    let taskId: string | undefined;
    let request: GenerationRequest;
    let imageUrls: string[];
    try {
      request = input.buildRequest(batch, batchIndex, batches.length, batch.length);
      const created = await createImageGenerationTask(input.port, input.provider, request, input.imageUrls);
      taskId = created.taskId;
      providerTaskIds.push(taskId);
      input.onBatchSubmitted?.({
        batch,
        batchIndex,
        batchCount: batches.length,
        taskId,
        taskIds: [...providerTaskIds],
        request,
      });
      const result = await pollImageGenerationTask(input.port, input.provider, taskId, input.polling);
      if (result.errorSummary)
        throw new ProviderTaskFailure(
          result.errorSummary,
          result.providerErrorCode,
          result.providerErrorType,
          result.providerRequestId,
        );
      imageUrls = result.imageUrls;
      for (let i = 0; i < batch.length; i += 1) {
        const slot = batch[i];
        const remoteUrl = imageUrls[i];
        const slotPosition = firstPosition + i;
        if (!remoteUrl) {
          input.onSlotFailed?.({
            slot,
            position: slotPosition,
            batchIndex,
            imageIndex: i,
            taskId,
            errorSummary: BATCH_MISSING_PICTURE,
            reason: 'provider_missing_image',
          });
          results.push({ slot, status: 'failed', providerTaskId: taskId, errorSummary: BATCH_MISSING_PICTURE });
          continue;
        }
        try {
          const naming = input.buildSaveOptions?.(slot, slotPosition, request) ?? {
            productName: input.productName,
            outputType: slot.outputType,
            index: slotPosition,
          };
          const saved = await saveGeneratedImageToLocal(input.port, remoteUrl, naming, now());
          const asset = buildBatchAsset(input, {
            slot,
            position: slotPosition,
            batchIndex,
            imageIndex: i,
            request,
            saved,
            remoteUrl,
            taskId,
            cost: result.cost,
            id: `asset_${uuid()}`,
            createdAt: now().toISOString(),
          });
          assetIds.push(asset.id);
          results.push({ slot, status: 'succeeded', providerTaskId: taskId, remoteUrl, asset });
        } catch (error) {
          const normalized = normalizeAppError(error, { category: 'storage', fallbackMessage: BATCH_SAVE_FALLBACK });
          const summary = saveFailureDetail(error, BATCH_SAVE_FALLBACK);
          input.onSlotFailed?.({
            slot,
            position: slotPosition,
            batchIndex,
            imageIndex: i,
            taskId,
            remoteUrl,
            errorSummary: summary,
            reason: 'asset_save_failed',
            code: normalized.code,
            retryable: normalized.retryable,
            recoverable: normalized.recoverable,
            statusCode: normalized.statusCode,
          });
          results.push({ slot, status: 'failed', providerTaskId: taskId, remoteUrl, errorSummary: summary });
        }
      }
    } catch (error) {
      firstError ??= error;
      const normalized = normalizeAppError(error, { category: 'provider', fallbackMessage: BATCH_FAILED_FALLBACK });
      const reported = error as { providerErrorCode?: string; providerErrorType?: string; providerRequestId?: string };
      const message = (error instanceof Error && error.message) || BATCH_FAILED_FALLBACK;
      input.onBatchFailed?.({
        batch,
        batchIndex,
        batchCount: batches.length,
        taskId,
        message,
        statusCode: normalized.statusCode,
        providerErrorCode: reported.providerErrorCode ?? normalized.providerErrorCode,
        providerErrorType: reported.providerErrorType ?? normalized.providerErrorType,
        providerRequestId: reported.providerRequestId ?? normalized.providerRequestId,
      });
      batch.forEach((slot, i) => {
        input.onSlotFailed?.({
          slot,
          position: firstPosition + i,
          batchIndex,
          imageIndex: i,
          taskId,
          errorSummary: message,
          reason: 'provider_failed',
          code: normalized.code,
          retryable: normalized.retryable,
          recoverable: normalized.recoverable,
          statusCode: normalized.statusCode,
        });
        results.push({ slot, status: 'failed', providerTaskId: taskId, errorSummary: message });
      });
    }
  }
  return { assetIds, providerTaskIds, results, firstError };
}

interface AssetParts {
  slot: BatchSlot;
  position: number;
  batchIndex: number;
  imageIndex: number;
  request: GenerationRequest;
  saved: SavedAppFile;
  remoteUrl: string;
  taskId: string;
  cost?: number;
  id: string;
  createdAt: string;
}

function buildBatchAsset<S extends BatchSlot>(input: ImageBatchInput<S>, parts: AssetParts): AssetRecord {
  const slot = parts.slot as S;
  const asset: AssetRecord = {
    id: parts.id,
    taskId: input.taskId,
    type: 'image',
    title:
      input.buildAssetTitle?.(slot, parts.position) ??
      defaultAssetTitle(input.productName, slot.outputType, parts.position),
    uri: parts.saved.uri,
    platformId: input.platformId,
    toolId: input.toolId,
    toolName: input.toolName,
    providerId: input.provider.id,
    prompt: input.buildAssetPrompt?.(slot, parts.request) ?? buildImagePrompt(parts.request),
    createdAt: parts.createdAt,
    filePath: parts.saved.filePath,
    format: parts.saved.contentType,
    productName: input.productName,
    modelName: input.model,
    providerTaskId: parts.taskId,
    providerTaskIds: [parts.taskId],
    remoteUrl: parts.remoteUrl,
    aspectRatio: slot.size,
    resolution: parts.request.resolution,
    generationParams: {
      outputType: slot.outputType,
      size: slot.size,
      resolution: parts.request.resolution,
      batchIndex: parts.batchIndex,
      imageIndex: parts.imageIndex,
      promptUnitId: parts.request.promptUnit?.id,
      blueprintId: parts.request.promptUnit?.blueprintId,
      blueprintName: parts.request.promptUnit?.blueprintName,
    },
    source: 'generated',
    assetRole: 'final',
    reusable: true,
    galleryVisible: true,
    metadata: {
      ...(input.buildAssetMetadata?.(slot, parts.position) ?? {}),
      toolId: input.toolId,
      toolName: input.toolName,
      providerTaskId: parts.taskId,
      sourceRemoteUrl: parts.remoteUrl,
    },
  };
  if (parts.cost !== undefined) asset.costEstimate = parts.cost;
  return asset;
}
