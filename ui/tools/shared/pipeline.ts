// The generation machinery shared by the image tools: reference uploads, request bodies, creating a
// provider task, polling it until it ends, and saving each returned picture into the workspace. Every call
// goes through the host port; nothing here records tasks or assets.
import type { ProviderConfig } from '../../providers/catalog';
import { extractUploadExpiry, extractUploadedFileUrl, normalizeAppError } from '../../core/errors';
import { providerErrorFromResponse } from '../../providers/providerClient';
import type { ImageHostPort, RelayResponse, SavedAppFile } from './hostPort';
import { OUTPUT_KIND_INFO, defaultAssetTitle, imageModelCapabilities, type OutputKind } from './outputKinds';
import { readTaskId, readTaskResult, type TaskResult } from './taskResult';

export type Resolution = '1k' | '2k' | '4k';

/** What the prompt reads from a marketplace profile. */
export interface ImagePlatform {
  id: string;
  name: string;
  region: string;
  mainImageGuidelines: readonly string[];
  promptSnippets: readonly string[];
  riskTerms: readonly string[];
}

export interface PromptUnitRef {
  id: string;
  prompt: string;
  blueprintId?: string;
  blueprintName?: string;
}

export interface GenerationRequest {
  model: string;
  productName: string;
  brandName: string;
  category: string;
  sellingPoints: string;
  platform: ImagePlatform;
  language: string;
  outputType: OutputKind;
  consistencyRules: readonly string[];
  extraPrompt: string;
  size: string;
  resolution: Resolution;
  count: number;
  promptUnit?: PromptUnitRef;
  promptJson?: Record<string, unknown>;
}

/** A product photo or earlier output used as a reference picture. */
export interface ReferenceImage {
  id: string;
  name: string;
  mime: string;
  size: number;
  width?: number;
  height?: number;
  localPath: string;
  previewUrl: string;
  /** The picked file, held only while the tool stays open. */
  file?: { name: string; type?: string; arrayBuffer(): Promise<ArrayBuffer> };
  remoteUrl?: string;
  remoteProvider?: string;
  remoteExpiresAt?: string;
}

export const REFERENCE_UNREADABLE = '当前环境无法读取已恢复的本地图片，请重新选择图片文件。';
export const UPLOAD_FAILED_FALLBACK = '参考图上传失败';
export const UPLOAD_WITHOUT_URL = '参考图上传成功但响应中没有 URL。';
export const CREATE_FAILED_FALLBACK = '图片生成任务创建失败';
export const CREATE_WITHOUT_TASK_ID = '生成任务创建成功但响应中没有 task_id。';
export const POLL_FAILED_FALLBACK = '图片生成任务查询失败';
export const SUCCEEDED_WITHOUT_IMAGE = '图片任务已完成，但响应中没有生成图片 URL。';
export const TASK_CANCELLED = '图片任务已取消。';

/** Polling stopped because the user cancelled; the provider's own task is not touched. */
export class TaskCancelledError extends Error {
  constructor() {
    super(TASK_CANCELLED);
    this.name = 'TaskCancelledError';
  }
}

export const DEFAULT_POLL_INTERVAL_MS = 5_000;
export const DEFAULT_POLL_MAX_DURATION_MS = 1_800_000;
/** A remote reference address is reused only with more than this left before it expires. */
export const REMOTE_REFERENCE_MIN_REMAINING_MS = 300_000;

// ---------------------------------------------------------------------------------------------------------
// Prompt and request bodies

/** The request's own prompt unit or prompt record, else the generic prompt built from the request. */
export function buildImagePrompt(request: GenerationRequest): string {
  if (request.promptUnit) return request.promptUnit.prompt;
  if (request.promptJson) return JSON.stringify(request.promptJson);
  const lines = [
    `任务：${OUTPUT_KIND_INFO[request.outputType].instruction}`,
    `商品名称：${request.productName}`,
    request.brandName ? `品牌：${request.brandName}` : '',
    request.category ? `类目：${request.category}` : '',
    request.sellingPoints ? `核心卖点：${request.sellingPoints}` : '',
    `目标平台：${request.platform.name}`,
    `平台规范：${request.platform.mainImageGuidelines.join('；')}`,
    `平台风格提示：${request.platform.promptSnippets.join('；')}`,
    `目标语言：${request.language}`,
    `一致性要求：${request.consistencyRules.join('；')}`,
    '严格参考上传图片中的商品主体，保持颜色、材质、结构、包装关键信息一致。',
    '避免夸大功效、绝对化承诺、侵权品牌词和不合规宣传。',
    request.extraPrompt ? `补充要求：${request.extraPrompt}` : '',
  ];
  return lines.filter((line) => line !== '').join('\n');
}

const RATIO_REPLACEMENTS: Readonly<Record<string, string>> = { '1:2': '2:3', '2:1': '3:2', '1:3': '1:4', '3:1': '4:1' };

