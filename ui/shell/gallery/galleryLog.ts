// The gallery's log entries: every one under the gallery's scope.
import { normalizeLogEntry, type LogEntry } from '../../core/logEntries';

export const GALLERY_SCOPE = '画廊';

export function galleryEntry(
  level: LogEntry['level'],
  category: string,
  event: string,
  message: string,
  extra: Partial<LogEntry> = {},
): LogEntry {
  return normalizeLogEntry({ level, category, event, scope: GALLERY_SCOPE, message, ...extra });
}
