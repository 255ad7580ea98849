// Runtime records by kind: the record type each kind holds, stored payloads read back as records of their kind,
// and typed queries and writes over the bridge's record operations.
import {
  queryRuntimeRecords,
  upsertRuntimeRecord,
  type RuntimeRecordFilters,
  type RuntimeRecordKind,
  type RuntimeRecordPayload,
} from '../core/bridge';
import { compareLogsNewestFirst, normalizeStoredLogEntry, type LogEntry } from '../core/logEntries';
import {
  normalizeAssetRecord,
  normalizeRoiHistoryRecord,
  type AssetRecord,
  type RoiHistoryRecord,
  type TaskRecord,
  type ToolRunRecord,
} from './records';

/** The record each kind of the runtime store holds. */
export interface RecordKinds {
  task: TaskRecord;
  asset: AssetRecord;
  log: LogEntry;
  toolRun: ToolRunRecord;
  roiHistory: RoiHistoryRecord;
}

export type RecordOfKind<K extends RuntimeRecordKind> = RecordKinds[K];

/**
 * How each kind reads a stored payload. Every record of a kind is written with that kind's type (see `saveRecord`
 * and the runtime store), so a payload read back under a kind is that kind's record; assets gain their display
 * address, log entries their defaults and ROI history its mode and rows.
 */
const READERS: { [K in RuntimeRecordKind]: (payload: RuntimeRecordPayload) => RecordKinds[K] } = {
  task: (payload) => payload as RuntimeRecordPayload & TaskRecord,
  asset: (payload) => normalizeAssetRecord(payload as RuntimeRecordPayload & AssetRecord),
  log: normalizeStoredLogEntry,
  toolRun: (payload) => payload as RuntimeRecordPayload & ToolRunRecord,
  roiHistory: normalizeRoiHistoryRecord,
};

/** Stored payloads of one kind as the records the interface holds. */
export function readRecords<K extends RuntimeRecordKind>(
  kind: K,
  payloads: readonly RuntimeRecordPayload[],
): RecordKinds[K][] {
  const read: (payload: RuntimeRecordPayload) => RecordKinds[K] = READERS[kind];
  return payloads.map((payload) => read(payload));
}

/** One page of stored records of a kind, read as that kind's records. */
export async function queryRecords<K extends RuntimeRecordKind>(
  kind: K,
  filters: RuntimeRecordFilters = {},
): Promise<RecordKinds[K][]> {
  return readRecords(kind, await queryRuntimeRecords(kind, filters));
}

/** Writes a record of a kind. Tolerant like the bridge: a failed write answers false. */
export function saveRecord<K extends RuntimeRecordKind>(kind: K, record: RecordKinds[K]): Promise<boolean> {
  return upsertRuntimeRecord(kind, record);
}

/** The record lists of a stored state document, as the stores of the shell hold them. */
export interface HeldRecords {
  tasks: TaskRecord[];
  assets: AssetRecord[];
  logs: LogEntry[];
  roiHistory: RoiHistoryRecord[];
  toolRuns: ToolRunRecord[];
}

export type StoredRecordLists = { readonly [List in keyof HeldRecords]: readonly RuntimeRecordPayload[] };

/** Stored lists read back each by its kind; log entries newest first. */
export function heldRecordsOf(lists: StoredRecordLists): HeldRecords {
  return {
    tasks: readRecords('task', lists.tasks),
    assets: readRecords('asset', lists.assets),
    logs: readRecords('log', lists.logs).sort(compareLogsNewestFirst),
    roiHistory: readRecords('roiHistory', lists.roiHistory),
    toolRuns: readRecords('toolRun', lists.toolRuns),
  };
}
