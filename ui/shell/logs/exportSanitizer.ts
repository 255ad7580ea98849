// What leaves the machine in an exported log or diagnostics file: texts with secrets masked and local paths
// shortened, metadata cut in depth and breadth, sensitive keys redacted. It never fails: whatever cannot be
// written as JSON is turned into text.
import { maskSecretsAndPaths, shortenPath, type LogEntry } from '../../core/logEntries';

export const EXPORT_STACK_LIMIT = 1600;
export const EXPORT_METADATA_DEPTH = 5;
export const EXPORT_ARRAY_LIMIT = 80;

const SENSITIVE_EXPORT_KEY =
  /password|token|secret|apikey|api_key|authorization|cookie|credential|code|otp|avatardataurl|dataurl/i;

/** A file address, a drive-letter path, a network share, a home/system folder path or an AppData path. */
export function looksLikeLocalPath(text: string): boolean {
  const value = text.trim();
  return (
    /^file:\/\//i.test(value) ||
    /^[A-Za-z]:[\\/]/.test(value) ||
    /^\\\\[^\\]/.test(value) ||
    /^\/(?:Users|home|var)\//.test(value) ||
    /\\AppData\\/i.test(value)
  );
}

/** Secret patterns and path shortening of the log scrubber, without the address and length rules. */
export function maskExportText(text: string): string {
  return maskSecretsAndPaths(text);
}

function sanitizeString(text: string): string {
  if (looksLikeLocalPath(text)) {
    const value = text.trim();
    return /^file:\/\//i.test(value) ? `file://${shortenPath(value.slice(7))}` : shortenPath(value);
  }
  return maskExportText(text);
}

function sanitizeValue(value: unknown, depth: number, seen: Set<object>): unknown {
  if (depth > EXPORT_METADATA_DEPTH) return '[truncated]';
  if (typeof value === 'string') return sanitizeString(value);
  if (typeof value === 'number') return Number.isFinite(value) ? value : String(value);
  if (typeof value === 'boolean' || value === null) return value;
  if (typeof value === 'bigint') return value.toString();
  if (typeof value !== 'object' || value === undefined) return '[unsupported]';
  if (value instanceof Date) return Number.isNaN(value.getTime()) ? String(value) : value.toISOString();
  if (seen.has(value)) return '[circular]';
  seen.add(value);
  try {
    if (Array.isArray(value)) {
      return value.slice(0, EXPORT_ARRAY_LIMIT).map((item) => sanitizeValue(item, depth + 1, seen));
    }
    const result: Record<string, unknown> = {};
    for (const [key, member] of Object.entries(value)) {
      result[key] = SENSITIVE_EXPORT_KEY.test(key) ? '[redacted]' : sanitizeValue(member, depth + 1, seen);
    }
    return result;
  } catch {
    // A getter that throws or a foreign object: its text is still worth exporting.
    return maskExportText(safeText(value));
  } finally {
    seen.delete(value);
  }
}

function safeText(value: unknown): string {
  try {
    return String(value);
  } catch {
    return '[unsupported]';
  }
}

/** Export form of a metadata value (the metadata object itself sits at depth 0). */
export function sanitizeExportMetadata(value: unknown): unknown {
  return sanitizeValue(value, 0, new Set());
}

/** Export form of one log entry; the entry itself is left unchanged. */
export function sanitizeLogEntryForExport(entry: LogEntry): LogEntry {
  const result: LogEntry = { ...entry };
  if (typeof entry.message === 'string') result.message = maskExportText(entry.message);
  if (typeof entry.detail === 'string') result.detail = maskExportText(entry.detail);
  if (typeof entry.stack === 'string') result.stack = maskExportText(entry.stack).slice(0, EXPORT_STACK_LIMIT);
  if (entry.metadata !== undefined) {
    const metadata = sanitizeExportMetadata(entry.metadata);
    result.metadata =
      metadata !== null && typeof metadata === 'object' && !Array.isArray(metadata)
        ? (metadata as Record<string, unknown>)
        : { value: metadata };
  }
  return result;
}