export function buildGenerationBody(
  providerId: string,
  request: GenerationRequest,
  imageUrls: readonly string[],
): Record<string, unknown> {
  const capability = imageModelCapabilities(providerId, request.model);
  const body: Record<string, unknown> = { model: request.model, prompt: buildImagePrompt(request) };
  if (imageUrls.length > 0) body.image_urls = [...imageUrls];
  if (capability.body === 'ratio-and-quality') {
    body.size = request.size === '' ? 'auto' : (RATIO_REPLACEMENTS[request.size] ?? request.size);
    body.quality = request.resolution.toUpperCase();
  } else {
    body.size = request.size === '' ? 'auto' : request.size;
    body.resolution = request.resolution.toUpperCase();
    body.n = request.count;
  }
  return body;
}

// ---------------------------------------------------------------------------------------------------------
// Upload

/** Whether a reference's remote address at this provider can still be used for a while. */
export function isRemoteReferenceFresh(
  reference: ReferenceImage,
  providerId: string,
  nowMs: number = Date.now(),
): boolean {
  if (!reference.remoteUrl || reference.remoteProvider !== providerId) return false;
  if (!reference.remoteExpiresAt) return true;
  const expires = Date.parse(reference.remoteExpiresAt);
  // An expiry we cannot read is treated as passed: a fresh upload is cheap, a dead address fails the task.
  if (!Number.isFinite(expires)) return false;
  return expires - nowMs > REMOTE_REFERENCE_MIN_REMAINING_MS;
}

/** Whether a path lies inside one of the folders the application writes (no parent steps, no NUL). */
export function isOwnedPath(path: string, roots: readonly string[]): boolean {
  if (path === '' || path.includes('\0') || !path.startsWith('/')) return false;
  if (path.split('/').some((segment) => segment === '..' || segment === '.')) return false;
  return roots.some((root) => {
    const base = root.replace(/\/+$/, '');
    return base !== '' && path.startsWith(`${base}/`);
  });
}

function parseBody(text: string): unknown {
  if (text.trim() === '') return {};
  try {
    return JSON.parse(text) as unknown;
  } catch {
    return { raw: text };
  }
}

export interface UploadOptions {
  /** Folders the application writes; only files inside them are uploaded by path. */
  ownedRoots: readonly string[];
  nowMs?: number;
}

/** Uploads one reference to a provider; answers the reference with its remote address at that provider. */
export async function uploadReferenceImage(
  port: ImageHostPort,
  provider: ProviderConfig,
  reference: ReferenceImage,
  options: UploadOptions,
): Promise<ReferenceImage> {
  let response: RelayResponse | undefined;
  if (reference.file) {
    response = await port.uploadBytes(provider, {
      name: reference.name,
      type: reference.mime || reference.file.type,
      arrayBuffer: () => reference.file!.arrayBuffer(),
    });
  } else if (isOwnedPath(reference.localPath, options.ownedRoots)) {
    response = await port.uploadFromPath(provider, {
      filePath: reference.localPath,
      fileName: reference.name,
      contentType: reference.mime,
    });
  }
  if (!response) throw new Error(REFERENCE_UNREADABLE);
  if (!response.ok) throw await providerErrorFromResponse(response, UPLOAD_FAILED_FALLBACK);
  const body = parseBody(await response.text());
  const remoteUrl = extractUploadedFileUrl(body);
  if (!remoteUrl) throw new Error(UPLOAD_WITHOUT_URL);
  const next: ReferenceImage = { ...reference, remoteUrl, remoteProvider: provider.id };
  const expires = extractUploadExpiry(body, { nowMs: options.nowMs ?? Date.now() });
  if (expires) next.remoteExpiresAt = expires;
  else delete next.remoteExpiresAt;
  return next;
}

/** Every reference made usable at the provider: fresh addresses are kept, the others uploaded again. */
export async function prepareReferences(
  port: ImageHostPort,
  provider: ProviderConfig,
  references: readonly ReferenceImage[],
  options: UploadOptions,
): Promise<{ references: ReferenceImage[]; reused: number }> {
  const nowMs = options.nowMs ?? Date.now();
  let reused = 0;
  const next: ReferenceImage[] = [];
  for (const reference of references) {
    if (isRemoteReferenceFresh(reference, provider.id, nowMs)) {
      reused += 1;
      next.push(reference);
    } else {
      next.push(await uploadReferenceImage(port, provider, reference, { ...options, nowMs }));
    }
  }
  return { references: next, reused };
}

// ---------------------------------------------------------------------------------------------------------
// Create and poll

