// Reading a provider's generation-task answer: the task id of a create answer, and the status, progress,
// picture addresses, cost and failure fields of a poll answer. Answers differ between providers, so every
// field is looked up along an ordered list of paths and the first usable value wins.
import { readPath } from '../../core/errors';

export type TaskPhase = 'running' | 'succeeded' | 'failed';

export interface TaskResult {
  taskId: string;
  phase: TaskPhase;
  status: string;
  progress: number;
  imageUrls: string[];
  cost?: number;
  durationMs: number;
  errorSummary?: string;
  providerErrorCode?: string;
  providerErrorType?: string;
  providerRequestId?: string;
  raw: unknown;
}

export const TASK_FAILED_FALLBACK = '图片生成任务失败。';

const TASK_ID_PATHS = [
  'data.0.task_id',
  'data.0.taskId',
  'data.0.id',
  'data.task_id',
  'data.taskId',
  'data.id',
  'data.task.task_id',
  'data.task.taskId',
  'data.task.id',
  'data.result.task_id',
  'data.result.taskId',
  'data.result.id',
  'result.task_id',
  'result.taskId',
  'result.id',
  'task.task_id',
  'task.taskId',
  'task.id',
  'task_id',
  'taskId',
  'id',
];

/** A non-empty text, or a finite number written out. */
function idText(value: unknown): string | undefined {
  if (typeof value === 'string' && value.trim() !== '') return value.trim();
  if (typeof value === 'number' && Number.isFinite(value)) return String(value);
  return undefined;
}

export function readTaskId(body: unknown): string | undefined {
  for (const path of TASK_ID_PATHS) {
    const found = idText(readPath(body, path));
    if (found !== undefined) return found;
  }
  return undefined;
}

const SUCCEEDED = new Set(['completed', 'complete', 'succeeded', 'success', 'done', 'finished', 'finish', 'ok']);
const FAILED = new Set(['failed', 'cancelled', 'canceled', 'error', 'timeout', 'timed_out', 'expired', 'rejected']);

export function phaseOfStatus(status: string): TaskPhase {
  if (SUCCEEDED.has(status)) return 'succeeded';
  if (FAILED.has(status)) return 'failed';
  return 'running';
}

const withPrefixes = (keys: readonly string[], prefixes: readonly string[]): string[] =>
  prefixes.flatMap((prefix) => keys.map((key) => prefix + key));

const STATUS_PATHS = withPrefixes(['status', 'task_status', 'state'], ['', 'task.', 'result.']);
const PROGRESS_PATHS = withPrefixes(['progress', 'percent', 'percentage'], ['', 'task.', 'result.']);
const COST_PATHS = withPrefixes(['cost', 'usage.cost', 'billing.cost'], ['', 'task.', 'result.']);
const DURATION_PATHS = withPrefixes(['actual_time', 'duration', 'elapsed'], ['', 'task.', 'result.']);
const ERROR_SUMMARY_PATHS = [
  ...withPrefixes(
    ['error.message', 'error_msg', 'error', 'fail_reason', 'failure_reason', 'message', 'detail'],
    ['', 'task.', 'result.'],
  ),
  'errors.0.message',
  'errors.0.msg',
  'errors.0.detail',
];
const ERROR_CODE_PATHS = [
  ...withPrefixes(['error.code', 'error.error_code', 'error_code', 'code'], ['', 'task.', 'result.', 'errors.0.']),
  'data.error.code',
  'data.error_code',
];
const ERROR_TYPE_PATHS = withPrefixes(
  ['error.type', 'error.error_type', 'error_type', 'type'],
  ['', 'task.', 'result.', 'errors.0.'],
);
const REQUEST_ID_PATHS = withPrefixes(
  ['request_id', 'requestId', 'trace_id', 'traceId'],
  ['', 'task.', 'result.', 'errors.0.', 'data.'],
);

function firstIn(sources: readonly unknown[], paths: readonly string[], pick: (value: unknown) => unknown): unknown {
  for (const source of sources) {
    for (const path of paths) {
      const value = pick(readPath(source, path));
      if (value !== undefined) return value;
    }
  }
  return undefined;
}

const textPick = (value: unknown): string | undefined =>
  typeof value === 'string' && value.trim() !== '' ? value.trim() : undefined;

