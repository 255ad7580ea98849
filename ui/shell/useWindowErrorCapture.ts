// Errors and rejected promises nobody caught, written to the log.
import { useEffect } from 'react';
import { createErrorLogEntry, type LogEntry } from '../core/logEntries';

export function useWindowErrorCapture(log: (entries: LogEntry[]) => void): void {
  useEffect(() => {
    const onError = (event: ErrorEvent) => {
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
