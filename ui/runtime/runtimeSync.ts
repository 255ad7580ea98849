// Cross-window sync: windows tell each other about changed preferences, providers, keys and records.
// The host's event bridge carries the events; a broadcast channel stands in when it cannot.
import { appendRuntimeLogs, emitRuntimeEvent, hasHostBridge, listenRuntimeEvent } from '../core/bridge';
import { normalizeLogEntry, normalizeStoredLogEntry, mergeLogEntries, type LogEntry } from '../core/logEntries';
import { sanitizeShellPreferences, type AppPreferences } from './preferences';
import {
  LOG_LIMIT,
  ROI_HISTORY_LIMIT,
  TOOL_RUN_LIMIT,
  normalizeAssetRecord,
  upsertRecord,
  type AssetRecord,
  type RoiHistoryRecord,
  type TaskRecord,
  type ToolRunRecord,
} from './records';

export type RuntimeSyncEventName =
  | 'runtime-preferences-updated'
  | 'runtime-providers-updated'
  | 'runtime-key-presence-updated'
  | 'runtime-task-updated'
  | 'runtime-asset-created'
  | 'runtime-logs-created'
  | 'runtime-tool-run-updated'
  | 'runtime-roi-history-updated'
  | 'runtime-roi-history-deleted';

export const RUNTIME_SYNC_EVENTS: readonly RuntimeSyncEventName[] = [
  'runtime-preferences-updated',
  'runtime-providers-updated',
  'runtime-key-presence-updated',
  'runtime-task-updated',
  'runtime-asset-created',
  'runtime-logs-created',
  'runtime-tool-run-updated',
  'runtime-roi-history-updated',
  'runtime-roi-history-deleted',
];

export const RUNTIME_SYNC_CHANNEL = 'merx-runtime-sync';

export interface RuntimeSyncMessage {
  event: RuntimeSyncEventName;
  payload: unknown;
}

let channel: BroadcastChannel | null | undefined;
let hostEmitDisabled = false;

function syncChannel(): BroadcastChannel | null {
  if (channel === undefined) {
    channel = typeof BroadcastChannel === 'undefined' ? null : new BroadcastChannel(RUNTIME_SYNC_CHANNEL);
  }
  return channel;
}

function postToChannel(event: RuntimeSyncEventName, payload: unknown): void {
  try {
    syncChannel()?.postMessage({ event, payload } satisfies RuntimeSyncMessage);
  } catch {
    // a payload the channel cannot clone is simply not shared
  }
}

const EMIT_NOT_ALLOWED = /event\.emit not allowed|allow-emit/i;

/** Sends a sync event to every other window. Never fails: a refused host emit falls back to the channel. */
export async function emitRuntimeSync(event: RuntimeSyncEventName, payload: unknown): Promise<void> {
  if (!hasHostBridge() || hostEmitDisabled) {
    postToChannel(event, payload);
    return;
  }
  try {
    await emitRuntimeEvent(event, payload);
  } catch (error) {
    postToChannel(event, payload);
    const text = error instanceof Error ? error.message : String(error);
    if (EMIT_NOT_ALLOWED.test(text)) hostEmitDisabled = true;
    const entry = normalizeLogEntry({
      level: 'warning',
      category: 'ui',
      event: 'runtime.sync_emit_failed',
      scope: '跨窗口同步',
      message: '跨窗口同步事件发送失败',
      detail: text,
      source: 'emitRuntimeSync',
      recoverable: true,
      metadata: { syncEvent: event },
    });
    void appendRuntimeLogs([entry]);
    if (event !== 'runtime-logs-created') postToChannel('runtime-logs-created', { record: [entry], origin: 'main' });
  }
}

/** Test hook: forget the channel and the emit switch. */
export function resetRuntimeSyncForTests(): void {
  channel?.close();
  channel = undefined;
  hostEmitDisabled = false;
}

function isSyncEvent(value: unknown): value is RuntimeSyncEventName {
  return typeof value === 'string' && (RUNTIME_SYNC_EVENTS as readonly string[]).includes(value);
}

