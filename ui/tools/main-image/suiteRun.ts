// One image-set run at the provider: pictures with the same kind, size and prompt share a provider task
// (as many per task as the model returns), up to six tasks are in flight at once, a retryable provider
// failure moves a task to the next provider route, and every finished picture is saved and recorded on its
// own, so one failure never touches the other pictures of the run.
import type { ProviderConfig } from '../../providers/catalog';
import { normalizeAppError } from '../../core/errors';
import { runWithProviderFailover, type FailoverOptions, type RoutingContext } from '../../providers/routing';
import type { AssetRecord } from '../../runtime/records';
import type { ImageHostPort, SavedAppFile } from '../shared/hostPort';
import { OUTPUT_KIND_INFO, defaultAssetTitle, imageModelCapabilities, type OutputKind } from '../shared/outputKinds';
import {
  TaskCancelledError,
  createImageGenerationTask,
  pollImageGenerationTask,
  prepareReferences,
  saveFailureDetail,
  saveGeneratedImageToLocal,
  type GenerationRequest,
  type ImagePlatform,
  type PollOptions,
  type ReferenceImage,
  type Resolution,
} from '../shared/pipeline';
import type { TaskResult } from '../shared/taskResult';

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

/** Groups slots by kind, size and prompt text and cuts each group into provider-sized chunks. */
export function planSuiteChunks(slots: readonly SuiteSlot[], units: readonly SuiteUnit[], picturesPerTask: number): SuiteChunk[] {
  const unitOf = new Map(units.map((unit) => [unit.slotId, unit]));
  const groups = new Map<string, { slots: SuiteSlot[]; units: SuiteUnit[] }>();
  for (const slot of slots) {
    const unit = unitOf.get(slot.id);
    if (!unit) continue;
    const key = `${slot.outputType}::${slot.size}::${unit.prompt}`;
    const group = groups.get(key) ?? { slots: [], units: [] };
    group.slots.push(slot);
    group.units.push(unit);
    groups.set(key, group);
  }
  const size = Math.max(1, Math.floor(picturesPerTask));
  const chunks: SuiteChunk[] = [];
  for (const [key, group] of groups) {
    for (let start = 0, n = 0; start < group.slots.length; start += size, n += 1) {
      chunks.push({ id: n === 0 ? key : `${key}::batch-${n + 1}`, slots: group.slots.slice(start, start + size), units: group.units.slice(start, start + size) });
    }
  }
  return chunks;
}

export function suiteConcurrency(chunkCount: number): number {
  return Math.max(1, Math.min(chunkCount, SUITE_MAX_CONCURRENCY));
}

