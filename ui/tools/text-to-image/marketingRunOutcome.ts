// The close of a marketing-image run that reached a result: the saved pictures recorded as gallery assets,
// the slots filled, and the task, the tool run and the log closed with the counts.
import type { AssetRecord } from '../../runtime/records';
import type { GenerationParameters } from './marketingRequest';
import { runLogEntry } from './marketingRunLog';
import { SLOT_FAILED_FALLBACK, type AttemptOutcome, type MarketingRunResult, type RunStage } from './marketingRunTypes';
import type { ResultSlot } from './marketingSlots';

/** An asset as the gallery keeps it: no prompt, no remote address, the run's parameters merged in. */
export function galleryAsset(asset: AssetRecord, params: Record<string, unknown>): AssetRecord {
  const { prompt: _prompt, remoteUrl: _remote, ...rest } = asset;
  const metadata = { ...(asset.metadata ?? {}), ...params };
  for (const key of ['sourceRemoteUrl', 'remoteUrl', 'prompt', 'finalPrompt', 'agentPrompt']) delete metadata[key];
  return { ...rest, generationParams: { ...(asset.generationParams ?? {}), ...params }, metadata };
}

/** Stage asset_recording and the closing records; `started` is when the run began. */
export function recordRunOutcome(
  { input, taskId, baseMetadata }: RunStage,
  outcome: AttemptOutcome,
  generationParams: GenerationParameters,
  started: number,
): MarketingRunResult {
  const { store } = input;
  const n = input.count;
  store.updateTask(taskId, { metadata: { ...baseMetadata, stage: 'asset_recording' } });
  store.log([
    runLogEntry(input, {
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
    runLogEntry(input, {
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
}
