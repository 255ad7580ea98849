// One marketing-image run: task and tool-run records, provider failover around reference upload and the
// batches, then the gallery assets and the closing records. An attempt that saved at least one picture is
// a result, never a reason to fail over: trying the next provider would pay for the same pictures twice.
import { runWithProviderFailover } from '../../providers/routing';
import type { TaskRecord } from '../../runtime/records';
import type { ReferenceImage } from '../shared/pipeline';
import { generateWithProvider, uploadRunReferences } from './marketingAttempt';
import { MARKETING_PROVIDERS, MARKETING_TOOL_ID, MARKETING_TOOL_NAME } from './marketingModel';
import { generationParameters } from './marketingRequest';
import { recordRunFailure } from './marketingRunFailure';
import { runLogEntry } from './marketingRunLog';
import { recordRunOutcome } from './marketingRunOutcome';
import type { AttemptOutcome, MarketingRunInput, MarketingRunResult, RunSlot, RunStage } from './marketingRunTypes';
import { twoDigits, type ResultSlot } from './marketingSlots';

export {
  FAILURE_RECORD_FALLBACK,
  NO_SAVED_RESULT,
  REFERENCE_NOT_UPLOADABLE,
  RUN_FAILED_FALLBACK,
  SLOT_FAILED_FALLBACK,
  type MarketingRunInput,
  type MarketingRunResult,
} from './marketingRunTypes';
export { buildMarketingRequest } from './marketingRequest';
export { galleryAsset } from './marketingRunOutcome';

export async function runMarketingGeneration(input: MarketingRunInput): Promise<MarketingRunResult> {
  const { store } = input;
  const n = input.count;
  const runSlots: ResultSlot[] = input.slots.slice(0, n).map((slot, index) => ({
    id: slot.id,
    title: `${input.scenario.label} ${twoDigits(index + 1)}`,
    state: 'running',
  }));
  input.onSlots?.(() => runSlots.map((slot) => ({ ...slot })));
  const generationParams = generationParameters(input);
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
      runLogEntry(input, {
        category: 'task',
        event: 'marketing_image.generate_started',
        message: '营销生图任务已开始',
        taskId,
        metadata: generationParams,
      }),
    ]);

    const stage: RunStage = { input, taskId, baseMetadata };
    const batchSlots: RunSlot[] = runSlots.map((slot, position) => ({
      id: slot.id,
      outputType: 'main',
      size: input.ratio,
      position,
    }));
    // References uploaded by one attempt stay with the run, so a later attempt reuses what it can.
    let references: ReferenceImage[] = [...input.references];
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
        references = await uploadRunReferences(stage, provider, references);
        return generateWithProvider(stage, provider, route.model, batchSlots, references);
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
    return recordRunOutcome(stage, outcome, generationParams, started);
  } catch (error) {
    return recordRunFailure(input, { error, task, toolRunSaved, started, inputSummary, generationParams });
  }
}
