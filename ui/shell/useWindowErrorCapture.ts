// Errors and rejected promises nobody caught, written to the log.
import { useEffect } from 'react';
import { createErrorLogEntry, type LogEntry } from '../core/logEntries';

/**
 * Browser notices that arrive as window errors but are not failures: Chromium reports a ResizeObserver whose
 * callbacks changed layout again within one frame ("loop limit exceeded", or "loop completed with undelivered
 * notifications"); the remaining notifications are simply delivered in the next frame.
 */
const HARMLESS_WINDOW_ERRORS: readonly RegExp[] = [
  /^ResizeObserver loop limit exceeded$/,
  /^ResizeObserver loop completed with undelivered notifications\.?$/,
];

export function isHarmlessWindowError(message: unknown): boolean {
  if (typeof message !== 'string') return false;
  const text = message.replace(/^Uncaught\s+(?:Error:\s*)?/, '').trim();
  return HARMLESS_WINDOW_ERRORS.some((pattern) => pattern.test(text));
}

export function useWindowErrorCapture(log: (entries: LogEntry[]) => void): void {
  useEffect(() => {
    const onError = (event: ErrorEvent) => {
      if (isHarmlessWindowError(event.message)) return;
      const where = `${event.filename || 'unknown'}:${event.lineno ?? 0}:${event.colno ?? 0}`;
      log([
        createErrorLogEntry({
          error: event.error ?? event.message,
          category: 'ui',
          scope: '前端运行时',
          event: 'window.error',
          message: '捕获到未处理的前端错误',
          source: where,
        }),
      ]);
    };
    const onRejection = (event: PromiseRejectionEvent) => {
      log([
        createErrorLogEntry({
          error: event.reason,
          category: 'ui',
          scope: '前端运行时',
          event: 'window.unhandled_rejection',
          message: '捕获到未处理的异步错误',
          source: 'window.unhandledrejection',
        }),
      ]);
    };
    window.addEventListener('error', onError);
    window.addEventListener('unhandledrejection', onRejection);
    return () => {
      window.removeEventListener('error', onError);
      window.removeEventListener('unhandledrejection', onRejection);
    };
  }, [log]);
}
