// One marketing-image run: task and tool-run records, provider failover around reference upload and the
// batches, then the gallery assets and the closing records. An attempt that saved at least one picture is
// a result, never a reason to fail over: trying the next provider would pay for the same pictures twice.
import type { ProviderConfig } from '../../providers/catalog';
import { normalizeAppError } from '../../core/errors';
import type { LogEntry } from '../../core/logEntries';
import { normalizeLogEntry } from '../../core/logEntries';
import { createProviderErrorLogEntry, runWithProviderFailover, type RoutingContext } from '../../providers/routing';
import type { AssetRecord, TaskRecord } from '../../runtime/records';
import { ProviderTaskFailure, runImageBatches, type BatchSlot, type BatchSlotResult } from '../shared/batchRunner';
import type { ImageHostPort } from '../shared/hostPort';
import {
  uploadReferenceImage,
  type GenerationRequest,
  type ImagePlatform,
  type PollOptions,
  type ReferenceImage,
  type Resolution,
} from '../shared/pipeline';
import {
  MARKETING_PROVIDERS,
  MARKETING_TOOL_ID,
  MARKETING_TOOL_NAME,
  NEGATIVE_PROMPT,
  findPurpose,
  type MarketingMode,
  type Scenario,
} from './marketingModel';
import { isReusableFor } from './marketingReferences';
import { twoDigits, type ResultSlot } from './marketingSlots';
import type { ToolRunStore } from '../shared/runStore';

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

interface RunSlot extends BatchSlot {
  position: number;
}

interface AttemptOutcome {
  provider: ProviderConfig;
  model: string;
  results: BatchSlotResult[];
  providerTaskIds: string[];
  references: ReferenceImage[];
}

const plain = (
  input: MarketingRunInput,
  entry: {
    level?: 'info' | 'warning' | 'error';
    category?: string;
    event: string;
    message: string;
    detail?: string;
    taskId?: string;
    providerId?: string;
    metadata?: Record<string, unknown>;
  },
): LogEntry =>
  normalizeLogEntry({
    level: entry.level ?? 'info',
    category: entry.category ?? 'provider',
    scope: MARKETING_TOOL_NAME,
    event: entry.event,
    message: entry.message,
    detail: entry.detail,
    taskId: entry.taskId,
    providerId: entry.providerId ?? input.provider.id,
    platformId: input.profile.id,
    source: 'MarketingImageTool.submitGeneration',
    metadata: {
      runId: input.runId,
      toolId: MARKETING_TOOL_ID,
      toolName: MARKETING_TOOL_NAME,
      ...(entry.metadata ?? {}),
    },
  });

/** The per-request record: the run's prompt unit and the scenario as the pipeline's platform. */
export function buildMarketingRequest(
  input: Pick<
    MarketingRunInput,
    'productLabel' | 'brief' | 'language' | 'picturePrompt' | 'profile' | 'ratio' | 'resolution' | 'scenario'
  >,
  model: string,
  count: number,
  imageUrls: readonly string[],
  uuid: () => string = () => crypto.randomUUID(),
): GenerationRequest & { promptUnit: Record<string, unknown> & { id: string; prompt: string } } {
  const promptUnit = {
    id: `prompt_unit_${uuid()}`,
    outputType: 'main',
    index: 0,
    size: input.ratio,
    objective: 'click',
    role: input.scenario.label,
    prompt: input.picturePrompt,
    negativePrompt: NEGATIVE_PROMPT,
    productImageUrls: [...imageUrls],
    referenceUsage: imageUrls.length > 0 ? 'product-subject' : 'none',
  };
  return {
    model,
    productName: input.productLabel,
    brandName: '',
    category: 'marketing-image',
    sellingPoints: input.brief,
    platform: input.profile,
    language: input.language,
    outputType: 'main',
    consistencyRules: ['参考图用于商品主体、场景或风格约束，不复制无授权品牌元素。'],
    extraPrompt: input.picturePrompt,
    size: input.ratio,
    resolution: input.resolution,
    count,
    promptUnit,
  };
}

