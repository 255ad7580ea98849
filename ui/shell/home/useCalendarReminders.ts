// The local reminders of the home calendar: read once from storage, the cleaned list written back, later
// changes written whole, and a change made by another window read again.
import { useEffect, useRef, useState } from 'react';
import { createId, nowIso } from '../../core/bridge';
import type { LogEntry } from '../../core/logEntries';
import {
  REMINDERS_STORAGE_KEY,
  backupDamagedReminders,
  createReminder,
  deleteReminder,
  readReminders,
  reminderStorageWarning,
  toggleReminder,
  updateReminder,
  writeReminders,
  type CalendarReminder,
} from './calendar/reminders';

export interface ReminderInput {
  title: string;
  note: string;
  platformId: string;
}

export interface CalendarReminders {
  reminders: CalendarReminder[];
  /** Adds a reminder on the given day; false when the input makes no reminder. */
  add: (date: string, input: ReminderInput) => boolean;
  edit: (id: string, changes: ReminderInput) => void;
  toggle: (id: string) => void;
  remove: (id: string) => void;
}

export function useCalendarReminders(
  storage: Storage | undefined,
  onLog: (entries: LogEntry[]) => void,
): CalendarReminders {
  const [initialRead] = useState(() => readReminders(storage));
  const [reminders, setReminders] = useState<CalendarReminder[]>(initialRead.reminders);
  const reportedRead = useRef(false);
  useEffect(() => {
    if (reportedRead.current) return;
    reportedRead.current = true;
    if (initialRead.problem) {
      backupDamagedReminders(storage, initialRead.raw);
      onLog([reminderStorageWarning(initialRead.problem)]);
    }
  }, [initialRead, onLog, storage]);
  useEffect(() => {
    writeReminders(storage, reminders);
  }, [reminders, storage]);
  // Another window (a tool window) changed the list.
  useEffect(() => {
    if (typeof window === 'undefined') return undefined;
    const onStorage = (event: StorageEvent) => {
      if (event.key !== REMINDERS_STORAGE_KEY) return;
      setReminders(readReminders(storage).reminders);
    };
    window.addEventListener('storage', onStorage);
    return () => window.removeEventListener('storage', onStorage);
  }, [storage]);

  const add = (date: string, input: ReminderInput): boolean => {
    const reminder = createReminder({ ...input, date, id: createId('reminder'), createdAt: nowIso() });
    if (!reminder) return false;
    setReminders((current) => [reminder, ...current]);
    return true;
  };

  return {
    reminders,
    add,
    edit: (id, changes) => setReminders((current) => updateReminder(current, id, changes) ?? current),
    toggle: (id) => setReminders((current) => toggleReminder(current, id)),
    remove: (id) => setReminders((current) => deleteReminder(current, id)),
  };
}
