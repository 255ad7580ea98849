// One image-set run at the provider: pictures with the same kind, size and prompt share a provider task
// (as many per task as the model returns), up to six tasks are in flight at once, a retryable provider
// failure moves a task to the next provider route, and every finished picture is saved and recorded on its
// own, so one failure never touches the other pictures of the run.
import type { ProviderConfig } from '../../providers/catalog';
import { normalizeAppError } from '../../core/errors';
import { runWithProviderFailover, type FailoverOptions } from '../../providers/routing';
import type { AssetRecord } from '../../runtime/records';
import type { SavedAppFile } from '../shared/hostPort';
import { imageModelCapabilities } from '../shared/outputKinds';
import {
  TaskCancelledError,
  createImageGenerationTask,
  pollImageGenerationTask,
  prepareReferences,
  saveFailureDetail,
  saveGeneratedImageToLocal,
  type GenerationRequest,
} from '../shared/pipeline';
import type { TaskResult } from '../shared/taskResult';
import { buildSuiteAsset } from './suiteAsset';
import { planSuiteChunks, suiteConcurrency, suiteTaskProgress } from './suiteChunks';
import {
  CHUNK_FAILED_FALLBACK,
  CONSISTENCY_RULES,
  IMAGE_TASK_PROVIDERS,
  MISSING_PICTURE,
  SAVE_FAILED_FALLBACK,
  SAVE_FAILED_PREFIX,
  SUITE_TOOL_ID,
  SUITE_TOOL_NAME,
  type SlotPatch,
  type SlotResult,
  type SuiteChunk,
  type SuiteRunInput,
  type SuiteRunOutcome,
} from './suiteTypes';

// The run's vocabulary, chunk plan, asset record and summary live beside this file; callers reach them here.
export * from './suiteTypes';
export * from './suiteChunks';
export * from './suiteAsset';
export * from './suiteSummary';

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
      pending = prepareReferences(input.port, provider, input.references, { ownedRoots: input.ownedRoots }).then(
        ({ references, reused }) => {
          input.onReferencesPrepared?.(references, provider, reused);
          return references.map((reference) => reference.remoteUrl ?? '').filter((url) => url !== '');
        },
      );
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
      promptUnit: {
        id: unit.id,
        prompt: unit.prompt,
        blueprintId: unit.blueprintId,
        blueprintName: unit.blueprintName,
      },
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
        for (const item of chunk.slots)
          slot(item.id, { status: 'polling', progress: 40, providerTaskId: created.taskId });
        let result: TaskResult;
        try {
          result = await pollImageGenerationTask(input.port, route.provider, created.taskId, {
            ...input.polling,
            signal,
            onProgress: (running) => {
              for (const item of chunk.slots)
                slot(item.id, {
                  status: 'polling',
                  progress: 40,
                  providerTaskId: created.taskId,
                  providerProgress: running.progress,
                });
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
        results.push({
          slotId: item.id,
          groupId: chunk.id,
          outputType: item.outputType,
          index: item.index,
          status: 'failed',
          phase: 'provider',
          providerTaskId,
          errorSummary: message,
        });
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
      const base = {
        slotId: item.id,
        groupId: chunk.id,
        outputType: item.outputType,
        index: item.index,
        providerTaskId,
      };
      if (!remoteUrl) {
        slot(item.id, { status: 'failed', progress: 100, providerTaskId, errorSummary: MISSING_PICTURE });
        results.push({ ...base, status: 'failed', phase: 'url_parse', errorSummary: MISSING_PICTURE });
        continue;
      }
      let saved: SavedAppFile;
      let recorded: AssetRecord;
      try {
        saved = await saveGeneratedImageToLocal(
          input.port,
          remoteUrl,
          { productName: input.base.productName, outputType: item.outputType, index: item.index },
          now(),
        );
        recorded = input.recordAsset(
          buildSuiteAsset({
            input,
            slot: item,
            unit,
            chunk,
            saved,
            remoteUrl,
            providerTaskId,
            provider,
            model,
            cost: result.cost,
            id: `asset_${uuid()}`,
            createdAt: now().toISOString(),
          }),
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
  if (error instanceof TaskReportedError || error instanceof TaskCancelledError)
    return error.message || CHUNK_FAILED_FALLBACK;
  const normalized = normalizeAppError(error, { category: 'provider', fallbackMessage: CHUNK_FAILED_FALLBACK });
  return normalized.detail || CHUNK_FAILED_FALLBACK;
}