/** An asset as the gallery keeps it: no prompt, no remote address, the run's parameters merged in. */
export function galleryAsset(asset: AssetRecord, params: Record<string, unknown>): AssetRecord {
  const { prompt: _prompt, remoteUrl: _remote, ...rest } = asset;
  const metadata = { ...(asset.metadata ?? {}), ...params };
  for (const key of ['sourceRemoteUrl', 'remoteUrl', 'prompt', 'finalPrompt', 'agentPrompt']) delete metadata[key];
  return { ...rest, generationParams: { ...(asset.generationParams ?? {}), ...params }, metadata };
}

export async function runMarketingGeneration(input: MarketingRunInput): Promise<MarketingRunResult> {
  const { store } = input;
  const n = input.count;
  const runSlots: ResultSlot[] = input.slots.slice(0, n).map((slot, index) => ({
    id: slot.id,
    title: `${input.scenario.label} ${twoDigits(index + 1)}`,
    state: 'running',
  }));
  input.onSlots?.(() => runSlots.map((slot) => ({ ...slot })));
  const generationParams = {
    mode: input.mode,
    scenarioId: input.scenario.id,
    scenarioName: input.scenario.label,
    scenarioPlatformId: input.scenario.platformId,
    scenarioPlatformName: input.scenario.platformLabel,
    platformChoiceId: input.scenario.platformId,
    purposeId: input.scenario.purposeId,
    purposeName: findPurpose(input.scenario.purposeId).label,
    styleId: input.styleId,
    styleName: input.styleName,
    ratio: input.ratio,
    count: n,
    resolution: input.resolution,
    language: input.language,
  };
  const inputSummary = `${input.productLabel} · ${input.scenario.label} · ${n} 张`;
  let task: TaskRecord | undefined;
  let toolRunSaved = false;
  const started = Date.now();
  try {
    task = store.enqueueTask({
      toolId: MARKETING_TOOL_ID,
      toolName: MARKETING_TOOL_NAME,
      platformId: input.profile.id,
      providerId: input.provider.id,
      prompt: input.picturePrompt,
      inputSummary,
      metadata: { managedByTool: true },
    });
    const taskId = task.id;
    const baseMetadata = {
      runId: input.runId,
      managedByTool: true,
      stage: 'preflight',
      ...generationParams,
      referenceCount: input.references.length,
    };
    store.updateTask(taskId, {
      status: 'running',
      progress: 8,
      productName: input.productLabel,
      modelName: input.model,
      providerId: input.provider.id,
      format: 'png',
      aspectRatio: input.ratio,
      resolution: input.resolution,
      generationParams,
      metadata: baseMetadata,
    });
    const createdAt = new Date().toISOString();
    store.saveToolRun({
      id: input.runId,
      taskId,
      toolId: MARKETING_TOOL_ID,
      toolName: MARKETING_TOOL_NAME,
      mode: 'queued',
      platformId: input.profile.id,
      providerId: input.provider.id,
      productName: input.productLabel,
      inputSummary,
      inputPayload: {
        ...generationParams,
        briefLength: input.brief.length,
        referenceCount: input.references.length,
        ...input.agentFields,
        ...input.extraPayload,
        providerId: input.provider.id,
        model: input.model,
      },
      assetIds: [],
      status: 'running',
      createdAt,
      updatedAt: createdAt,
    });
    toolRunSaved = true;
    input.onNotice?.(`已使用 ${input.provider.name} 提交 ${n} 张营销图片生成。`);
    store.log([
      plain(input, {
        category: 'task',
        event: 'marketing_image.generate_started',
        message: '营销生图任务已开始',
        taskId,
        metadata: generationParams,
      }),
    ]);

    const batchSlots: RunSlot[] = runSlots.map((slot, position) => ({
      id: slot.id,
      outputType: 'main',
      size: input.ratio,
      position,
    }));
    let references = [...input.references];
    const outcome = await runWithProviderFailover<AttemptOutcome>(
      input.routing,
      'image',
      async ({ route, attemptIndex, attemptCount, previousErrors }) => {
        const provider = route.provider;
        if (!MARKETING_PROVIDERS.includes(provider.id))
          throw new Error(
            `${provider.name} 暂未接入营销生图使用的任务式图片生成接口；当前支持 ${MARKETING_PROVIDERS.join(' / ')}。`,
          );
        if (attemptIndex > 0) {
          store.updateTask(taskId, {
            providerId: provider.id,
            modelName: route.model,
            metadata: { ...baseMetadata, failoverAttempt: attemptIndex + 1, attemptCount, previousErrors },
          });
          input.onSlots?.((current) =>
            current.map((slot) =>
              runSlots.some((item) => item.id === slot.id)
                ? { ...slot, state: 'running', errorSummary: undefined, providerTaskId: undefined }
                : slot,
            ),
          );
        }
        // Stage reference_upload: a fresh address at this provider is kept, anything else goes up again.
        store.log([
          plain(input, {
            event: 'marketing_image.reference_upload_started',
            message: references.length > 0 ? '营销生图参考图开始准备远程 URL' : '营销生图无参考图，跳过参考图上传',
            taskId,
            providerId: provider.id,
          }),
        ]);
        const nowMs = Date.now();
        const uploaded: ReferenceImage[] = [];
        for (const reference of references) {
          if (isReusableFor(reference, provider.id, nowMs)) {
            uploaded.push(reference);
            continue;
          }
          if (!reference.file && (reference.localPath === '' || reference.localPath.startsWith('browser-session:')))
            throw new Error(REFERENCE_NOT_UPLOADABLE);
          try {
            uploaded.push(
              await uploadReferenceImage(input.port, provider, reference, { ownedRoots: input.ownedRoots, nowMs }),
            );
          } catch (error) {
            store.log([
              createProviderErrorLogEntry({
                toolId: MARKETING_TOOL_ID,
                toolName: MARKETING_TOOL_NAME,
                event: 'marketing_image.reference_upload_failed',
                message: '营销生图参考图上传失败',
                error,
                taskId,
                providerId: provider.id,
                platformId: input.profile.id,
                source: 'MarketingImageTool.submitGeneration',
              }),
            ]);
            throw error;
          }
        }
        references = uploaded;
        input.onReferences?.(uploaded);
        store.log([
          plain(input, {
            event: 'marketing_image.reference_upload_finished',
            message: '营销生图参考图远程 URL 已准备完成',
            taskId,
            providerId: provider.id,
            metadata: { count: uploaded.length },
          }),
        ]);
        store.updateTask(taskId, { progress: 18, metadata: { ...baseMetadata, stage: 'provider_generation' } });
        const imageUrls = uploaded.map((reference) => reference.remoteUrl ?? '').filter((url) => url !== '');

        const batch = await runImageBatches<RunSlot>({
          port: input.port,
          provider,
          model: route.model,
          slots: batchSlots,
          imageUrls,
          maxBatchCount: n,
          buildRequest: (_batch, _index, _count, count) => buildMarketingRequest(input, route.model, count, imageUrls),
          buildAssetTitle: (slot) =>
            `${input.scenario.label}-${input.productLabel || '营销图'}-${twoDigits(slot.position + 1)}`,
          buildAssetPrompt: () => '',
          buildAssetMetadata: (slot) => ({ runId: input.runId, slotId: slot.id, scenarioId: input.scenario.id }),
          taskId,
          toolId: MARKETING_TOOL_ID,
          toolName: MARKETING_TOOL_NAME,
          platformId: input.profile.id,
          productName: input.productLabel,
          polling: input.polling,
          onBatchSubmitted: ({ batch: submitted, taskId: providerTaskId }) => {
            input.onSlots?.((current) =>
              current.map((slot) =>
                submitted.some((item) => item.id === slot.id) ? { ...slot, providerTaskId } : slot,
              ),
            );
            store.updateTask(taskId, { progress: 42 });
            store.log([
              plain(input, {
                event: 'marketing_image.provider_task_submitted',
                message: '营销生图 Provider 任务已提交',
                taskId,
                providerId: provider.id,
                metadata: { providerTaskId, slotIds: submitted.map((slot) => slot.id) },
              }),
            ]);
          },
          onBatchFailed: (failure) => {
            input.onSlots?.((current) =>
              current.map((slot) =>
                failure.batch.some((item) => item.id === slot.id)
                  ? { ...slot, state: 'failed', errorSummary: failure.message }
                  : slot,
              ),
            );
            store.updateTask(taskId, {
              progress: Math.max(
                42,
                Math.min(96, 42 + Math.round(((failure.batchIndex + 1) / failure.batchCount) * 44)),
              ),
            });
            store.log([
              plain(input, {
                level: 'warning',
                event: 'marketing_image.provider_batch_failed',
                message: '营销生图 Provider 批次生成失败',
                detail: failure.message,
                taskId,
                providerId: provider.id,
                metadata: {
                  providerTaskId: failure.taskId,
                  statusCode: failure.statusCode,
                  providerErrorCode: failure.providerErrorCode,
                },
              }),
            ]);
          },
          onSlotFailed: (failure) => {
            input.onSlots?.((current) =>
              current.map((slot) =>
                slot.id === failure.slot.id ? { ...slot, state: 'failed', errorSummary: failure.errorSummary } : slot,
              ),
            );
            if (failure.reason === 'provider_failed') return;
            const save = failure.reason === 'asset_save_failed';
            store.log([
              plain(input, {
                level: 'warning',
                category: save ? 'storage' : 'provider',
                event: 'marketing_image.provider_slot_failed',
                message: save ? '营销生图单张结果本地保存失败' : '营销生图 Provider 单张结果缺失',
                detail: failure.errorSummary,
                taskId,
                providerId: provider.id,
                metadata: { slotId: failure.slot.id, providerTaskId: failure.taskId },
              }),
            ]);
          },
        });
        if (!batch.results.some((result) => result.status === 'succeeded')) {
          // A task the provider ran and failed (or that ran out of time) is its verdict on this request: sending
          // it elsewhere would pay again for the same refusal. Other errors keep their status, so a retryable
          // one moves to the next provider.
          if (batch.firstError instanceof ProviderTaskFailure)
            return {
              provider,
              model: route.model,
              results: batch.results,
              providerTaskIds: batch.providerTaskIds,
              references: uploaded,
            };
          if (batch.firstError instanceof Error) throw batch.firstError;
          throw new Error(batch.results.find((result) => result.errorSummary)?.errorSummary ?? NO_SAVED_RESULT);
        }
        return {
          provider,
          model: route.model,
          results: batch.results,
          providerTaskIds: batch.providerTaskIds,
          references: uploaded,
        };
      },
      {
        toolId: MARKETING_TOOL_ID,
        toolName: MARKETING_TOOL_NAME,
        eventPrefix: 'marketing_image',
        taskId,
        platformId: input.profile.id,
        routeFilter: (route) => MARKETING_PROVIDERS.includes(route.provider.id),
        routeFilterLabel: '营销生图任务式图片生成 Provider',
        metadata: { runId: input.runId },
      },
    );

    // Stage asset_recording.
    store.updateTask(taskId, { metadata: { ...baseMetadata, stage: 'asset_recording' } });
    store.log([
      plain(input, {
        event: 'marketing_image.asset_recording_started',
        message: '营销生图结果开始写入画廊资产',
        taskId,
        providerId: outcome.provider.id,
      }),
    ]);
    const assetIds: string[] = [];
    let cost = 0;
    let costed = false;
    const finalSlots = new Map<string, Partial<ResultSlot>>();
    for (const result of outcome.results) {
      if (result.status === 'succeeded' && result.asset) {
        const recorded = store.recordAsset({ asset: galleryAsset(result.asset, generationParams) });
        assetIds.push(recorded.id);
        if (typeof result.asset.costEstimate === 'number') {
          cost += result.asset.costEstimate;
          costed = true;
        }
        finalSlots.set(result.slot.id, {
          state: 'ready',
          sourceUrl: recorded.uri,
          remoteUrl: result.remoteUrl,
          assetId: recorded.id,
          providerTaskId: result.providerTaskId,
          errorSummary: undefined,
        });
      } else {
        finalSlots.set(result.slot.id, {
          state: 'failed',
          errorSummary: result.errorSummary || SLOT_FAILED_FALLBACK,
          providerTaskId: result.providerTaskId,
        });
      }
    }
    input.onSlots?.((current) =>
      current.map((slot) => (finalSlots.has(slot.id) ? { ...slot, ...finalSlots.get(slot.id) } : slot)),
    );

    const ok = assetIds.length;
    const failed = n - ok;
    const status: 'succeeded' | 'failed' = ok > 0 ? 'succeeded' : 'failed';
    const errorSummary = failed > 0 ? `有 ${failed} 张图片生成失败。` : undefined;
    const durationMs = Date.now() - started;
    const counts = { requestedCount: n, succeededCount: ok, failedCount: failed };
    store.updateTask(taskId, {
      status,
      progress: 100,
      outputAssetIds: assetIds,
      providerTaskIds: outcome.providerTaskIds,
      providerId: outcome.provider.id,
      modelName: outcome.model,
      durationMs,
      errorSummary,
      ...(costed ? { costEstimate: cost } : {}),
      metadata: { ...baseMetadata, stage: 'completed', ...counts, assetIds, providerTaskIds: outcome.providerTaskIds },
    });
    store.updateToolRun(input.runId, {
      status,
      assetIds,
      errorSummary,
      updatedAt: new Date().toISOString(),
      outputPayload: { assetIds, ...counts, ...(costed ? { costEstimate: cost } : {}), durationMs },
    });
    const notice = ok > 0 ? `营销生图完成 ${ok}/${n} 张，结果已写入画廊。` : '营销生图失败，请查看系统日志。';
    store.log([
      plain(input, {
        level: failed > 0 ? 'warning' : 'info',
        category: 'task',
        event: 'marketing_image.generate_finished',
        message: `营销生图完成 ${ok}/${n} 张。`,
        taskId,
        providerId: outcome.provider.id,
        metadata: counts,
      }),
    ]);
    input.onNotice?.(notice);
    return { status, notice, taskId, assetIds };
  } catch (error) {
    const normalized = normalizeAppError(error, {
      category: task ? 'provider' : 'validation',
      fallbackMessage: RUN_FAILED_FALLBACK,
    });
    const message = (error instanceof Error && error.message) || normalized.detail || RUN_FAILED_FALLBACK;
    input.onSlots?.((current) =>
      current.map((slot) => (slot.state === 'running' ? { ...slot, state: 'failed', errorSummary: message } : slot)),
    );
    try {
      if (task)
        store.updateTask(task.id, {
          status: 'failed',
          progress: 100,
          errorSummary: message,
          durationMs: Date.now() - started,
        });
      const now = new Date().toISOString();
      if (toolRunSaved) store.updateToolRun(input.runId, { status: 'failed', errorSummary: message, updatedAt: now });
      else
        store.saveToolRun({
          id: input.runId,
          taskId: task?.id,
          toolId: MARKETING_TOOL_ID,
          toolName: MARKETING_TOOL_NAME,
          mode: 'queued',
          platformId: input.profile.id,
          providerId: input.provider.id,
          productName: input.productLabel,
          inputSummary,
          inputPayload: generationParams,
          assetIds: [],
          status: 'failed',
          errorSummary: message,
          createdAt: now,
          updatedAt: now,
        });
    } catch (recordError) {
      store.log([
        plain(input, {
          level: 'error',
          category: 'storage',
          event: 'marketing_image.failure_record_failed',
          message:
            normalizeAppError(recordError, { category: 'storage', fallbackMessage: FAILURE_RECORD_FALLBACK })
              .userMessage || FAILURE_RECORD_FALLBACK,
        }),
      ]);
    }
    store.log([
      createProviderErrorLogEntry({
        toolId: MARKETING_TOOL_ID,
        toolName: MARKETING_TOOL_NAME,
        event: 'marketing_image.generate_failed',
        message: '营销生图生成失败',
        fallbackMessage: RUN_FAILED_FALLBACK,
        error,
        taskId: task?.id,
        providerId: input.provider.id,
        platformId: input.profile.id,
        source: 'MarketingImageTool.submitGeneration',
        metadata: { runId: input.runId },
      }),
    ]);
    input.onNotice?.(message);
    return { status: 'failed', notice: message, taskId: task?.id, assetIds: [] };
  }
}
