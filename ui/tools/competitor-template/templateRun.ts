// One competitor-template row at the provider: its two pictures uploaded (shared between rows that use the
// same file at the same time), one generation request with picture one first, the result saved and
// recorded. A retryable provider failure moves the row to the next image provider; a task the provider
// itself failed is the row's result.
import type { ProviderConfig } from '../../providers/catalog';
import { normalizeAppError } from '../../core/errors';
import type { LogEntry } from '../../core/logEntries';
import { normalizeLogEntry } from '../../core/logEntries';
import { createProviderErrorLogEntry, runWithProviderFailover, type RoutingContext } from '../../providers/routing';
import type { AssetRecord } from '../../runtime/records';
import { ProviderTaskFailure, runImageBatches, type BatchSlot } from '../shared/batchRunner';
import type { ImageHostPort } from '../shared/hostPort';
import {
  isRemoteReferenceFresh,
  uploadReferenceImage,
  type GenerationRequest,
  type ImagePlatform,
  type PollOptions,
} from '../shared/pipeline';
import {
  TEMPLATE_LANGUAGE,
  TEMPLATE_PLATFORM_ID,
  TEMPLATE_TOOL_ID,
  TEMPLATE_TOOL_NAME,
  shortId,
  type TemplateReference,
  type TemplateResult,
  type TemplateRow,
} from './competitorModel';
import { ROW_NEGATIVE_PROMPT, type ReferencePolicy } from './referencePolicy';
import type { ToolRunStore } from '../shared/runStore';

export const TEMPLATE_PROVIDERS: readonly string[] = ['apimart', 'apimart-mirror', 'evolink'];
export const INCOMPLETE_UPLOAD = '参考图上传未返回完整远程 URL。';
export const ROW_FAILED_FALLBACK = '竞品图套版生成失败。';

/** One upload per provider and file while it is in flight; a failed upload is forgotten so it can be retried. */
export class UploadShare {
  private readonly pending = new Map<string, Promise<TemplateReference>>();

  constructor(
    private readonly port: ImageHostPort,
    private readonly ownedRoots: readonly string[],
  ) {}

  /** The reference with an address at the provider: its own, one borrowed from a twin, or a fresh upload. */
  obtain(
    provider: ProviderConfig,
    reference: TemplateReference,
    all: readonly TemplateReference[],
    nowMs: number = Date.now(),
  ): Promise<TemplateReference> {
    if (isRemoteReferenceFresh(reference, provider.id, nowMs)) return Promise.resolve(reference);
    const twin = all.find(
      (item) => item.localPath === reference.localPath && isRemoteReferenceFresh(item, provider.id, nowMs),
    );
    if (twin)
      return Promise.resolve({
        ...reference,
        remoteUrl: twin.remoteUrl,
        remoteProvider: twin.remoteProvider,
        remoteExpiresAt: twin.remoteExpiresAt,
      });
    const key = `${provider.id}\u0000${reference.localPath}`;
    let upload = this.pending.get(key);
    if (!upload) {
      upload = uploadReferenceImage(this.port, provider, reference, {
        ownedRoots: this.ownedRoots,
        nowMs,
      }) as Promise<TemplateReference>;
      this.pending.set(key, upload);
      upload.then(
        () => this.pending.delete(key),
        () => this.pending.delete(key),
      );
    }
    return upload.then((uploaded) => ({
      ...reference,
      remoteUrl: uploaded.remoteUrl,
      remoteProvider: uploaded.remoteProvider,
      remoteExpiresAt: uploaded.remoteExpiresAt,
    }));
  }
}

export const TEMPLATE_PROFILE = (ratio: string): ImagePlatform & { imageRatios: readonly string[] } => ({
  id: TEMPLATE_PLATFORM_ID,
  name: TEMPLATE_TOOL_NAME,
  region: 'Custom',
  imageRatios: [ratio],
  mainImageGuidelines: [],
  promptSnippets: [],
  riskTerms: [],
});