export async function createImageGenerationTask(
  port: ImageHostPort,
  provider: ProviderConfig,
  request: GenerationRequest,
  imageUrls: readonly string[],
): Promise<{ taskId: string; body: unknown }> {
  const capability = imageModelCapabilities(provider.id, request.model);
  if (request.count > capability.maxN)
    throw new Error(`${capability.id} 单次最多生成 ${capability.maxN} 张，请拆分任务。`);
  if (imageUrls.length > capability.maxReferenceImages)
    throw new Error(`${capability.id} 单次最多支持 ${capability.maxReferenceImages} 张参考图。`);
  const response = await port.request(provider, '/images/generations', {
    method: 'POST',
    body: buildGenerationBody(provider.id, request, imageUrls),
  });
  if (!response.ok) throw await providerErrorFromResponse(response, CREATE_FAILED_FALLBACK);
  const body = parseBody(await response.text());
  const taskId = readTaskId(body);
  if (!taskId) throw new Error(CREATE_WITHOUT_TASK_ID);
  return { taskId, body };
}

export interface PollOptions {
  intervalMs?: number;
  maxDurationMs?: number;
  /** Each running answer, for progress display. */
  onProgress?: (result: TaskResult) => void;
  /** Stops polling between attempts. */
  signal?: AbortSignal;
}

export function pollAttemptLimit(intervalMs: number, maxDurationMs: number): number {
  return Math.max(1, Math.ceil(maxDurationMs / intervalMs) + 1);
}

export function pollTimeoutSummary(maxDurationMs: number, providerName: string): string {
  return `图片生成任务轮询超时，已等待约 ${Math.round(maxDurationMs / 1000)} 秒，请稍后在 ${providerName} 后台核对任务状态。`;
}

function wait(ms: number, signal?: AbortSignal): Promise<void> {
  return new Promise<void>((resolve) => {
    const timer = setTimeout(done, ms);
    function done() {
      clearTimeout(timer);
      signal?.removeEventListener('abort', done);
      resolve();
    }
    signal?.addEventListener('abort', done);
  });
}

/**
 * Polls a task until it ends. A provider-reported failure is returned, not thrown; an answer that is not
 * 2xx, or a finished task without a picture, throws. Running out of time returns a "timeout" result.
 */
export async function pollImageGenerationTask(
  port: ImageHostPort,
  provider: ProviderConfig,
  taskId: string,
  options: PollOptions = {},
): Promise<TaskResult> {
  const intervalMs = Math.max(1, options.intervalMs ?? DEFAULT_POLL_INTERVAL_MS);
  const maxDurationMs = Math.max(0, options.maxDurationMs ?? DEFAULT_POLL_MAX_DURATION_MS);
  const attempts = pollAttemptLimit(intervalMs, maxDurationMs);
  const started = Date.now();
  for (let attempt = 0; attempt < attempts; attempt += 1) {
    if (attempt > 0) await wait(intervalMs, options.signal);
    if (options.signal?.aborted) throw new TaskCancelledError();
    const response = await port.request(provider, `/tasks/${encodeURIComponent(taskId)}?language=zh`);
    if (!response.ok) throw await providerErrorFromResponse(response, POLL_FAILED_FALLBACK);
    const result = readTaskResult(taskId, parseBody(await response.text()), Date.now() - started);
    if (result.phase === 'succeeded') {
      if (result.imageUrls.length === 0) throw new Error(SUCCEEDED_WITHOUT_IMAGE);
      return result;
    }
    if (result.phase === 'failed') return result;
    options.onProgress?.(result);
    if (Date.now() - started >= maxDurationMs) break;
  }
  return {
    taskId,
    phase: 'failed',
    status: 'timeout',
    progress: 95,
    imageUrls: [],
    durationMs: Date.now() - started,
    errorSummary: pollTimeoutSummary(maxDurationMs, provider.name),
    raw: null,
  };
}

// ---------------------------------------------------------------------------------------------------------
// Save

export interface SaveNaming {
  productName: string;
  outputType: OutputKind;
  index: number;
  /** Replaces the default file name (without folder). */
  defaultFilename?: string;
  subdir?: string;
}

export function generatedSubdir(now: Date = new Date()): string {
  return `generated-${now.toISOString().slice(0, 10)}`;
}

export function saveGeneratedImageToLocal(
  port: ImageHostPort,
  remoteUrl: string,
  naming: SaveNaming,
  now: Date = new Date(),
): Promise<SavedAppFile> {
  return port.downloadRemoteAsset(remoteUrl, {
    defaultFilename:
      naming.defaultFilename ?? `${defaultAssetTitle(naming.productName, naming.outputType, naming.index)}.png`,
    subdir: naming.subdir ?? generatedSubdir(now),
  });
}

/** The storage message of a failed save, for the slot's failure text. */
export function saveFailureDetail(error: unknown, fallback: string): string {
  const normalized = normalizeAppError(error, { category: 'storage', fallbackMessage: fallback });
  return normalized.detail || normalized.userMessage || fallback;
}