/** Listens on the channel and, with a host, on the host's event bridge. Answers the function that stops listening. */
export function subscribeRuntimeSync(handler: (event: RuntimeSyncEventName, payload: unknown) => void): () => void {
  let active = true;
  const unlisteners: Array<() => void> = [];
  const port = syncChannel();
  const onMessage = (message: MessageEvent) => {
    const data = message.data as Partial<RuntimeSyncMessage> | null;
    if (active && data && isSyncEvent(data.event)) handler(data.event, data.payload);
  };
  port?.addEventListener('message', onMessage);
  if (hasHostBridge()) {
    for (const event of RUNTIME_SYNC_EVENTS) {
      void listenRuntimeEvent(event, (payload) => {
        if (active) handler(event, payload);
      })
        .then((unlisten) => {
          if (!unlisten) return;
          if (active) unlisteners.push(unlisten);
          else unlisten();
        })
        .catch(() => undefined);
    }
  }
  return () => {
    active = false;
    port?.removeEventListener('message', onMessage);
    for (const unlisten of unlisteners.splice(0)) unlisten();
  };
}

// ---------------------------------------------------------------------------------------------------------
// Applying received events

/** The record payload of an event: {record, origin} or the bare record. */
export function syncRecordOf(payload: unknown): unknown {
  if (payload !== null && typeof payload === 'object' && !Array.isArray(payload) && 'record' in payload) {
    return payload.record;
  }
  return payload;
}

export interface SyncedLists {
  tasks: TaskRecord[];
  assets: AssetRecord[];
  logs: LogEntry[];
  toolRuns: ToolRunRecord[];
  roiHistory: RoiHistoryRecord[];
}

export type SyncChange =
  | { kind: 'preferences'; preferences: AppPreferences }
  | { kind: 'providers'; providers: unknown[] }
  | { kind: 'keyPresence'; keyPresence: Record<string, boolean> }
  | { kind: 'lists'; lists: Partial<SyncedLists> }
  | { kind: 'none' };

const hasId = (value: unknown): value is { id: string } =>
  value !== null && typeof value === 'object' && typeof (value as { id?: unknown }).id === 'string';

/**
 * What a received event changes. Lists that stay equal are returned as the same objects, so an event that
 * brings nothing new (for instance a window's own event coming back) causes no re-render.
 */
export function applyRuntimeSyncEvent(lists: SyncedLists, event: RuntimeSyncEventName, payload: unknown): SyncChange {
  switch (event) {
    case 'runtime-preferences-updated':
      return { kind: 'preferences', preferences: sanitizeShellPreferences(payload) };
    case 'runtime-providers-updated':
      return Array.isArray(payload) ? { kind: 'providers', providers: payload } : { kind: 'none' };
    case 'runtime-key-presence-updated':
      return payload !== null && typeof payload === 'object' && !Array.isArray(payload)
        ? { kind: 'keyPresence', keyPresence: payload as Record<string, boolean> }
        : { kind: 'none' };
    case 'runtime-task-updated': {
      const record = syncRecordOf(payload);
      return hasId(record)
        ? { kind: 'lists', lists: { tasks: upsertRecord(lists.tasks, record as TaskRecord) } }
        : { kind: 'none' };
    }
    case 'runtime-asset-created': {
      const record = syncRecordOf(payload);
      return hasId(record)
        ? { kind: 'lists', lists: { assets: upsertRecord(lists.assets, normalizeAssetRecord(record as AssetRecord)) } }
        : { kind: 'none' };
    }
    case 'runtime-logs-created': {
      const records = syncRecordOf(payload);
      if (!Array.isArray(records) || records.length === 0) return { kind: 'none' };
      const incoming = records.map(normalizeStoredLogEntry);
      const known = new Set(lists.logs.map((entry) => entry.id));
      if (incoming.every((entry) => known.has(entry.id))) return { kind: 'none' };
      return { kind: 'lists', lists: { logs: mergeLogEntries(lists.logs, incoming, LOG_LIMIT) } };
    }
    case 'runtime-tool-run-updated': {
      const record = syncRecordOf(payload);
      return hasId(record)
        ? { kind: 'lists', lists: { toolRuns: upsertRecord(lists.toolRuns, record as ToolRunRecord, TOOL_RUN_LIMIT) } }
        : { kind: 'none' };
    }
    case 'runtime-roi-history-updated': {
      const record = syncRecordOf(payload);
      return hasId(record)
        ? {
            kind: 'lists',
            lists: { roiHistory: upsertRecord(lists.roiHistory, record as RoiHistoryRecord, ROI_HISTORY_LIMIT) },
          }
        : { kind: 'none' };
    }
    case 'runtime-roi-history-deleted': {
      const record = syncRecordOf(payload);
      if (!hasId(record) || !lists.roiHistory.some((item) => item.id === record.id)) return { kind: 'none' };
      return { kind: 'lists', lists: { roiHistory: lists.roiHistory.filter((item) => item.id !== record.id) } };
    }
    default:
      return { kind: 'none' };
  }
}