export function buildRowRequest(
  model: string,
  prompt: string,
  ratio: string,
  policy: ReferencePolicy,
  urls: readonly [string, string],
  uuid: () => string = () => crypto.randomUUID(),
): GenerationRequest & { promptUnit: Record<string, unknown> & { id: string; prompt: string } } {
  const subjectFirst = policy.productSubject === 'image_1';
  const styleReferences = [subjectFirst ? urls[1] : urls[0]];
  return {
    model,
    productName: TEMPLATE_TOOL_NAME,
    brandName: '',
    category: TEMPLATE_TOOL_NAME,
    sellingPoints: '',
    platform: TEMPLATE_PROFILE(ratio),
    language: TEMPLATE_LANGUAGE,
    outputType: 'main',
    consistencyRules: [
      `image_urls[0] / 第 1 张参考图为图一素材：${policy.image1Role}`,
      `image_urls[1] / 第 2 张参考图为图二竞品图：${policy.image2Role}`,
      '不得交换图一和图二角色',
      `当前参考图策略：${policy.label}`,
      `商品主体来自：${subjectFirst ? '图一素材' : '图二竞品图'}`,
      '不复制竞品品牌和文字',
      '每行只生成一张结果',
    ],
    extraPrompt: prompt,
    size: ratio,
    resolution: '1k',
    count: 1,
    promptUnit: {
      id: `prompt_${uuid()}`,
      outputType: 'main',
      objective: 'conversion',
      role: policy.id,
      prompt,
      negativePrompt: [ROW_NEGATIVE_PROMPT, ...policy.negativeRules].join(' '),
      productImageUrls: [subjectFirst ? urls[0] : urls[1]],
      styleReferenceUrls: styleReferences,
      referenceUsage: styleReferences.length > 0 ? 'style-only' : 'none',
    },
  };
}

export interface RowRunInput {
  store: ToolRunStore;
  port: ImageHostPort;
  routing: RoutingContext;
  uploads: UploadShare;
  provider: ProviderConfig;
  model: string;
  row: TemplateRow;
  position: number;
  ratio: string;
  prompt: string;
  policy: ReferencePolicy;
  agent: { id?: string; name: string };
  /** Every reference the tool holds, for borrowing addresses. */
  allReferences: () => TemplateReference[];
  polling?: PollOptions;
  onResult: (patch: Partial<TemplateResult>) => void;
  onReferences: (references: TemplateReference[]) => void;
  onNotice: (notice: string) => void;
}

const plain = (
  input: RowRunInput,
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
    scope: TEMPLATE_TOOL_NAME,
    event: entry.event,
    message: entry.message,
    detail: entry.detail,
    taskId: entry.taskId,
    providerId: entry.providerId ?? input.provider.id,
    platformId: TEMPLATE_PLATFORM_ID,
    source: 'CompetitorTemplateTool.generateRow',
    metadata: {
      toolId: TEMPLATE_TOOL_ID,
      toolName: TEMPLATE_TOOL_NAME,
      rowId: input.row.id,
      ...(entry.metadata ?? {}),
    },
  });

interface Attempt {
  provider: ProviderConfig;
  model: string;
  succeeded?: { asset: AssetRecord; remoteUrl?: string; providerTaskId?: string };
  failure?: string;
  providerTaskId?: string;
}

