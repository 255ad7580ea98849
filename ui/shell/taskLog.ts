// The log scope of the task page and its info entries.
import { normalizeLogEntry, type LogEntry } from '../core/logEntries';

export const TASKS_SCOPE = '任务记录';

export function taskInfo(event: string, message: string, extra: Partial<LogEntry> = {}): LogEntry {
  return normalizeLogEntry({ level: 'info', category: 'app', event, scope: TASKS_SCOPE, message, ...extra });
}
