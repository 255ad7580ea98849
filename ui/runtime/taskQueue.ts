// The main window's local task queue: it advances tasks that no tool manages itself.
import { normalizeLogEntry, type LogEntry } from '../core/logEntries';
import { resolveQueueConcurrency } from './preferences';
import type { AssetRecord, TaskRecord } from './records';

export const QUEUE_TICK_MS = 2200;
export const QUEUE_PROGRESS_STEP = 26;

/** Tools that run their own provider work mark their tasks so; the queue leaves those alone. */
export function isManagedByTool(task: Pick<TaskRecord, 'metadata'>): boolean {
  return task.metadata?.managedByTool === true;
}

export interface QueueSettings {
  autoStartQueue: boolean;
  maxLocalConcurrency: unknown;
}

/** The ticker runs while an unmanaged task runs, or while one waits and the queue may start it. */
export function queueShouldRun(tasks: readonly TaskRecord[], settings: QueueSettings): boolean {
  return tasks.some(
    (task) =>
      !isManagedByTool(task) && (task.status === 'running' || (settings.autoStartQueue && task.status === 'queued')),
  );
}

export interface QueueTickResult {
  tasks: TaskRecord[];
  assets: AssetRecord[];
  logs: LogEntry[];
  changed: boolean;
}

function hueOf(id: string): number {
  let sum = 0;
  for (let index = 0; index < id.length; index += 1) sum += id.charCodeAt(index);
  return sum % 360;
}

/** The inline picture a finished local task gets when it produced nothing of its own. */
export function placeholderPictureUri(taskId: string): string {
  const hue = hueOf(taskId);
  const svg =
    '<svg xmlns="http://www.w3.org/2000/svg" width="640" height="640" viewBox="0 0 640 640">' +
    `<defs><linearGradient id="g" x1="0" y1="0" x2="1" y2="1"><stop offset="0" stop-color="hsl(${hue},70%,62%)"/>` +
    `<stop offset="1" stop-color="hsl(${(hue + 60) % 360},70%,42%)"/></linearGradient></defs>` +
    '<rect width="640" height="640" fill="url(#g)"/>' +
    '<rect x="120" y="140" width="400" height="360" rx="28" fill="#ffffff"/>' +
    `<circle cx="320" cy="270" r="64" fill="hsl(${hue},70%,62%)"/>` +
    '<text x="320" y="400" text-anchor="middle" font-family="sans-serif" font-size="34" fill="#1f2430">MERX Preview</text>' +
    '<text x="320" y="444" text-anchor="middle" font-family="sans-serif" font-size="20" fill="#6b7280">local gallery placeholder</text>' +
    '</svg>';
  return `data:image/svg+xml;charset=utf-8,${encodeURIComponent(svg)}`;
}

export function placeholderAssetId(nowMs: number, random: () => number = Math.random): string {
  let suffix = '';
  for (let index = 0; index < 6; index += 1) suffix += Math.floor(random() * 36).toString(36);
  return `asset_${nowMs.toString(36)}_${suffix}`;
}

/**
 * One queue tick over the held tasks: start as many queued unmanaged tasks as there are free slots
 * (newest first), advance every unmanaged running task by 26 points, finish those at 100. Only the
 * in-memory lists change.
 */
export function runQueueTick(
  tasks: readonly TaskRecord[],
  settings: QueueSettings,
  now: Date = new Date(),
  random: () => number = Math.random,
): QueueTickResult {
  const nowIso = now.toISOString();
  const limit = resolveQueueConcurrency(settings.maxLocalConcurrency);
  const running = tasks.filter((task) => !isManagedByTool(task) && task.status === 'running').length;
  let free = settings.autoStartQueue ? Math.max(0, limit - running) : 0;
  const assets: AssetRecord[] = [];
  const logs: LogEntry[] = [];
  let changed = false;

  const next = tasks.map((original) => {
    if (isManagedByTool(original)) return original;
    let task = original;
    if (task.status === 'queued' && free > 0) {
      free -= 1;
      task = { ...task, status: 'running', updatedAt: nowIso };
    }
    if (task.status !== 'running') return task;
    changed = true;
    const progress = Math.min((Number(task.progress) || 0) + QUEUE_PROGRESS_STEP, 100);
    task = { ...task, progress, updatedAt: nowIso };
    if (progress < 100) return task;
    const durationMs = now.getTime() - Date.parse(task.createdAt);
    task = { ...task, status: 'succeeded', durationMs: Number.isFinite(durationMs) ? durationMs : 0 };
    // A record read back may lack its asset list; it counts as empty rather than stopping every later tick.
    const outputAssetIds = Array.isArray(task.outputAssetIds) ? task.outputAssetIds : [];
    if (outputAssetIds.length === 0 && task.toolId !== 'roi-calculator') {
      const asset: AssetRecord = {
        id: placeholderAssetId(now.getTime(), random),
        taskId: task.id,
        type: 'image',
        title: task.inputSummary,
        uri: placeholderPictureUri(task.id),
        platformId: task.platformId,
        providerId: task.providerId,
        prompt: task.prompt,
        createdAt: nowIso,
      };
      assets.push(asset);
      task = { ...task, outputAssetIds: [...outputAssetIds, asset.id] };
      logs.push(
        normalizeLogEntry({
          level: 'info',
          category: 'task',
          event: 'task.succeeded',
          scope: task.toolName,
          message: '任务完成，产物已写入本地画廊',
          detail: task.id,
          taskId: task.id,
          durationMs: task.durationMs,
          metadata: { assetId: asset.id, progress: task.progress },
        }),
      );
    }
    return task;
  });
  return { tasks: changed ? next : (tasks as TaskRecord[]), assets, logs, changed };
}
