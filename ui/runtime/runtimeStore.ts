// The runtime store: the one way tools and the shell change records. Every change lands in the held
// lists at once, is written through to the runtime database without waiting, and, in a tool window,
// is broadcast to the other windows.
import {
  appendRuntimeLogs,
  createId,
  deleteRuntimeRecord,
  nowIso,
  upsertRuntimeRecord,
  type RuntimeRecordKind,
} from '../core/bridge';
import {
  createStorageErrorLogEntry,
  mergeLogEntries,
  normalizeLogEntry,
  normalizeStoredLogEntry,
  type LogEntry,
} from '../core/logEntries';
import {
  LOG_LIMIT,
  ROI_HISTORY_LIMIT,
  TOOL_RUN_LIMIT,
  upsertRecord,
  type AssetRecord,
  type RoiHistoryRecord,
  type TaskRecord,
  type ToolRunRecord,
} from './records';
import { emitRuntimeSync, type RuntimeSyncEventName } from './runtimeSync';

/** Read and replace one held list. `set` must make the new list visible to the next `get` at once. */
export interface HeldList<T> {
  get: () => T[];
  set: (next: T[]) => void;
}

export interface RuntimeStoreConfig {
  getPlatformId: () => string;
  getProviderId: () => string;
  tasks: HeldList<TaskRecord>;
  assets: HeldList<AssetRecord>;
  logs: HeldList<LogEntry>;
  toolRuns: HeldList<ToolRunRecord>;
  roiHistory: HeldList<RoiHistoryRecord>;
  normalizeAsset: (asset: AssetRecord) => AssetRecord;
  /** Broadcast record changes to the other windows (tool windows). */
  sync?: boolean;
  syncOrigin?: string;
  /** Broadcast new log entries even without `sync` (the main window's log sink). */
  broadcastLogs?: boolean;
  onChange?: () => void;
}

export interface EnqueueTaskInput {
  toolId: string;
  toolName: string;
  platformId?: string;
  providerId?: string;
  prompt?: string;
  inputSummary: string;
  /**
   * Set with the creation, not in a later update: a tool that runs its own work passes
   * `{ managedByTool: true }` here so no queue tick can ever see the task unmarked.
   */
  metadata?: Record<string, unknown>;
}

export interface RuntimeStore {
  addLogs: (entries: readonly LogEntry[]) => void;
  enqueueTask: (input: EnqueueTaskInput) => TaskRecord;
  updateTask: (id: string, patch: Partial<TaskRecord>) => void;
  recordAsset: (input: { asset: AssetRecord }) => AssetRecord;
  recordExportedAsset: (input: { asset: AssetRecord; task: TaskRecord }) => AssetRecord;
  saveToolRun: (record: ToolRunRecord) => void;
  updateToolRun: (id: string, patch: Partial<ToolRunRecord>) => void;
  saveRoiHistory: (record: RoiHistoryRecord) => void;
  updateRoiHistory: (id: string, patch: Partial<RoiHistoryRecord>) => void;
  deleteRoiHistory: (id: string) => void;
}