function numberPick(value: unknown): number | undefined {
  if (typeof value === 'number' && Number.isFinite(value)) return value;
  if (typeof value === 'string') {
    const match = /^\s*(-?\d+(?:\.\d+)?)\s*%?\s*$/.exec(value);
    if (match) return Number(match[1]);
  }
  return undefined;
}

/** Code fields may be numbers; they are carried as text. */
const codePick = (value: unknown): string | undefined =>
  textPick(value) ?? (typeof value === 'number' && Number.isFinite(value) ? String(value) : undefined);

const IMAGE_CONTAINERS = [
  '',
  'data',
  'results',
  'data.results',
  'result',
  'result.images',
  'data.result',
  'data.result.images',
  'images',
  'data.images',
  'output',
  'data.output',
  'output.images',
  'data.output.images',
  'output.data',
  'data.output.data',
  'artifacts',
  'data.artifacts',
  'files',
  'data.files',
  'attachments',
  'data.attachments',
  'assets',
  'data.assets',
];
const ITEM_URL_PATHS = [
  'url',
  'image_url',
  'imageUrl',
  'file_url',
  'fileUrl',
  'download_url',
  'downloadUrl',
  'image.url',
  'image.image_url',
  'data.url',
  'data.image_url',
  'asset.url',
  'asset.download_url',
  'file.url',
  'file.download_url',
  'attachment.url',
  'attachment.download_url',
];
const OBJECT_URL_PATHS = ITEM_URL_PATHS.slice(0, 7);
const HTTP = /^https?:\/\//i;

function addressesOf(value: unknown, out: string[]): void {
  const push = (candidate: unknown) => {
    if (typeof candidate === 'string' && HTTP.test(candidate.trim())) out.push(candidate.trim());
    else if (Array.isArray(candidate))
      for (const item of candidate) if (typeof item === 'string' && HTTP.test(item.trim())) out.push(item.trim());
  };
  if (typeof value === 'string') {
    push(value);
  } else if (Array.isArray(value)) {
    for (const item of value) {
      if (typeof item === 'string') push(item);
      else if (item !== null && typeof item === 'object') for (const path of ITEM_URL_PATHS) push(readPath(item, path));
    }
  } else if (value !== null && typeof value === 'object') {
    for (const path of OBJECT_URL_PATHS) push(readPath(value, path));
  }
}

export function readImageUrls(body: unknown): string[] {
  const found: string[] = [];
  for (const container of IMAGE_CONTAINERS) addressesOf(container === '' ? body : readPath(body, container), found);
  return [...new Set(found)];
}

/** Reads one poll answer. `elapsedMs` stands in for the duration when the provider reports none. */
export function readTaskResult(taskId: string, body: unknown, elapsedMs: number): TaskResult {
  const data =
    body !== null && typeof body === 'object' && (body as { data?: unknown }).data !== undefined
      ? (body as { data: unknown }).data
      : body;
  const sources = [data, body];
  const statusValue = firstIn(sources, STATUS_PATHS, codePick) as string | undefined;
  const status = (statusValue ?? 'processing').trim().toLowerCase();
  const phase = phaseOfStatus(status);
  const reported = firstIn(sources, PROGRESS_PATHS, numberPick) as number | undefined;
  const progress = phase === 'succeeded' ? 100 : Math.min(95, Math.max(0, reported ?? 10));
  const cost = firstIn(sources, COST_PATHS, numberPick) as number | undefined;
  const seconds = firstIn(sources, DURATION_PATHS, numberPick) as number | undefined;
  const result: TaskResult = {
    taskId,
    phase,
    status,
    progress,
    imageUrls: phase === 'succeeded' ? readImageUrls(body) : [],
    durationMs: seconds !== undefined ? Math.round(seconds * 1000) : elapsedMs,
    raw: body,
  };
  if (cost !== undefined) result.cost = cost;
  if (phase === 'failed') {
    result.errorSummary =
      (firstIn(sources, ERROR_SUMMARY_PATHS, textPick) as string | undefined) ?? TASK_FAILED_FALLBACK;
    const code = firstIn(sources, ERROR_CODE_PATHS, codePick) as string | undefined;
    const type = firstIn(sources, ERROR_TYPE_PATHS, textPick) as string | undefined;
    const requestId = firstIn(sources, REQUEST_ID_PATHS, textPick) as string | undefined;
    if (code !== undefined) result.providerErrorCode = code;
    if (type !== undefined) result.providerErrorType = type;
    if (requestId !== undefined) result.providerRequestId = requestId;
  }
  return result;
}
