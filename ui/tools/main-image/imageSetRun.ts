// One run of the image-set tool from the click to the last saved picture: the task and tool-run records,
// the reference uploads, one prompt per picture, the provider tasks (through the set runner) and the
// closing records, notice and log entries. The view only supplies its state and shows the callbacks.
import type { ProviderConfig } from '../../providers/catalog';
import { normalizeAppError } from '../../core/errors';
import { createProviderErrorLogEntry, createToolLogEntry, type RoutingContext } from '../../providers/routing';
import type { VisualTemplate } from './catalogue';
import type { ImageHostPort } from '../shared/hostPort';
import { OUTPUT_KIND_INFO, type OutputKind } from '../shared/outputKinds';
import {
  prepareReferences,
  type ImagePlatform,
  type PollOptions,
  type ReferenceImage,
  type Resolution,
} from '../shared/pipeline';
import type { ConfigRow, ImageRecipe, StoryboardSlot } from './planning';
import { buildPromptRecord } from './prompts';
import { planSlots, remoteUrls, type SlotPlan } from './slotPlan';
import {
  SUITE_TOOL_ID,
  SUITE_TOOL_NAME,
  runSuiteChunks,
  type SlotCancellation,
  summarizeSuite,
  type SlotPatch,
  type SlotStatus,
  type SuiteSlot,
  type SuiteRunOutcome,
  type SuiteSummary,
} from './suiteRun';
import type { ToolRunStore } from '../shared/runStore';

export const NO_RUNNABLE_SLOTS = '当前没有可生成的图片占位。';
export const RUN_FAILED_FALLBACK = '套图生成失败。';

/** The runtime-store operations a run writes through (a subset of the tool's runtime context). */
export interface RunSlot extends SuiteSlot {
  status: SlotStatus;
}

export interface ImageSetRunInput {
  store: ToolRunStore;
  port: ImageHostPort;
  routing: RoutingContext;
  provider: ProviderConfig;
  model: string;
  runId: string;
  /** One kind ("单独生成"), or the whole set. */
  targetType: OutputKind | 'all';
  slots: readonly RunSlot[];
  rows: readonly ConfigRow[];
  recipes: readonly ImageRecipe[];
  storyboard: readonly StoryboardSlot[];
  productName: string;
  brandName: string;
  productBrief: string;
  language: string;
  resolution: Resolution;
  platform: ImagePlatform;
  template: VisualTemplate;
  references: readonly ReferenceImage[];
  ownedRoots: readonly string[];
  agentTrace: Record<string, unknown>;
  polling?: PollOptions;
  cancellation?: SlotCancellation;
  onSlot?: (slotId: string, patch: Partial<SlotPatch> & { status: SlotStatus }) => void;
  onNotice?: (notice: string) => void;
  onReferences?: (references: ReferenceImage[]) => void;
}

export interface ImageSetRunResult {
  taskId?: string;
  summary?: SuiteSummary;
  notice: string;
}

const BUSY: ReadonlySet<SlotStatus> = new Set(['submitted', 'polling', 'downloading']);

/** The slots a run takes: of the kind asked for, and not already at the provider. */
export function runnableSlots<T extends RunSlot>(slots: readonly T[], targetType: OutputKind | 'all'): T[] {
  return slots.filter((slot) => (targetType === 'all' || slot.outputType === targetType) && !BUSY.has(slot.status));
}

function log(
  input: ImageSetRunInput,
  entry: Omit<Parameters<typeof createToolLogEntry>[0], 'toolId' | 'toolName'>,
): void {
  input.store.log([
    createToolLogEntry({
      toolId: SUITE_TOOL_ID,
      toolName: SUITE_TOOL_NAME,
      providerId: input.provider.id,
      platformId: input.platform.id,
      ...entry,
      metadata: {
        productName: input.productName,
        productImageCount: input.references.length,
        ...(entry.metadata ?? {}),
      },
    }),
  ]);
}

/** One run: open the records, upload the references, plan the pictures, generate them, close the records. */
export async function runImageSet(input: ImageSetRunInput): Promise<ImageSetRunResult> {
  const slots = runnableSlots(input.slots, input.targetType);
  if (slots.length === 0) return skipRun(input);
  const run = openRun(input, slots);
  try {
    const references = await uploadReferences(input, run);
    const plan = planSlots(input, run.slots, references);
    const outcome = await generateSlots(input, run, plan, references);
    return finishRun(input, run, plan, outcome);
  } catch (error) {
    return failRun(input, run, error);
  }
}