export function createRuntimeStore(config: RuntimeStoreConfig): RuntimeStore {
  const origin = config.syncOrigin ?? 'main';
  const changed = () => config.onChange?.();

  const broadcast = (event: RuntimeSyncEventName, record: unknown) => {
    if (config.sync) void emitRuntimeSync(event, { record, origin });
  };

  function addLogs(entries: readonly LogEntry[]): void {
    if (entries.length === 0) return;
    const normalized = entries.map(normalizeStoredLogEntry);
    config.logs.set(mergeLogEntries(config.logs.get(), normalized, LOG_LIMIT));
    void appendRuntimeLogs(normalized);
    if (config.sync || config.broadcastLogs)
      void emitRuntimeSync('runtime-logs-created', { record: normalized, origin });
    changed();
  }

  function persist(
    kind: RuntimeRecordKind,
    record: { id: string },
    source: string,
    extra: { taskId?: string; toolId?: string } = {},
  ): void {
    const fail = (error: unknown) => {
      addLogs([
        createStorageErrorLogEntry({
          error,
          scope: '本地记录',
          event: 'runtime.record_persist_failed',
          message: '本地记录写入失败',
          source,
          taskId: extra.taskId,
          metadata: { kind, recordId: record.id, toolId: extra.toolId },
        }),
      ]);
    };
    upsertRuntimeRecord(kind, record)
      .then((saved) => {
        if (!saved) fail(new Error(`upsertRuntimeRecord(${kind}) returned false`));
      })
      .catch(fail);
  }

  function persistDelete(kind: RuntimeRecordKind, id: string, source: string): void {
    const fail = (error: unknown) => {
      addLogs([
        createStorageErrorLogEntry({
          error,
          scope: '本地记录',
          event: 'runtime.record_delete_failed',
          message: '本地记录删除失败',
          source,
          metadata: { kind, recordId: id },
        }),
      ]);
    };
    deleteRuntimeRecord(kind, id)
      .then((deleted) => {
        if (!deleted) fail(new Error(`deleteRuntimeRecord(${kind}) returned false`));
      })
      .catch(fail);
  }

  function enqueueTask(input: EnqueueTaskInput): TaskRecord {
    const time = nowIso();
    const task: TaskRecord = {
      id: createId('task'),
      toolId: input.toolId,
      toolName: input.toolName,
      platformId: input.platformId ?? config.getPlatformId(),
      providerId: input.providerId ?? config.getProviderId(),
      status: 'queued',
      progress: 0,
      createdAt: time,
      updatedAt: time,
      inputSummary: input.inputSummary,
      outputAssetIds: [],
    };
    if (input.prompt !== undefined) task.prompt = input.prompt;
    if (input.metadata !== undefined) task.metadata = { ...input.metadata };
    config.tasks.set([task, ...config.tasks.get()]);
    persist('task', task, 'createRuntimeStore.enqueueTask', { taskId: task.id, toolId: task.toolId });
    broadcast('runtime-task-updated', task);
    changed();
    addLogs([
      normalizeLogEntry({
        level: 'info',
        category: 'task',
        event: 'tool.task.queued',
        scope: task.toolName,
        message: '工具任务已加入本地队列',
        taskId: task.id,
        providerId: task.providerId,
        platformId: task.platformId,
        metadata: { toolId: task.toolId },
      }),
    ]);
    return task;
  }

  function updateTask(id: string, patch: Partial<TaskRecord>): void {
    const tasks = config.tasks.get();
    const index = tasks.findIndex((task) => task.id === id);
    if (index < 0) return;
    const task: TaskRecord = { ...tasks[index], ...patch, id, updatedAt: nowIso() };
    const next = [...tasks];
    next[index] = task;
    config.tasks.set(next);
    persist('task', task, 'createRuntimeStore.updateTask', { taskId: id, toolId: task.toolId });
    broadcast('runtime-task-updated', task);
    changed();
  }

  function recordAsset({ asset }: { asset: AssetRecord }): AssetRecord {
    const normalized = config.normalizeAsset(asset);
    config.assets.set(upsertRecord(config.assets.get(), normalized));
    persist('asset', normalized, 'createRuntimeStore.recordAsset', {
      taskId: normalized.taskId,
      toolId: normalized.toolId,
    });
    broadcast('runtime-asset-created', normalized);
    changed();
    return normalized;
  }

  function recordExportedAsset({ asset, task }: { asset: AssetRecord; task: TaskRecord }): AssetRecord {
    const normalized = recordAsset({ asset });
    config.tasks.set(upsertRecord(config.tasks.get(), task));
    persist('task', task, 'createRuntimeStore.recordExportedAsset', { taskId: task.id, toolId: task.toolId });
    broadcast('runtime-task-updated', task);
    changed();
    return normalized;
  }

  function saveToolRun(record: ToolRunRecord): void {
    config.toolRuns.set(upsertRecord(config.toolRuns.get(), record, TOOL_RUN_LIMIT));
    persist('toolRun', record, 'createRuntimeStore.saveToolRun', { taskId: record.taskId, toolId: record.toolId });
    broadcast('runtime-tool-run-updated', record);
    changed();
  }

  function updateToolRun(id: string, patch: Partial<ToolRunRecord>): void {
    const held = config.toolRuns.get().find((record) => record.id === id);
    if (!held) return;
    const record: ToolRunRecord = { ...held, ...patch, id, updatedAt: nowIso() };
    config.toolRuns.set(config.toolRuns.get().map((item) => (item.id === id ? record : item)));
    persist('toolRun', record, 'createRuntimeStore.updateToolRun', { taskId: record.taskId, toolId: record.toolId });
    broadcast('runtime-tool-run-updated', record);
    changed();
  }

  function saveRoiHistory(record: RoiHistoryRecord): void {
    config.roiHistory.set(upsertRecord(config.roiHistory.get(), record, ROI_HISTORY_LIMIT));
    persist('roiHistory', record, 'createRuntimeStore.saveRoiHistory');
    broadcast('runtime-roi-history-updated', record);
    changed();
  }

  function updateRoiHistory(id: string, patch: Partial<RoiHistoryRecord>): void {
    const held = config.roiHistory.get().find((record) => record.id === id);
    if (!held) return;
    const record: RoiHistoryRecord = { ...held, ...patch, id, updatedAt: nowIso() };
    config.roiHistory.set(config.roiHistory.get().map((item) => (item.id === id ? record : item)));
    persist('roiHistory', record, 'createRuntimeStore.updateRoiHistory');
    broadcast('runtime-roi-history-updated', record);
    changed();
  }

  function deleteRoiHistory(id: string): void {
    config.roiHistory.set(config.roiHistory.get().filter((record) => record.id !== id));
    persistDelete('roiHistory', id, 'createRuntimeStore.deleteRoiHistory');
    broadcast('runtime-roi-history-deleted', { id });
    changed();
  }

  return {
    addLogs,
    enqueueTask,
    updateTask,
    recordAsset,
    recordExportedAsset,
    saveToolRun,
    updateToolRun,
    saveRoiHistory,
    updateRoiHistory,
    deleteRoiHistory,
  };
}
