// Which outcomes of the tasks page's own actions the user is told about in the window, beside the log:
// the file actions, the missing-file scan and the export. Background work (counts, slow queries) stays
// in the log only, so a notice always answers something the user just did.
import type { LogEntry } from '../core/logEntries';
import { providerFailureText } from '../core/providerFailures';
import type { NoticeTone } from './notices';

const NOTICE_EVENTS: ReadonlySet<string> = new Set([
  'task.file_path_missing',
  'task.file_check_failed',
  'task.file_missing',
  'task.file_reveal_failed',
  'task.file_relocated',
  'task.file_relocate_failed',
  'task.file_integrity_scanned',
  'task.file_integrity_scan_failed',
  'tasks.exported',
  'tasks.export_cancelled',
  'tasks.export_failed',
]);

const DETAIL_LIMIT = 90;

export interface TaskNotice {
  text: string;
  tone: NoticeTone;
}

/** The notice for a log entry of the tasks page, or null when the entry is for the log only. */
export function taskNoticeFor(entry: LogEntry): TaskNotice | null {
  if (!NOTICE_EVENTS.has(entry.event)) return null;
  // A cancelled save dialog is the user's own choice, not a problem to warn about.
  if (entry.event === 'tasks.export_cancelled') return { text: entry.message, tone: 'info' };
  if (entry.level === 'error') {
    // The host's reason (already scrubbed of paths and secrets) says what to fix.
    const reason = providerFailureText((entry.detail ?? '').split('\n')[0].trim());
    const shortReason = reason.length > DETAIL_LIMIT ? `${reason.slice(0, DETAIL_LIMIT)}…` : reason;
    return { text: shortReason ? `${entry.message}：${shortReason}` : entry.message, tone: 'danger' };
  }
  return { text: entry.message, tone: entry.level === 'warning' ? 'warn' : 'ok' };
}
