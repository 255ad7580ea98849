// Loading tool views before they are needed, so that opening a tool does not wait for its code.
import type { ToolId } from '../../core/toolRegistry';
import { loadToolView, toolViewKind } from './views';
import { createErrorLogEntry, type LogEntry } from '../../core/logEntries';

export const WARM_UP_TOOLS: readonly ToolId[] = ['roi-calculator', 'main-image', 'text-to-image'];
export const WARM_UP_FIRST_DELAY_MS = 900;
export const WARM_UP_IDLE_TIMEOUT_MS = 3000;
export const WARM_UP_GAP_MS = 500;

export function preloadFailedEntry(toolId: string, error: unknown): LogEntry {
  return createErrorLogEntry({
    error,
    category: 'ui',
    scope: '工具箱',
    event: 'tool.preload_failed',
    message: '工具模块预加载失败，打开工具时可能变慢',
    source: 'MainApp.preloadToolModule',
    metadata: { toolId },
  });
}

/** Loads one tool's view when it has one; a failure is logged. */
export function preloadToolView(toolId: ToolId, log: (entries: readonly LogEntry[]) => void): Promise<void> {
  if (toolViewKind(toolId) !== 'view') return Promise.resolve();
  return loadToolView(toolId).then(
    () => undefined,
    (error: unknown) => log([preloadFailedEntry(toolId, error)]),
  );
}

function whenIdle(run: () => void): () => void {
  const idle = (globalThis as { requestIdleCallback?: (callback: () => void, options: { timeout: number }) => number })
    .requestIdleCallback;
  if (typeof idle === 'function') {
    const handle = idle(run, { timeout: WARM_UP_IDLE_TIMEOUT_MS });
    return () => (globalThis as { cancelIdleCallback?: (handle: number) => void }).cancelIdleCallback?.(handle);
  }
  const timer = setTimeout(run, 0);
  return () => clearTimeout(timer);
}

/** Warms the views one after another: the first 900 ms from now, each at an idle moment, the next 500 ms after the previous settled. Answers the cancel function. */
export function startWarmUp(
  log: (entries: readonly LogEntry[]) => void,
  tools: readonly ToolId[] = WARM_UP_TOOLS,
): () => void {
  let cancelled = false;
  let cancelPending: () => void = () => undefined;
  const step = (index: number, delay: number) => {
    if (cancelled || index >= tools.length) return;
    const timer = setTimeout(() => {
      cancelPending = whenIdle(() => {
        if (cancelled) return;
        const toolId = tools[index];
        if (toolId === undefined) return;
        void preloadToolView(toolId, log).then(() => step(index + 1, WARM_UP_GAP_MS));
      });
    }, delay);
    cancelPending = () => clearTimeout(timer);
  };
  step(0, WARM_UP_FIRST_DELAY_MS);
  return () => {
    cancelled = true;
    cancelPending();
  };
}
