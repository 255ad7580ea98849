// One step of the custom-product tool (a preview, a 4K upscale, a pattern extraction, three views or a
// scene picture): task and tool-run records, references and earlier results made reachable at the
// provider, the batches, the assets. An earlier result is handed on by its http(s) address; one without
// such an address is uploaded from its saved file, so no local asset address ever reaches a provider.
import type { ProviderConfig } from '../../providers/catalog';
import type { LogEntry } from '../../core/logEntries';
import { normalizeLogEntry } from '../../core/logEntries';
import { createProviderErrorLogEntry, runWithProviderFailover, type RoutingContext } from '../../providers/routing';
import { ProviderTaskFailure, runImageBatches, type BatchSlotResult } from '../shared/batchRunner';
import type { ImageHostPort } from '../shared/hostPort';
import {
  isRemoteReferenceFresh,
  uploadReferenceImage,
  type PollOptions,
  type ReferenceImage,
} from '../shared/pipeline';
import {
  CUSTOM_PLATFORM_ID,
  CUSTOM_PROVIDERS,
  CUSTOM_TOOL_ID,
  CUSTOM_TOOL_NAME,
  TASK_TYPES,
  buildCustomRequest,
  remoteAddressOf,
  type CustomSlot,
  type TaskType,
} from './customModel';
import type { ToolRunStore } from '../shared/runStore';

export const NO_IMAGE_URL = '没有可用于生成的图片 URL。';
export const STEP_FAILED_FALLBACK = '定制品生图失败。';

/** An earlier result used as the source of a step. */
export interface SourceResult {
  remoteUrl?: string;
  /** The saved file, for an upload when there is no usable remote address. */
  filePath?: string;
  name: string;
}

export interface CustomStepInput {
  store: ToolRunStore;
  port: ImageHostPort;
  routing: RoutingContext;
  provider: ProviderConfig;
  model: string;
  ownedRoots: readonly string[];
  type: TaskType;
  productName: string;
  inputSummary: string;
  prompt: string;
  slots: readonly CustomSlot[];
  /** One picture per provider task (the three views). */
  onePerTask?: boolean;
  references: readonly (ReferenceImage & { kind: string })[];
  sources: readonly SourceResult[];
  polling?: PollOptions;
  onSlot: (slotId: string, patch: Partial<CustomSlot>) => void;
  onReferences?: (references: (ReferenceImage & { kind: string })[]) => void;
}

export interface CustomStepResult {
  saved: number;
  status: 'succeeded' | 'failed';
  message?: string;
}

const plain = (
  input: CustomStepInput,
  event: string,
  message: string,
  extra: { level?: 'info' | 'warning'; category?: string; taskId?: string } = {},
): LogEntry =>
  normalizeLogEntry({
    level: extra.level ?? 'info',
    category: extra.category ?? 'provider',
    scope: CUSTOM_TOOL_NAME,
    event,
    message,
    taskId: extra.taskId,
    providerId: input.provider.id,
    platformId: CUSTOM_PLATFORM_ID,
    source: 'CustomProductImageTool.runStep',
    metadata: { toolId: CUSTOM_TOOL_ID, taskType: input.type },
  });

/** The address of an earlier result at a provider: its own http(s) address, else its saved file uploaded. */
export async function sourceAddress(
  port: ImageHostPort,
  provider: ProviderConfig,
  source: SourceResult,
  ownedRoots: readonly string[],
): Promise<string> {
  const remote = remoteAddressOf(source);
  if (remote) return remote;
  if (!source.filePath) throw new Error(NO_IMAGE_URL);
  const uploaded = await uploadReferenceImage(
    port,
    provider,
    { id: 'source', name: source.name, mime: 'image/png', size: 0, localPath: source.filePath, previewUrl: '' },
    { ownedRoots },
  );
  return uploaded.remoteUrl as string;
}

interface Attempt {
  provider: ProviderConfig;
  model: string;
  results: BatchSlotResult[];
  providerTaskIds: string[];
}