/** What the steps of a run share once its task is open. */
export interface OpenRun {
  taskId: string;
  slots: RunSlot[];
  /** The task's metadata every later update starts from. */
  baseMetadata: Record<string, unknown>;
  /** When the upload started: durations count from here. */
  started: number;
}

/** Nothing to run: a warning, the notice, and no records. */
export function skipRun(input: ImageSetRunInput): ImageSetRunResult {
  log(input, {
    level: 'warning',
    event: 'image_suite.submit_skipped',
    message: '电商套图生成未提交，没有可生成占位',
    source: 'MainImageTool.submitSuite',
  });
  input.onNotice?.(NO_RUNNABLE_SLOTS);
  return { notice: NO_RUNNABLE_SLOTS };
}

/** The notice, the running task, the tool run and the submit entry; every slot goes to "uploading". */
export function openRun(input: ImageSetRunInput, slots: RunSlot[]): OpenRun {
  const n = slots.length;
  input.onNotice?.(`已使用 ${input.provider.name} 开始生成 ${n} 张图片，可移动窗口或切换到其他工具。`);
  const kindLabel = input.targetType === 'all' ? '' : OUTPUT_KIND_INFO[input.targetType].label;
  const setRecord = buildPromptRecord({
    productName: input.productName,
    brandName: input.brandName,
    productBrief: input.productBrief,
    language: input.language,
    platform: input.platform,
    template: input.template,
    outputType: input.targetType === 'all' ? 'main' : input.targetType,
    count: n,
    size: slots[0].size,
    productImageUrls: remoteUrls(input.references),
    legacyPlanAvailable: false,
  });
  delete setRecord.output;
  const promptJson = JSON.stringify(setRecord);
  const task = input.store.enqueueTask({
    toolId: SUITE_TOOL_ID,
    toolName: kindLabel ? `${SUITE_TOOL_NAME} · ${kindLabel}` : SUITE_TOOL_NAME,
    platformId: input.platform.id,
    providerId: input.provider.id,
    prompt: promptJson,
    inputSummary: `${input.productName} · ${input.platform.name} · ${n} 张`,
    metadata: { managedByTool: true },
  });
  const baseMetadata = {
    runId: input.runId,
    targetType: input.targetType,
    slotCount: n,
    promptJson,
    managedByTool: true,
    providerId: input.provider.id,
    providerName: input.provider.name,
    model: input.model,
  };
  input.store.updateTask(task.id, {
    status: 'running',
    progress: 8,
    productName: input.productName,
    modelName: input.model,
    format: 'png',
    providerId: input.provider.id,
    metadata: baseMetadata,
  });
  const createdAt = new Date().toISOString();
  input.store.saveToolRun({
    id: input.runId,
    toolId: SUITE_TOOL_ID,
    toolName: SUITE_TOOL_NAME,
    mode: 'queued',
    platformId: input.platform.id,
    providerId: input.provider.id,
    productName: input.productName,
    inputSummary: `${input.productName} · ${input.platform.name} · ${n} 张`,
    inputPayload: {
      productName: input.productName,
      brandName: input.brandName,
      productBrief: input.productBrief,
      template: input.template.id,
      agentTrace: input.agentTrace,
      language: input.language,
      model: input.model,
      providerId: input.provider.id,
      providerName: input.provider.name,
      targetType: input.targetType,
      slotCount: n,
      productImageCount: input.references.length,
      recipeCount: input.recipes.length,
    },
    assetIds: [],
    status: 'running',
    createdAt,
    updatedAt: createdAt,
  });
  log(input, {
    event: 'image_suite.submitted',
    message: '电商套图生成任务已提交',
    taskId: task.id,
    source: 'MainImageTool.submitSuite',
    metadata: {
      runId: input.runId,
      targetType: input.targetType,
      slotCount: n,
      model: input.model,
      template: input.template.id,
      resolution: input.resolution,
      language: input.language,
      ...input.agentTrace,
    },
  });
  for (const slot of slots) input.onSlot?.(slot.id, { status: 'uploading', progress: 8, taskId: task.id });
  return { taskId: task.id, slots, baseMetadata, started: Date.now() };
}

