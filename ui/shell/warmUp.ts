// Code warmed after start-up: the pages not yet shown and every tool view are fetched and compiled one
// after another while the window is idle, so a first visit finds them ready. A failed warm-up is left for
// the real visit, which loads (and reports) again.
import { toolRegistry } from '../core/toolRegistry';

export type WarmUpLoader = () => Promise<unknown>;

export interface IdleScheduler {
  /** Runs `work` once the window is idle; answers a function that cancels it. */
  schedule: (work: () => void) => () => void;
}

const IDLE_TIMEOUT_MS = 3000;

export const browserIdleScheduler: IdleScheduler = {
  schedule: (work) => {
    if (typeof window !== 'undefined' && typeof window.requestIdleCallback === 'function') {
      const handle = window.requestIdleCallback(() => work(), { timeout: IDLE_TIMEOUT_MS });
      return () => window.cancelIdleCallback(handle);
    }
    const timer = setTimeout(work, 1);
    return () => clearTimeout(timer);
  },
};

/** Every registered tool view, through the tool views' own loader so a later open reuses it. */
export const warmToolViews: WarmUpLoader = async () => {
  const views = await import('./tools/views');
  for (const tool of toolRegistry) {
    if (views.toolViewKind(tool.id) === 'view') await views.loadToolView(tool.id).catch(() => undefined);
  }
};

/** Runs the loaders one at a time, each in its own idle period. Answers a function that stops the rest. */
export function warmWhenIdle(
  loaders: readonly WarmUpLoader[],
  scheduler: IdleScheduler = browserIdleScheduler,
): () => void {
  let index = 0;
  let stopped = false;
  let cancel: (() => void) | undefined;
  const next = () => {
    if (stopped || index >= loaders.length) return;
    const loader = loaders[index++];
    cancel = scheduler.schedule(() => {
      cancel = undefined;
      void loader()
        .catch(() => undefined)
        .then(next);
    });
  };
  next();
  return () => {
    stopped = true;
    cancel?.();
  };
}