export async function runTemplateRow(input: RowRunInput): Promise<'succeeded' | 'failed'> {
  const { store, row, position } = input;
  const source = row.source as TemplateReference;
  const template = row.template as TemplateReference;
  const task = store.enqueueTask({
    toolId: TEMPLATE_TOOL_ID,
    toolName: TEMPLATE_TOOL_NAME,
    platformId: TEMPLATE_PLATFORM_ID,
    providerId: input.provider.id,
    prompt: input.prompt,
    inputSummary: `第 ${position} 行 · ${input.agent.name} · 1 张`,
    metadata: { managedByTool: true },
  });
  const runId = `run_${crypto.randomUUID()}`;
  input.onResult({ state: 'running', taskId: task.id, runId, errorSummary: undefined, providerTaskId: undefined });
  input.onNotice(`第 ${position} 行已提交，任务 ${shortId(task.id)} 正在生成。`);
  const policyFields = {
    referencePolicyId: input.policy.id,
    referencePolicyMode: input.policy.mode,
    productSubject: input.policy.productSubject,
  };
  const metadata = {
    runId,
    rowId: row.id,
    referenceOrder: ['image_urls[0]=图一素材', 'image_urls[1]=图二竞品图'],
    ...policyFields,
    sourceReferenceId: source.id,
    templateReferenceId: template.id,
    sourceRole: '图一素材',
    templateRole: '图二竞品图',
    agentId: input.agent.id,
    agentName: input.agent.name,
    managedByTool: true,
  };
  store.updateTask(task.id, {
    status: 'running',
    progress: 8,
    productName: TEMPLATE_TOOL_NAME,
    modelName: input.model,
    format: 'png',
    aspectRatio: input.ratio,
    resolution: '1k',
    generationParams: { outputRatio: input.ratio, ...policyFields },
    metadata,
  });
  const createdAt = new Date().toISOString();
  store.saveToolRun({
    id: runId,
    taskId: task.id,
    toolId: TEMPLATE_TOOL_ID,
    toolName: TEMPLATE_TOOL_NAME,
    mode: 'queued',
    platformId: TEMPLATE_PLATFORM_ID,
    providerId: input.provider.id,
    productName: TEMPLATE_TOOL_NAME,
    inputSummary: `第 ${position} 行 · ${input.agent.name} · 1 张`,
    inputPayload: {
      rowId: row.id,
      sourceName: source.name,
      templateName: template.name,
      image1Role: input.policy.image1Role,
      image2Role: input.policy.image2Role,
      referenceOrder: metadata.referenceOrder,
      ...policyFields,
      outputRatio: input.ratio,
      requirementLength: row.requirement.length,
      agentId: input.agent.id,
      agentName: input.agent.name,
    },
    assetIds: [],
    status: 'running',
    createdAt,
    updatedAt: createdAt,
  });
  store.log([
    plain(input, {
      category: 'task',
      event: 'competitor_template.generate_started',
      message: '竞品图套版任务已开始',
      taskId: task.id,
    }),
  ]);

  try {
    const attempt = await runWithProviderFailover<Attempt>(
      input.routing,
      'image',
      async ({ route }) => {
        const provider = route.provider;
        const [one, two] = await Promise.all([
          input.uploads.obtain(provider, source, input.allReferences()),
          input.uploads.obtain(provider, template, input.allReferences()),
        ]);
        input.onReferences([one, two]);
        store.log([
          plain(input, {
            event: 'competitor_template.references_uploaded',
            message: '竞品图套版参考图远程 URL 已准备完成',
            taskId: task.id,
            providerId: provider.id,
          }),
        ]);
        if (!one.remoteUrl || !two.remoteUrl) throw new Error(INCOMPLETE_UPLOAD);
        store.updateTask(task.id, { progress: 18, providerId: provider.id, modelName: route.model });
        const urls: [string, string] = [one.remoteUrl, two.remoteUrl];
        const slot: BatchSlot = { id: row.result.id, outputType: 'main', size: input.ratio };
        const outcome = await runImageBatches({
          port: input.port,
          provider,
          model: route.model,
          slots: [slot],
          imageUrls: urls,
          maxBatchCount: 1,
          buildRequest: () => buildRowRequest(route.model, input.prompt, input.ratio, input.policy, urls),
          buildAssetTitle: () => `竞品图套版-${String(position).padStart(2, '0')}`,
          buildAssetPrompt: () => input.prompt,
          buildAssetMetadata: () => ({
            runId,
            rowId: row.id,
            outputRatio: input.ratio,
            sourceName: source.name,
            templateName: template.name,
            referenceRemoteUrls: urls,
            sourceRole: '图一素材',
            templateRole: '图二竞品图',
            referenceOrder: metadata.referenceOrder,
            ...policyFields,
            requirement: row.requirement,
            agentId: input.agent.id,
            agentName: input.agent.name,
          }),
          taskId: task.id,
          toolId: TEMPLATE_TOOL_ID,
          toolName: TEMPLATE_TOOL_NAME,
          platformId: TEMPLATE_PLATFORM_ID,
          productName: TEMPLATE_TOOL_NAME,
          polling: input.polling,
          onBatchSubmitted: ({ taskId }) => {
            input.onResult({ providerTaskId: taskId });
            store.updateTask(task.id, { progress: 42 });
            store.log([
              plain(input, {
                event: 'competitor_template.provider_task_submitted',
                message: '竞品图套版 Provider 任务已提交',
                taskId: task.id,
                providerId: provider.id,
                metadata: { providerTaskId: taskId },
              }),
            ]);
          },
          onBatchFailed: (failure) =>
            store.log([
              plain(input, {
                level: 'warning',
                event: 'competitor_template.provider_batch_failed',
                message: '竞品图套版 Provider 批次失败',
                detail: failure.message,
                taskId: task.id,
                providerId: provider.id,
              }),
            ]),
          onSlotFailed: (failure) => {
            if (failure.reason === 'provider_failed') return;
            const save = failure.reason === 'asset_save_failed';
            store.log([
              plain(input, {
                level: 'warning',
                category: save ? 'storage' : 'provider',
                event: 'competitor_template.provider_slot_failed',
                message: save ? '竞品图套版结果本地保存失败' : '竞品图套版 Provider 单张结果缺失',
                detail: failure.errorSummary,
                taskId: task.id,
                providerId: provider.id,
              }),
            ]);
          },
        });
        const result = outcome.results[0];
        if (result?.status === 'succeeded' && result.asset)
          return {
            provider,
            model: route.model,
            succeeded: { asset: result.asset, remoteUrl: result.remoteUrl, providerTaskId: result.providerTaskId },
          };
        // The provider's own verdict on this row stays the row's result; other errors may move on.
        if (outcome.firstError instanceof ProviderTaskFailure || outcome.firstError === undefined)
          return {
            provider,
            model: route.model,
            failure: result?.errorSummary || '图片生成失败。',
            providerTaskId: result?.providerTaskId,
          };
        if (outcome.firstError instanceof Error) throw outcome.firstError;
        throw new Error(result?.errorSummary || '图片生成失败。');
      },
      {
        toolId: TEMPLATE_TOOL_ID,
        toolName: TEMPLATE_TOOL_NAME,
        eventPrefix: 'competitor_template',
        taskId: task.id,
        platformId: TEMPLATE_PLATFORM_ID,
        routeFilter: (route) => TEMPLATE_PROVIDERS.includes(route.provider.id),
        routeFilterLabel: '竞品图套版任务式图片生成 Provider',
        metadata: { runId, rowId: row.id },
      },
    );
    if (!attempt.succeeded)
      throw Object.assign(new Error(attempt.failure), { providerTaskId: attempt.providerTaskId, reported: true });
    const recorded = store.recordAsset({ asset: attempt.succeeded.asset });
    input.onResult({
      state: 'ready',
      sourceUrl: recorded.uri,
      remoteUrl: attempt.succeeded.remoteUrl,
      assetId: recorded.id,
      providerTaskId: attempt.succeeded.providerTaskId,
      errorSummary: undefined,
    });
    store.updateTask(task.id, {
      status: 'succeeded',
      progress: 100,
      outputAssetIds: [recorded.id],
      providerTaskIds: attempt.succeeded.providerTaskId ? [attempt.succeeded.providerTaskId] : [],
      providerId: attempt.provider.id,
      modelName: attempt.model,
    });
    store.updateToolRun(runId, { status: 'succeeded', assetIds: [recorded.id], updatedAt: new Date().toISOString() });
    store.log([
      plain(input, {
        category: 'task',
        event: 'competitor_template.generate_finished',
        message: '竞品图套版完成 1/1 张。',
        taskId: task.id,
        providerId: attempt.provider.id,
      }),
    ]);
    input.onNotice(`第 ${position} 行已生成，结果已写入画廊和任务记录。`);
    return 'succeeded';
  } catch (error) {
    const message =
      (error instanceof Error && error.message) ||
      normalizeAppError(error, { fallbackMessage: ROW_FAILED_FALLBACK }).detail ||
      ROW_FAILED_FALLBACK;
    input.onResult({ state: 'failed', errorSummary: message });
    store.updateTask(task.id, { status: 'failed', progress: 100, errorSummary: message });
    store.updateToolRun(runId, { status: 'failed', errorSummary: message, updatedAt: new Date().toISOString() });
    store.log([
      createProviderErrorLogEntry({
        toolId: TEMPLATE_TOOL_ID,
        toolName: TEMPLATE_TOOL_NAME,
        event: 'competitor_template.generate_failed',
        message: '竞品图套版生成失败',
        fallbackMessage: ROW_FAILED_FALLBACK,
        error,
        taskId: task.id,
        providerId: input.provider.id,
        platformId: TEMPLATE_PLATFORM_ID,
        source: 'CompetitorTemplateTool.generateRow',
        metadata: { runId, rowId: row.id },
      }),
    ]);
    input.onNotice(message);
    return 'failed';
  }
}