/** The references at the run's first provider, handed back to the view and logged. */
export async function uploadReferences(input: ImageSetRunInput, run: OpenRun): Promise<ReferenceImage[]> {
  const { ownedRoots } = input;
  const uploaded = await prepareReferences(input.port, input.provider, input.references, { ownedRoots });
  input.onReferences?.(uploaded.references);
  log(input, {
    event: 'image_suite.references_uploaded',
    message: '商品主体图远程 URL 已准备完成',
    taskId: run.taskId,
    metadata: { count: uploaded.references.length, reused: uploaded.reused },
  });
  return uploaded.references;
}

/** The planned pictures at the provider (through the set runner), with the task's progress and slot entries. */
export function generateSlots(
  input: ImageSetRunInput,
  run: OpenRun,
  plan: SlotPlan<RunSlot>,
  references: readonly ReferenceImage[],
): Promise<SuiteRunOutcome> {
  const { taskId, baseMetadata } = run;
  let progressMetadata: Record<string, unknown> = {
    promptUnitCount: plan.units.length,
    promptBlueprints: plan.promptBlueprints,
  };
  return runSuiteChunks({
    port: input.port,
    routing: input.routing,
    provider: input.provider,
    model: input.model,
    runId: input.runId,
    taskId,
    slots: plan.runSlots,
    units: plan.suiteUnits,
    references,
    ownedRoots: input.ownedRoots,
    base: {
      productName: input.productName,
      brandName: input.brandName,
      sellingPoints: input.productBrief,
      language: input.language,
      platform: input.platform,
      resolution: input.resolution,
    },
    polling: input.polling,
    cancellation: input.cancellation,
    recordAsset: (asset) => input.store.recordAsset({ asset }),
    onSlot: (slotId, patch) => {
      input.onSlot?.(slotId, patch);
      const slot = plan.runSlots.find((item) => item.id === slotId);
      if (slot) logSlotOutcome(input, taskId, slot, patch);
    },
    onReferencesPrepared: (prepared) => input.onReferences?.(prepared),
    onTaskSubmitted: (chunk, providerTaskId, provider) =>
      log(input, {
        event: 'image_suite.provider_task_submitted',
        message: '电商套图生成 Provider 任务已提交',
        taskId,
        providerId: provider.id,
        metadata: {
          groupId: chunk.id,
          outputType: chunk.slots[0].outputType,
          size: chunk.slots[0].size,
          slotIds: chunk.slots.map((slot) => slot.id),
          providerTaskId,
        },
      }),
    onFailover: (notice) => input.onNotice?.(notice),
    onPlanned: (chunks, concurrency) => {
      progressMetadata = {
        ...progressMetadata,
        providerSlotConcurrency: concurrency,
        providerGroupCount: chunks.length,
      };
      input.store.updateTask(taskId, {
        progress: 20,
        metadata: { ...baseMetadata, ...progressMetadata, finishedSlots: 0 },
      });
    },
    onTaskProgress: (progress, finishedSlots) =>
      input.store.updateTask(taskId, { progress, metadata: { ...baseMetadata, ...progressMetadata, finishedSlots } }),
  });
}

/** A finished slot's entry: done, failed at the provider, or generated but not saved. */
function logSlotOutcome(input: ImageSetRunInput, taskId: string, slot: RunSlot, patch: SlotPatch): void {
  if (patch.status !== 'succeeded' && patch.status !== 'failed') return;
  const label = `${OUTPUT_KIND_INFO[slot.outputType].shortLabel} ${slot.index + 1}`;
  const metadata = { slotId: slot.id, providerTaskId: patch.providerTaskId };
  if (patch.status === 'succeeded') {
    log(input, {
      category: 'task',
      event: 'image_suite.slot_succeeded',
      message: `${label} 生成完成`,
      taskId,
      metadata,
    });
    return;
  }
  const local = patch.errorSummary?.startsWith('图片已生成但未入库：') === true;
  log(input, {
    level: 'error',
    category: local ? 'storage' : 'task',
    event: local ? 'image_suite.slot_local_save_failed' : 'image_suite.slot_failed',
    message: local ? `${label} 已生成但本地入库失败` : `${label} 生成失败`,
    detail: patch.errorSummary,
    taskId,
    metadata,
  });
}

