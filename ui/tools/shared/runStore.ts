// What a picture run writes while it works: its task, its run record, the pictures it saved and its log.
// The tool's ToolRuntimeContext provides all of it.
import type { EnqueueTaskInput } from '../../runtime/runtimeStore';
import type { AssetRecord, TaskRecord, ToolRunRecord } from '../../runtime/records';
import type { LogEntry } from '../../core/logEntries';

export interface ToolRunStore {
  enqueueTask(input: EnqueueTaskInput): TaskRecord;
  updateTask(id: string, patch: Partial<TaskRecord>): void;
  saveToolRun(record: ToolRunRecord): void;
  updateToolRun(id: string, patch: Partial<ToolRunRecord>): void;
  recordAsset(input: { asset: AssetRecord }): AssetRecord;
  log(entries: readonly LogEntry[]): void;
}
