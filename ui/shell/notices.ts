// Brief notices in the window: what an action did or why it failed, shown for a few seconds in the frame's
// notice area. Pages call `showNotice`; the frame renders the list. The log keeps the full record either way.

import { providerFailureText } from '../core/providerFailures';

export type NoticeTone = 'info' | 'ok' | 'warn' | 'danger';

export interface Notice {
  id: number;
  text: string;
  tone: NoticeTone;
}

export interface NoticeOptions {
  /** How long the notice stays; failures stay longer by default so they can be read. */
  durationMs?: number;
}

export const NOTICE_DURATION_MS: Readonly<Record<NoticeTone, number>> = {
  info: 3500,
  ok: 3500,
  warn: 6000,
  danger: 8000,
};
/** More than this many at once would cover the page; the oldest make room. */
export const MAX_NOTICES = 4;

type Listener = () => void;

interface Timers {
  set(callback: () => void, ms: number): unknown;
  clear(handle: unknown): void;
}

const realTimers: Timers = {
  set: (callback, ms) => setTimeout(callback, ms),
  clear: (handle) => clearTimeout(handle as ReturnType<typeof setTimeout>),
};

export interface NoticeStore {
  show: (text: string, tone?: NoticeTone, options?: NoticeOptions) => number;
  dismiss: (id: number) => void;
  list: () => readonly Notice[];
  subscribe: (listener: Listener) => () => void;
}

export function createNoticeStore(timers: Timers = realTimers): NoticeStore {
  let notices: readonly Notice[] = [];
  let nextId = 1;
  const expiries = new Map<number, unknown>();
  const listeners = new Set<Listener>();

  const publish = (next: readonly Notice[]) => {
    notices = next;
    for (const listener of [...listeners]) listener();
  };

  const dismiss = (id: number) => {
    const handle = expiries.get(id);
    if (handle !== undefined) timers.clear(handle);
    expiries.delete(id);
    if (notices.some((notice) => notice.id === id)) publish(notices.filter((notice) => notice.id !== id));
  };

  const expireLater = (id: number, ms: number) => {
    const previous = expiries.get(id);
    if (previous !== undefined) timers.clear(previous);
    expiries.set(
      id,
      timers.set(() => dismiss(id), ms),
    );
  };

  return {
    show(text, tone = 'info', options = {}) {
      // A host transport failure shows as the sentence that says what to do next.
      const shown = providerFailureText(text.trim());
      if (shown === '') return 0;
      const duration = options.durationMs ?? NOTICE_DURATION_MS[tone];
      // The same failure repeated by quick clicks is one notice that stays a little longer, not a stack.
      const same = notices.find((notice) => notice.text === shown && notice.tone === tone);
      if (same) {
        expireLater(same.id, duration);
        return same.id;
      }
      const notice: Notice = { id: nextId++, text: shown, tone };
      const next = [...notices, notice];
      const dropped = next.slice(0, Math.max(0, next.length - MAX_NOTICES));
      for (const old of dropped) {
        const handle = expiries.get(old.id);
        if (handle !== undefined) timers.clear(handle);
        expiries.delete(old.id);
      }
      expireLater(notice.id, duration);
      publish(next.slice(dropped.length));
      return notice.id;
    },
    dismiss,
    list: () => notices,
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
  };
}

/** The window's notices; the frame shows them. */
export const windowNotices = createNoticeStore();

/** Shows a brief notice in the window's notice area. Answers its id (0 for blank text). */
export function showNotice(text: string, tone: NoticeTone = 'info', options?: NoticeOptions): number {
  return windowNotices.show(text, tone, options);
}

export function dismissNotice(id: number): void {
  windowNotices.dismiss(id);
}
