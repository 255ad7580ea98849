// The shell-state document kept in the page's local storage when no desktop host is present (a plain
// browser during development). It stands in for the runtime database: filtered, sorted and paged here.
import type {
  PersistedState,
  PersistedStateDocument,
  RuntimeRecordFilters,
  RuntimeRecordKind,
  RuntimeRecordPayload,
} from './runtimeTypes';

export const LOCAL_STATE_KEY = 'merx-toolbox-state';
export const LOCAL_LOG_LIMIT = 500;

type RecordListField = 'tasks' | 'assets' | 'logs' | 'toolRuns' | 'roiHistory';

const LIST_OF_KIND: Readonly<Record<RuntimeRecordKind, RecordListField>> = {
  task: 'tasks',
  asset: 'assets',
  log: 'logs',
  toolRun: 'toolRuns',
  roiHistory: 'roiHistory',
};

export function emptyStateDocument(): PersistedStateDocument {
  return {
    tasks: [],
    assets: [],
    logs: [],
    providers: [],
    keyPresence: {},
    roiHistory: [],
    toolRuns: [],
    preferences: null,
  };
}

function storage(): Storage | null {
  try {
    return typeof localStorage === 'undefined' ? null : localStorage;
  } catch {
    return null;
  }
}

const isRecord = (item: unknown): item is RuntimeRecordPayload =>
  item !== null && typeof item === 'object' && typeof (item as { id?: unknown }).id === 'string';

const recordList = (value: unknown): RuntimeRecordPayload[] => (Array.isArray(value) ? value.filter(isRecord) : []);

export function readLocalDocument(): PersistedStateDocument {
  const document = emptyStateDocument();
  const text = storage()?.getItem(LOCAL_STATE_KEY);
  if (!text) return document;
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch {
    return document;
  }
  if (parsed === null || typeof parsed !== 'object') return document;
  const source = parsed as Record<string, unknown>;
  for (const field of ['tasks', 'assets', 'logs', 'providers', 'roiHistory', 'toolRuns'] as const) {
    document[field] = recordList(source[field]);
  }
  if (source.keyPresence && typeof source.keyPresence === 'object' && !Array.isArray(source.keyPresence)) {
    document.keyPresence = source.keyPresence as Record<string, boolean>;
  }
  document.preferences = source.preferences ?? null;
  return document;
}

export function writeLocalDocument(document: PersistedStateDocument): void {
  storage()?.setItem(LOCAL_STATE_KEY, JSON.stringify(document));
}

/** Shell fields replace the stored ones; the stored record lists stay, since the shell always sends them empty. */
export function writeLocalShellState(state: PersistedState): void {
  const document = readLocalDocument();
  const providers = recordList(state.providers);
  writeLocalDocument({ ...document, providers, keyPresence: state.keyPresence, preferences: state.preferences });
}

function listOf(document: PersistedStateDocument, kind: RuntimeRecordKind): RuntimeRecordPayload[] {
  return document[LIST_OF_KIND[kind]];
}

function setList(document: PersistedStateDocument, kind: RuntimeRecordKind, list: RuntimeRecordPayload[]): void {
  document[LIST_OF_KIND[kind]] = list;
}

export function upsertLocalRecord(kind: RuntimeRecordKind, payload: RuntimeRecordPayload): void {
  const document = readLocalDocument();
  setList(document, kind, [payload, ...listOf(document, kind).filter((item) => item.id !== payload.id)]);
  writeLocalDocument(document);
}

export function deleteLocalRecord(kind: RuntimeRecordKind, id: string): void {
  const document = readLocalDocument();
  setList(
    document,
    kind,
    listOf(document, kind).filter((item) => item.id !== id),
  );
  writeLocalDocument(document);
}

export function clearLocalRecords(kind: RuntimeRecordKind): void {
  const document = readLocalDocument();
  setList(document, kind, []);
  writeLocalDocument(document);
}

export function appendLocalLogs(entries: readonly RuntimeRecordPayload[]): void {
  const document = readLocalDocument();
  const ids = new Set(entries.map((entry) => entry.id));
  document.logs = [...entries, ...document.logs.filter((entry) => !ids.has(entry.id))].slice(0, LOCAL_LOG_LIMIT);
  writeLocalDocument(document);
}

const text = (value: unknown): string => (typeof value === 'string' ? value.trim() : '');
const timeOf = (record: RuntimeRecordPayload): string =>
  typeof record.createdAt === 'string'
    ? record.createdAt
    : typeof record.updatedAt === 'string'
      ? record.updatedAt
      : '';
const titleOf = (record: RuntimeRecordPayload): string =>
  typeof record.title === 'string' || typeof record.title === 'number' ? String(record.title).toLowerCase() : '';

function matches(kind: RuntimeRecordKind, record: RuntimeRecordPayload, filters: RuntimeRecordFilters): boolean {
  const createdAfter = text(filters.createdAfter);
  if (createdAfter && timeOf(record) < createdAfter) return false;
  if (kind === 'log') {
    if (text(filters.level) && filters.level !== 'all' && record.level !== text(filters.level)) return false;
    if (text(filters.category) && filters.category !== 'all' && record.category !== text(filters.category))
      return false;
  }
  if (kind === 'task' && text(filters.status) && filters.status !== 'all' && record.status !== text(filters.status))
    return false;
  if (kind === 'asset') {
    const toolId = text(filters.toolId);
    const metadata = record.metadata as Record<string, unknown> | undefined;
    if (toolId && filters.toolId !== 'all' && record.toolId !== toolId && metadata?.toolId !== toolId) return false;
    const category = filters.assetCategory;
    if (category === 'export') {
      if (record.source !== 'export' && record.assetRole !== 'export') return false;
    } else if (category !== undefined && category !== 'all' && text(category)) {
      if (record.type !== text(category) || record.source === 'export') return false;
    }
  }
  const query = text(filters.query).toLowerCase();
  if (query && !JSON.stringify(record).toLowerCase().includes(query)) return false;
  return true;
}

function sortRecords(
  kind: RuntimeRecordKind,
  records: RuntimeRecordPayload[],
  sort: string | undefined,
): RuntimeRecordPayload[] {
  const sorted = [...records];
  if (kind === 'task' && sort === 'progress') {
    sorted.sort((a, b) => (Number(b.progress) || 0) - (Number(a.progress) || 0));
  } else if (kind === 'asset' && sort === 'title') {
    sorted.sort((a, b) => titleOf(a).localeCompare(titleOf(b)));
  } else if (sort === 'oldest') {
    sorted.sort((a, b) => timeOf(a).localeCompare(timeOf(b)));
  } else {
    sorted.sort((a, b) => timeOf(b).localeCompare(timeOf(a)));
  }
  return sorted;
}

export function queryLocalRecords(kind: RuntimeRecordKind, filters: RuntimeRecordFilters = {}): RuntimeRecordPayload[] {
  const list = listOf(readLocalDocument(), kind).filter((record) => matches(kind, record, filters));
  const offset = Math.max(0, Math.floor(filters.offset ?? 0));
  const limit = Math.max(1, Math.floor(filters.limit ?? 100));
  return sortRecords(kind, list, filters.sort).slice(offset, offset + limit);
}

export function countLocalRecords(kind: RuntimeRecordKind, filters: RuntimeRecordFilters = {}): number {
  return listOf(readLocalDocument(), kind).filter((record) => matches(kind, record, filters)).length;
}