/** The closing task and tool-run records, the finish entry and the notice. */
export function finishRun(
  input: ImageSetRunInput,
  run: OpenRun,
  plan: SlotPlan<RunSlot>,
  outcome: SuiteRunOutcome,
): ImageSetRunResult {
  const n = run.slots.length;
  const summary = summarizeSuite(outcome.results, n);
  const slotResults = outcome.results;
  const remoteSlots = slotResults.filter((result) => result.remoteUrl !== undefined).map((result) => result.slotId);
  const failedSlots = slotResults.filter((result) => result.status === 'failed').map((result) => result.slotId);
  const pendingLocalSlots = slotResults
    .filter((result) => result.status === 'remote_ready')
    .map((result) => result.slotId);
  const completedAt = new Date().toISOString();
  const generationParams = {
    targetType: input.targetType,
    slotCount: n,
    providerSlotConcurrency: outcome.concurrency,
    providerGroupCount: outcome.chunks.length,
    promptUnitCount: plan.units.length,
    promptBlueprints: plan.promptBlueprints,
  };
  const counts = {
    providerGeneratedCount: summary.remote,
    localAssetCount: summary.local,
    providerFailedCount: summary.failed,
    pendingLocalCount: summary.pending,
  };
  input.store.updateTask(run.taskId, {
    status: summary.taskStatus,
    progress: 100,
    outputAssetIds: outcome.assetIds,
    errorSummary: summary.errorSummary || undefined,
    providerTaskIds: outcome.providerTaskIds,
    aspectRatio: plan.runSlots[0].size,
    resolution: input.resolution,
    durationMs: Date.now() - run.started,
    generationParams,
    metadata: {
      ...run.baseMetadata,
      ...generationParams,
      assetIds: outcome.assetIds,
      providerTaskIds: outcome.providerTaskIds,
      slotResults,
      remoteSlots,
      failedSlots,
      pendingLocalSlots,
      ...counts,
      failedCount: summary.failed + summary.pending,
      completedAt,
    },
  });
  input.store.updateToolRun(input.runId, {
    status: summary.taskStatus,
    assetIds: outcome.assetIds,
    errorSummary: summary.errorSummary || undefined,
    updatedAt: completedAt,
    outputPayload: {
      assetIds: outcome.assetIds,
      providerTaskIds: outcome.providerTaskIds,
      slotResults,
      remoteSlots,
      failedSlots,
      pendingLocalSlots,
      ...counts,
      promptUnits: plan.units,
      durationMs: Date.now() - run.started,
      completedAt,
    },
  });
  log(input, {
    level: summary.failed + summary.pending > 0 ? 'warning' : 'info',
    category: 'task',
    event: 'image_suite.finished',
    message: `电商套图生成完成：第三方生成 ${summary.remote}/${n} 张，本地入库 ${summary.local} 张`,
    taskId: run.taskId,
    source: 'MainImageTool.submitSuite',
    metadata: { runId: input.runId, ...counts },
  });
  input.onNotice?.(summary.notice);
  return { taskId: run.taskId, summary, notice: summary.notice };
}

/** A run stopped before its pictures were through: every slot, the task and the tool run fail with one message. */
export function failRun(input: ImageSetRunInput, run: OpenRun, error: unknown): ImageSetRunResult {
  const message = normalizeAppError(error, { fallbackMessage: RUN_FAILED_FALLBACK }).detail || RUN_FAILED_FALLBACK;
  for (const slot of run.slots) input.onSlot?.(slot.id, { status: 'failed', progress: 100, errorSummary: message });
  input.store.updateTask(run.taskId, { status: 'failed', progress: 100, errorSummary: message });
  const updatedAt = new Date().toISOString();
  input.store.updateToolRun(input.runId, { status: 'failed', errorSummary: message, updatedAt });
  input.store.log([
    createProviderErrorLogEntry({
      toolId: SUITE_TOOL_ID,
      toolName: SUITE_TOOL_NAME,
      event: 'image_suite.failed',
      message: '电商套图生成失败',
      error,
      taskId: run.taskId,
      providerId: input.provider.id,
      platformId: input.platform.id,
      source: 'MainImageTool.submitSuite',
      metadata: { runId: input.runId, productName: input.productName },
    }),
  ]);
  input.onNotice?.(message);
  return { taskId: run.taskId, notice: message };
}
