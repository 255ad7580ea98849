// Local calendar reminders: one JSON array in local storage, newest first. Every window of the app shares
// the same storage, so tool windows see the same list.
import { normalizeLogEntry, type LogEntry } from '../../../core/logEntries';

export const REMINDERS_STORAGE_KEY = 'merx-home-calendar-reminders';
/** Where unreadable stored content is kept before the cleaned list replaces it, so nothing is lost for good. */
export const REMINDERS_BACKUP_KEY = 'merx-home-calendar-reminders-unreadable';
export const REMINDER_TITLE_MAX = 40;
export const REMINDER_NOTE_MAX = 120;

export type ReminderStatus = 'open' | 'done';

export interface CalendarReminder {
  id: string;
  title: string;
  date: string;
  note: string;
  platformId: string;
  status: ReminderStatus;
  createdAt: string;
}

export type ReminderStorageProblem =
  | { reason: 'unreadable'; detail: string }
  | { reason: 'unparsable'; detail: string }
  | { reason: 'not_array' }
  | { reason: 'invalid_items'; dropped: number; kept: number };

export interface ReminderReadResult {
  reminders: CalendarReminder[];
  /** Set when the stored value was damaged or foreign; the reminders are what could be kept. */
  problem?: ReminderStorageProblem;
  /** The raw stored text when something of it was dropped. */
  raw?: string;
}

type ReadableStorage = Pick<Storage, 'getItem'>;
type WritableStorage = Pick<Storage, 'setItem'>;

function isReminder(value: unknown): value is CalendarReminder {
  if (value === null || typeof value !== 'object' || Array.isArray(value)) return false;
  const item = value as Record<string, unknown>;
  return (
    typeof item.id === 'string' &&
    typeof item.title === 'string' &&
    typeof item.date === 'string' &&
    typeof item.note === 'string' &&
    typeof item.platformId === 'string' &&
    typeof item.createdAt === 'string' &&
    (item.status === 'open' || item.status === 'done')
  );
}

function pick(item: CalendarReminder): CalendarReminder {
  const { id, title, date, note, platformId, status, createdAt } = item;
  return { id, title, date, note, platformId, status, createdAt };
}

export function parseReminders(raw: string | null): ReminderReadResult {
  if (raw === null) return { reminders: [] };
  let parsed: unknown;
  try {
    parsed = JSON.parse(raw);
  } catch (error) {
    return {
      reminders: [],
      problem: { reason: 'unparsable', detail: error instanceof Error ? error.message : String(error) },
      raw,
    };
  }
  if (!Array.isArray(parsed)) return { reminders: [], problem: { reason: 'not_array' }, raw };
  const reminders = parsed.filter(isReminder).map(pick);
  const dropped = parsed.length - reminders.length;
  return dropped > 0
    ? { reminders, problem: { reason: 'invalid_items', dropped, kept: reminders.length }, raw }
    : { reminders };
}

export function readReminders(storage: ReadableStorage | undefined): ReminderReadResult {
  if (!storage) return { reminders: [] };
  let raw: string | null;
  try {
    raw = storage.getItem(REMINDERS_STORAGE_KEY);
  } catch (error) {
    return {
      reminders: [],
      problem: { reason: 'unreadable', detail: error instanceof Error ? error.message : String(error) },
    };
  }
  return parseReminders(raw);
}

/** Writes the whole list; a failed write is reported, never thrown. */
export function writeReminders(storage: WritableStorage | undefined, reminders: readonly CalendarReminder[]): boolean {
  if (!storage) return false;
  try {
    storage.setItem(REMINDERS_STORAGE_KEY, JSON.stringify(reminders));
    return true;
  } catch {
    return false;
  }
}

/** Keeps the damaged text aside before the cleaned list overwrites it. */
export function backupDamagedReminders(storage: WritableStorage | undefined, raw: string | undefined): void {
  if (!storage || raw === undefined) return;
  try {
    storage.setItem(REMINDERS_BACKUP_KEY, raw);
  } catch {
    // Too large or storage refused: the cleaned list is still usable.
  }
}

export function reminderStorageWarning(problem: ReminderStorageProblem): LogEntry {
  return normalizeLogEntry({
    level: 'warning',
    category: 'app',
    event: 'home.calendar_reminders_invalid',
    scope: '首页营销日历',
    message: '本地提醒数据已损坏，已忽略无法读取的内容',
    detail: problem.reason === 'unparsable' || problem.reason === 'unreadable' ? problem.detail : undefined,
    source: 'HomePage.readReminders',
    recoverable: true,
    metadata: { ...problem, storageKey: REMINDERS_STORAGE_KEY },
  });
}

export interface NewReminderInput {
  title: string;
  note: string;
  platformId: string;
  date: string;
  id: string;
  createdAt: string;
}

/** A new open reminder, or null when the trimmed title is empty. */
export function createReminder(input: NewReminderInput): CalendarReminder | null {
  const title = input.title.trim().slice(0, REMINDER_TITLE_MAX);
  if (title === '') return null;
  return {
    id: input.id,
    title,
    date: input.date,
    note: input.note.trim().slice(0, REMINDER_NOTE_MAX),
    platformId: input.platformId,
    status: 'open',
    createdAt: input.createdAt,
  };
}

/** Changes a reminder's title, note and platform; null when the trimmed title is empty. */
export function updateReminder(
  list: readonly CalendarReminder[],
  id: string,
  changes: { title: string; note: string; platformId: string },
): CalendarReminder[] | null {
  const title = changes.title.trim().slice(0, REMINDER_TITLE_MAX);
  if (title === '') return null;
  const note = changes.note.trim().slice(0, REMINDER_NOTE_MAX);
  return list.map((item) => (item.id === id ? { ...item, title, note, platformId: changes.platformId } : item));
}

export function toggleReminder(list: readonly CalendarReminder[], id: string): CalendarReminder[] {
  return list.map((item) => (item.id === id ? { ...item, status: item.status === 'open' ? 'done' : 'open' } : item));
}

export function deleteReminder(list: readonly CalendarReminder[], id: string): CalendarReminder[] {
  return list.filter((item) => item.id !== id);
}
