// The close of a marketing-image run that failed: running slots marked failed, the task and the tool run
// closed (or the tool run written for the first time), the failure logged and reported.
import { normalizeAppError } from '../../core/errors';
import { createProviderErrorLogEntry } from '../../providers/routing';
import type { TaskRecord } from '../../runtime/records';
import { MARKETING_TOOL_ID, MARKETING_TOOL_NAME } from './marketingModel';
import type { GenerationParameters } from './marketingRequest';
import { runLogEntry } from './marketingRunLog';
import {
  FAILURE_RECORD_FALLBACK,
  RUN_FAILED_FALLBACK,
  type MarketingRunInput,
  type MarketingRunResult,
} from './marketingRunTypes';

export interface RunFailure {
  error: unknown;
  /** The task, when it was queued before the failure. */
  task?: TaskRecord;
  /** Whether the tool run was already saved as running. */
  toolRunSaved: boolean;
  started: number;
  inputSummary: string;
  generationParams: GenerationParameters;
}

export function recordRunFailure(input: MarketingRunInput, failure: RunFailure): MarketingRunResult {
  const { store } = input;
  const { error, task, toolRunSaved, started, inputSummary, generationParams } = failure;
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
      runLogEntry(input, {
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
