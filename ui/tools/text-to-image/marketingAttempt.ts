// One provider attempt of a marketing-image run: the references made reachable at that provider, then the
// batches. A task the provider ran and refused ends the attempt as a result; other failures move on.
import type { ProviderConfig } from '../../providers/catalog';
import { createProviderErrorLogEntry } from '../../providers/routing';
import { ProviderTaskFailure, runImageBatches } from '../shared/batchRunner';
import { uploadReferenceImage, type ReferenceImage } from '../shared/pipeline';
import { MARKETING_TOOL_ID, MARKETING_TOOL_NAME } from './marketingModel';
import { isReusableFor } from './marketingReferences';
import { buildMarketingRequest } from './marketingRequest';
import { runLogEntry } from './marketingRunLog';
import {
  NO_SAVED_RESULT,
  REFERENCE_NOT_UPLOADABLE,
  type AttemptOutcome,
  type RunSlot,
  type RunStage,
} from './marketingRunTypes';
import { twoDigits } from './marketingSlots';

/** Stage reference_upload: a fresh address at this provider is kept, anything else goes up again. */
export async function uploadRunReferences(
  { input, taskId }: RunStage,
  provider: ProviderConfig,
  references: readonly ReferenceImage[],
): Promise<ReferenceImage[]> {
  const { store } = input;
  store.log([
    runLogEntry(input, {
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
  input.onReferences?.(uploaded);
  store.log([
    runLogEntry(input, {
      event: 'marketing_image.reference_upload_finished',
      message: '营销生图参考图远程 URL 已准备完成',
      taskId,
      providerId: provider.id,
      metadata: { count: uploaded.length },
    }),
  ]);
  return uploaded;
}

/** Stage provider_generation: the batches at one provider, the slots following each batch and picture. */
export async function generateWithProvider(
  { input, taskId, baseMetadata }: RunStage,
  provider: ProviderConfig,
  model: string,
  batchSlots: readonly RunSlot[],
  uploaded: ReferenceImage[],
): Promise<AttemptOutcome> {
  const { store } = input;
  store.updateTask(taskId, { progress: 18, metadata: { ...baseMetadata, stage: 'provider_generation' } });
  const imageUrls = uploaded.map((reference) => reference.remoteUrl ?? '').filter((url) => url !== '');

  const batch = await runImageBatches<RunSlot>({
    port: input.port,
    provider,
    model,
    slots: batchSlots,
    imageUrls,
    maxBatchCount: input.count,
    buildRequest: (_batch, _index, _count, count) => buildMarketingRequest(input, model, count, imageUrls),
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
        current.map((slot) => (submitted.some((item) => item.id === slot.id) ? { ...slot, providerTaskId } : slot)),
      );
      store.updateTask(taskId, { progress: 42 });
      store.log([
        runLogEntry(input, {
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
        progress: Math.max(42, Math.min(96, 42 + Math.round(((failure.batchIndex + 1) / failure.batchCount) * 44))),
      });
      store.log([
        runLogEntry(input, {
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
        runLogEntry(input, {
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
  const outcome: AttemptOutcome = {
    provider,
    model,
    results: batch.results,
    providerTaskIds: batch.providerTaskIds,
    references: uploaded,
  };
  if (!batch.results.some((result) => result.status === 'succeeded')) {
    // A task the provider ran and failed (or that ran out of time) is its verdict on this request: sending
    // it elsewhere would pay again for the same refusal. Other errors keep their status, so a retryable
    // one moves to the next provider.
    if (batch.firstError instanceof ProviderTaskFailure) return outcome;
    if (batch.firstError instanceof Error) throw batch.firstError;
    throw new Error(batch.results.find((result) => result.errorSummary)?.errorSummary ?? NO_SAVED_RESULT);
  }
  return outcome;
}
