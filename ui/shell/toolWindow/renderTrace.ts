// The component trace React reports for a render failure, made safe for the log: secrets and local paths
// masked, white space folded, cut to a fixed length.
import { redactLogText } from '../../core/logEntries';

export const RENDER_TRACE_LIMIT = 1200;

export function sanitizeRenderTrace(trace: string | null | undefined): string {
  if (typeof trace !== 'string' || trace.trim() === '') return '';
  const folded = trace
    .split('\n')
    .map((line) => line.trim())
    .filter((line) => line !== '')
    .join('\n');
  // Frames name source files by absolute path ("/home/…/Tool.tsx:10:3"): keep only the file name.
  const masked = folded
    .split('\n')
    .map((line) => redactLogText(line.replace(/(^|[\s(@])(?:file:\/\/)?\/[^\s()]*\/([^\s()/]+)/g, '$1.../$2')))
    .join('\n');
  return masked.length > RENDER_TRACE_LIMIT ? masked.slice(0, RENDER_TRACE_LIMIT) : masked;
}