export async function runCustomStep(input: CustomStepInput): Promise<CustomStepResult> {
  const { store } = input;
  const spec = TASK_TYPES[input.type];
  const runId = `run_${crypto.randomUUID()}`;
  const task = store.enqueueTask({
    toolId: CUSTOM_TOOL_ID,
    toolName: CUSTOM_TOOL_NAME,
    platformId: CUSTOM_PLATFORM_ID,
    providerId: input.provider.id,
    prompt: input.prompt,
    inputSummary: input.inputSummary,
    metadata: { managedByTool: true },
  });
  const params = {
    taskType: input.type,
    slotCount: input.slots.length,
    referenceCount: input.references.length,
    sourceImageCount: input.sources.length,
    resolution: spec.resolution,
    size: spec.ratio,
  };
  store.updateTask(task.id, {
    status: 'running',
    progress: 8,
    platformId: CUSTOM_PLATFORM_ID,
    providerId: input.provider.id,
    productName: input.productName,
    modelName: input.model,
    format: 'png',
    aspectRatio: spec.ratio,
    resolution: spec.resolution,
    generationParams: params,
    metadata: { runId, taskType: input.type, managedByTool: true, providerId: input.provider.id, model: input.model },
  });
  const createdAt = new Date().toISOString();
  store.saveToolRun({
    id: runId,
    taskId: task.id,
    toolId: CUSTOM_TOOL_ID,
    toolName: CUSTOM_TOOL_NAME,
    mode: 'queued',
    platformId: CUSTOM_PLATFORM_ID,
    providerId: input.provider.id,
    productName: input.productName,
    inputSummary: input.inputSummary,
    inputPayload: params,
    assetIds: [],
    status: 'running',
    createdAt,
    updatedAt: createdAt,
  });
  store.log([
    plain(input, `custom_product_image.${input.type}`, '定制类产品生图任务已开始。', {
      category: 'task',
      taskId: task.id,
    }),
  ]);
  for (const slot of input.slots)
    input.onSlot(slot.id, { state: 'running', errorSummary: undefined, providerTaskId: undefined });

  try {
    const attempt = await runWithProviderFailover<Attempt>(
      input.routing,
      'image',
      async ({ route }) => {
        const provider = route.provider;
        const nowMs = Date.now();
        const references: (ReferenceImage & { kind: string })[] = [];
        for (const reference of input.references) {
          if (isRemoteReferenceFresh(reference, provider.id, nowMs)) references.push(reference);
          else
            references.push({
              ...(await uploadReferenceImage(input.port, provider, reference, { ownedRoots: input.ownedRoots, nowMs })),
              kind: reference.kind,
            });
        }
        input.onReferences?.(references);
        const sourceUrls: string[] = [];
        for (const source of input.sources)
          sourceUrls.push(await sourceAddress(input.port, provider, source, input.ownedRoots));
        store.log([
          plain(input, 'custom_product_image.references_uploaded', '定制品参考图远程 URL 已准备完成', {
            taskId: task.id,
          }),
        ]);
        const urls = [
          ...references.map((reference) => reference.remoteUrl ?? '').filter((url) => url !== ''),
          ...sourceUrls,
        ];
        if (urls.length === 0) throw new Error(NO_IMAGE_URL);
        store.updateTask(task.id, { progress: 18, providerId: provider.id, modelName: route.model });
        const outcome = await runImageBatches({
          port: input.port,
          provider,
          model: route.model,
          slots: input.slots.map((slot) => ({
            id: slot.id,
            outputType: spec.kind,
            size: spec.ratio,
            title: slot.title,
          })),
          imageUrls: urls,
          maxBatchCount: input.onePerTask ? 1 : undefined,
          buildRequest: (batch) =>
            buildCustomRequest({
              type: input.type,
              model: route.model,
              productName: input.productName,
              prompt: input.prompt,
              slotTitles: batch.map((slot) => slot.title),
              referenceUrls: urls,
            }),
          buildAssetTitle: (slot) => `${input.productName}-${slot.title}`,
          buildAssetMetadata: (slot) => ({
            runId,
            taskType: input.type,
            slotId: slot.id,
            slotTitle: slot.title,
            referenceRemoteUrls: references.map((reference) => reference.remoteUrl),
            sourceImageUrls: sourceUrls,
          }),
          taskId: task.id,
          toolId: CUSTOM_TOOL_ID,
          toolName: CUSTOM_TOOL_NAME,
          platformId: CUSTOM_PLATFORM_ID,
          productName: input.productName,
          polling: input.polling,
          onBatchSubmitted: ({ batch, batchIndex, batchCount, taskId }) => {
            for (const slot of batch) input.onSlot(slot.id, { providerTaskId: taskId });
            store.updateTask(task.id, {
              progress: Math.min(76, Math.round(28 + (batchIndex / Math.max(1, batchCount)) * 48)),
            });
          },
        });
        const saved = outcome.results.some((result) => result.status === 'succeeded');
        // A task the provider failed stays this step's result; other errors may move to the next provider.
        if (!saved && outcome.firstError instanceof Error && !(outcome.firstError instanceof ProviderTaskFailure))
          throw outcome.firstError;
        return { provider, model: route.model, results: outcome.results, providerTaskIds: outcome.providerTaskIds };
      },
      {
        toolId: CUSTOM_TOOL_ID,
        toolName: CUSTOM_TOOL_NAME,
        eventPrefix: 'custom_product_image',
        taskId: task.id,
        platformId: CUSTOM_PLATFORM_ID,
        routeFilter: (route) => CUSTOM_PROVIDERS.includes(route.provider.id),
        routeFilterLabel: '定制品任务式图片生成 Provider',
        metadata: { runId },
      },
    );
    const assetIds: string[] = [];
    for (const result of attempt.results) {
      if (result.status === 'succeeded' && result.asset) {
        const recorded = store.recordAsset({ asset: result.asset });
        assetIds.push(recorded.id);
        input.onSlot(result.slot.id, {
          state: 'ready',
          sourceUrl: recorded.uri,
          remoteUrl: result.remoteUrl,
          filePath: recorded.filePath,
          assetId: recorded.id,
          providerTaskId: result.providerTaskId,
          errorSummary: undefined,
        });
      } else {
        input.onSlot(result.slot.id, {
          state: 'failed',
          errorSummary: result.errorSummary || '图片生成失败。',
          providerTaskId: result.providerTaskId,
        });
      }
    }
    const missing = input.slots.length - assetIds.length;
    const status = assetIds.length > 0 ? 'succeeded' : 'failed';
    const errorSummary = missing > 0 ? `有 ${missing} 张图片生成失败。` : undefined;
    store.updateTask(task.id, {
      status,
      progress: 100,
      outputAssetIds: assetIds,
      providerTaskIds: attempt.providerTaskIds,
      providerId: attempt.provider.id,
      modelName: attempt.model,
      errorSummary,
    });
    store.updateToolRun(runId, { status, assetIds, errorSummary, updatedAt: new Date().toISOString() });
    store.log([
      plain(
        input,
        `custom_product_image.${input.type}_finished`,
        `${input.inputSummary} 完成 ${assetIds.length}/${input.slots.length} 张。`,
        { level: assetIds.length > 0 ? 'info' : 'warning', category: 'task', taskId: task.id },
      ),
    ]);
    return {
      saved: assetIds.length,
      status,
      message:
        status === 'failed'
          ? (attempt.results.find((result) => result.errorSummary)?.errorSummary ?? STEP_FAILED_FALLBACK)
          : undefined,
    };
  } catch (error) {
    const message = (error instanceof Error && error.message) || STEP_FAILED_FALLBACK;
    for (const slot of input.slots) input.onSlot(slot.id, { state: 'failed', errorSummary: message });
    store.updateTask(task.id, { status: 'failed', progress: 100, errorSummary: message });
    store.updateToolRun(runId, { status: 'failed', errorSummary: message, updatedAt: new Date().toISOString() });
    store.log([
      createProviderErrorLogEntry({
        toolId: CUSTOM_TOOL_ID,
        toolName: CUSTOM_TOOL_NAME,
        event: `custom_product_image.${input.type}_failed`,
        message: '定制品生图失败',
        fallbackMessage: STEP_FAILED_FALLBACK,
        error,
        taskId: task.id,
        providerId: input.provider.id,
        platformId: CUSTOM_PLATFORM_ID,
        source: 'CustomProductImageTool.runImageTask',
      }),
    ]);
    return { saved: 0, status: 'failed', message };
  }
}