/** Task progress once `finished` of `total` pictures are done. */
export function suiteTaskProgress(finished: number, total: number): number {
  return Math.min(96, 24 + Math.round((finished / Math.max(1, total)) * 70));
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

interface ChunkGeneration {
  provider: ProviderConfig;
  model: string;
  providerTaskId: string;
  result: TaskResult;
}

/** Runs the chunks of a set with up to six provider tasks at once. Never throws for a chunk's failure. */
export async function runSuiteChunks(input: SuiteRunInput): Promise<SuiteRunOutcome> {
  const capability = imageModelCapabilities(input.provider.id, input.model);
  const chunks = planSuiteChunks(input.slots, input.units, capability.supportsBatchN ? capability.maxN : 1);
  const concurrency = suiteConcurrency(chunks.length);
  const total = chunks.reduce((sum, chunk) => sum + chunk.slots.length, 0);
  const results: SlotResult[] = [];
  const assetIds: string[] = [];
  const providerTaskIds: string[] = [];
  const now = input.now ?? (() => new Date());
  const uuid = input.uuid ?? (() => crypto.randomUUID());
  const slot = (slotId: string, patch: SlotPatch) => input.onSlot?.(slotId, patch);

  // One upload per provider for the whole run, shared by the chunks that reach it.
  const prepared = new Map<string, Promise<string[]>>();
  const referenceUrls = (provider: ProviderConfig): Promise<string[]> => {
    let pending = prepared.get(provider.id);
    if (!pending) {
      pending = prepareReferences(input.port, provider, input.references, { ownedRoots: input.ownedRoots }).then(({ references, reused }) => {
        input.onReferencesPrepared?.(references, provider, reused);
        return references.map((reference) => reference.remoteUrl ?? '').filter((url) => url !== '');
      });
      // A failed upload is tried again by the next chunk rather than failing every chunk.
      pending.catch(() => prepared.delete(provider.id));
      prepared.set(provider.id, pending);
    }
    return pending;
  };

  const failoverOptions: FailoverOptions = {
    toolId: SUITE_TOOL_ID,
    toolName: SUITE_TOOL_NAME,
    eventPrefix: 'image_suite',
    taskId: input.taskId,
    platformId: input.base.platform.id,
    routeFilter: (route) => IMAGE_TASK_PROVIDERS.has(route.provider.id),
    routeFilterLabel: 'APIMart / EvoLink 图片任务接口',
    metadata: { runId: input.runId },
  };

  let finished = 0;
  const finishChunk = (chunk: SuiteChunk) => {
    finished += chunk.slots.length;
    input.onTaskProgress?.(suiteTaskProgress(finished, total), finished);
  };

  const request = (chunk: SuiteChunk, model: string): GenerationRequest => {
    const first = chunk.slots[0];
    const unit = chunk.units[0];
    const built: GenerationRequest = {
      model,
      productName: input.base.productName,
      brandName: input.base.brandName,
      category: '',
      sellingPoints: input.base.sellingPoints,
      platform: input.base.platform,
      language: input.base.language,
      outputType: first.outputType,
      consistencyRules: CONSISTENCY_RULES,
      extraPrompt: unit.prompt,
      size: first.size,
      resolution: input.base.resolution,
      count: chunk.slots.length,
      promptUnit: { id: unit.id, prompt: unit.prompt, blueprintId: unit.blueprintId, blueprintName: unit.blueprintName },
      promptJson: unit.promptJson,
    };
    return built;
  };

  const generate = (chunk: SuiteChunk): Promise<ChunkGeneration | 'cancelled'> => {
    let previousProvider: ProviderConfig | undefined;
    const signal = input.cancellation?.register(chunk.slots.map((item) => item.id));
    return runWithProviderFailover(
      input.routing,
      'image',
      async ({ route }): Promise<ChunkGeneration | 'cancelled'> => {
        if (signal?.aborted) return 'cancelled';
        if (previousProvider) input.onFailover?.(`${previousProvider.name} 调用失败，准备尝试备用 Provider。`, chunk);
        previousProvider = route.provider;
        for (const item of chunk.slots) slot(item.id, { status: 'submitted', progress: 16 });
        const urls = await referenceUrls(route.provider);
        const created = await createImageGenerationTask(input.port, route.provider, request(chunk, route.model), urls);
        providerTaskIds.push(created.taskId);
        input.onTaskSubmitted?.(chunk, created.taskId, route.provider);
        for (const item of chunk.slots) slot(item.id, { status: 'polling', progress: 40, providerTaskId: created.taskId });
        let result: TaskResult;
        try {
          result = await pollImageGenerationTask(input.port, route.provider, created.taskId, {
            ...input.polling,
            signal,
            onProgress: (running) => {
              for (const item of chunk.slots) slot(item.id, { status: 'polling', progress: 40, providerTaskId: created.taskId, providerProgress: running.progress });
              input.polling?.onProgress?.(running);
            },
          });
        } catch (error) {
          // A cancelled picture is not a provider failure: no failover, no retry.
          if (error instanceof TaskCancelledError) return 'cancelled';
          throw error;
        }
        // A task the provider itself failed, or one that ran out of time, is not retried elsewhere.
        return { provider: route.provider, model: route.model, providerTaskId: created.taskId, result };
      },
      failoverOptions,
    );
  };

  const runChunk = async (chunk: SuiteChunk) => {
    let generation: ChunkGeneration;
    try {
      const outcome = await generate(chunk);
      if (outcome === 'cancelled') throw new TaskCancelledError();
      generation = outcome;
      if (generation.result.errorSummary) throw new TaskReportedError(generation.result);
    } catch (error) {
      const message = chunkFailureMessage(error);
      const providerTaskId = error instanceof TaskReportedError ? error.result.taskId : undefined;
      chunk.slots.forEach((item) => {
        slot(item.id, { status: 'failed', progress: 100, errorSummary: message, providerTaskId });
        results.push({ slotId: item.id, groupId: chunk.id, outputType: item.outputType, index: item.index, status: 'failed', phase: 'provider', providerTaskId, errorSummary: message });
      });
      finishChunk(chunk);
      return;
    }
    const { result, providerTaskId, provider, model } = generation;
    for (const item of chunk.slots) slot(item.id, { status: 'downloading', progress: 82, providerTaskId });
    for (let position = 0; position < chunk.slots.length; position += 1) {
      const item = chunk.slots[position];
      const unit = chunk.units[position];
      const remoteUrl = result.imageUrls[position];
      const base = { slotId: item.id, groupId: chunk.id, outputType: item.outputType, index: item.index, providerTaskId };
      if (!remoteUrl) {
        slot(item.id, { status: 'failed', progress: 100, providerTaskId, errorSummary: MISSING_PICTURE });
        results.push({ ...base, status: 'failed', phase: 'url_parse', errorSummary: MISSING_PICTURE });
        continue;
      }
      let saved: SavedAppFile;
      let recorded: AssetRecord;
      try {
        saved = await saveGeneratedImageToLocal(input.port, remoteUrl, { productName: input.base.productName, outputType: item.outputType, index: item.index }, now());
        recorded = input.recordAsset(
          buildSuiteAsset({ input, slot: item, unit, chunk, saved, remoteUrl, providerTaskId, provider, model, cost: result.cost, id: `asset_${uuid()}`, createdAt: now().toISOString() }),
        );
      } catch (error) {
        const summary = `${SAVE_FAILED_PREFIX}${saveFailureDetail(error, SAVE_FAILED_FALLBACK)}`;
        slot(item.id, { status: 'failed', progress: 100, providerTaskId, errorSummary: summary });
        results.push({ ...base, status: 'remote_ready', phase: 'download', remoteUrl, errorSummary: summary });
        continue;
      }
      assetIds.push(recorded.id);
      slot(item.id, { status: 'succeeded', progress: 100, providerTaskId, asset: recorded });
      results.push({ ...base, status: 'succeeded', phase: 'asset_record', remoteUrl, assetId: recorded.id });
    }
    finishChunk(chunk);
  };

  input.onPlanned?.(chunks, concurrency);
  let next = 0;
  const worker = async () => {
    while (next < chunks.length) {
      const chunk = chunks[next];
      next += 1;
      await runChunk(chunk);
    }
  };
  await Promise.all(Array.from({ length: concurrency }, () => worker()));
  return { results, assetIds, providerTaskIds, chunks, concurrency };
}

class TaskReportedError extends Error {
  constructor(readonly result: TaskResult) {
    super(result.errorSummary);
  }
}

function chunkFailureMessage(error: unknown): string {
  if (error instanceof TaskReportedError || error instanceof TaskCancelledError) return error.message || CHUNK_FAILED_FALLBACK;
  const normalized = normalizeAppError(error, { category: 'provider', fallbackMessage: CHUNK_FAILED_FALLBACK });
  return normalized.detail || CHUNK_FAILED_FALLBACK;
}

interface AssetInput {
  input: SuiteRunInput;
  slot: SuiteSlot;
  unit: SuiteUnit;
  chunk: SuiteChunk;
  saved: SavedAppFile;
  remoteUrl: string;
  providerTaskId: string;
  provider: ProviderConfig;
  model: string;
  cost?: number;
  id: string;
  createdAt: string;
}

export function buildSuiteAsset(args: AssetInput): AssetRecord {
  const { input, slot, unit, chunk, saved, remoteUrl, providerTaskId, provider, model } = args;
  const kindLabel = OUTPUT_KIND_INFO[slot.outputType].label;
  const asset: AssetRecord = {
    id: args.id,
    taskId: input.taskId,
    type: 'image',
    title: defaultAssetTitle(input.base.productName, slot.outputType, slot.index),
    uri: saved.uri,
    platformId: input.base.platform.id,
    toolId: SUITE_TOOL_ID,
    toolName: SUITE_TOOL_NAME,
    providerId: provider.id,
    prompt: unit.prompt,
    createdAt: args.createdAt,
    filePath: saved.filePath,
    format: saved.contentType,
    productName: input.base.productName,
    modelName: model,
    providerTaskId,
    providerTaskIds: [providerTaskId],
    remoteUrl,
    aspectRatio: slot.size,
    resolution: input.base.resolution,
    generationParams: {
      outputType: slot.outputType,
      outputTypeLabel: kindLabel,
      size: slot.size,
      resolution: input.base.resolution,
      promptUnitId: unit.id,
      blueprintId: unit.blueprintId,
      blueprintName: unit.blueprintName,
      recipeId: unit.recipeId,
      recipeTitle: unit.recipeTitle,
      groupId: chunk.id,
      slotId: slot.id,
    },
    source: 'generated',
    assetRole: 'final',
    reusable: true,
    galleryVisible: true,
    metadata: {
      runId: input.runId,
      slotId: slot.id,
      groupId: chunk.id,
      toolId: SUITE_TOOL_ID,
      toolName: SUITE_TOOL_NAME,
      outputType: slot.outputType,
      outputTypeLabel: kindLabel,
      blueprintId: unit.blueprintId,
      blueprintName: unit.blueprintName,
      recipe: unit.recipe,
      role: unit.role,
      contentModules: [],
      providerTaskId,
      promptJson: unit.promptJson,
      sourceRemoteUrl: remoteUrl,
      referenceLocalPaths: input.references.map((reference) => reference.localPath),
      referenceRemoteUrls: input.references.map((reference) => reference.remoteUrl).filter((url): url is string => typeof url === 'string'),
    },
  };
  if (args.cost !== undefined) asset.costEstimate = args.cost;
  return asset;
}

// ---------------------------------------------------------------------------------------------------------
// End of a run

export interface SuiteSummary {
  taskStatus: 'succeeded' | 'failed';
  remote: number;
  local: number;
  failed: number;
  pending: number;
  errorSummary: string;
  notice: string;
}

/**
 * The run's outcome in words. A run that saved nothing says so plainly and counts as failed: the gallery
 * is only mentioned as written when at least one picture is in it.
 */
export function summarizeSuite(results: readonly SlotResult[], requested: number): SuiteSummary {
  const remote = results.filter((result) => result.remoteUrl !== undefined).length;
  const local = results.filter((result) => result.status === 'succeeded').length;
  const failed = results.filter((result) => result.status === 'failed').length;
  const pending = results.filter((result) => result.status === 'remote_ready').length;
  const parts: string[] = [];
  if (failed > 0) parts.push(`有 ${failed} 张图片生成失败。`);
  if (pending > 0) parts.push(`有 ${pending} 张已生成但本地入库失败，可稍后重新同步。`);
  let notice: string;
  if (pending > 0) notice = `第三方已生成 ${remote}/${requested} 张，本地入库 ${local} 张，${pending} 张待重新同步。`;
  else if (local > 0) notice = `本次完成 ${local}/${requested} 张，成功图片已写入画廊。`;
  else notice = `本次完成 0/${requested} 张，没有图片写入画廊。`;
  return { taskStatus: local > 0 ? 'succeeded' : 'failed', remote, local, failed, pending, errorSummary: parts.join(' '), notice };
}
