import { useSyncExternalStore } from 'react';
import { windowNotices, type NoticeStore } from './notices';

const TONE_ICON: Readonly<Record<string, string>> = {
  info: 'M12 8h.01M11 12h1v4h1',
  ok: 'M8 12.5l2.5 2.5L16 9.5',
  warn: 'M12 8v5M12 16h.01',
  danger: 'M9.5 9.5l5 5M14.5 9.5l-5 5',
};

/** The frame's notice area, bottom right above the page; polite to screen readers, errors assertive. */
export function NoticeArea({ store = windowNotices }: { store?: NoticeStore }) {
  const notices = useSyncExternalStore(store.subscribe, store.list, store.list);
  return (
    <div className="notice-area" aria-live="polite">
      {notices.map((notice) => (
        <div
          key={notice.id}
          className={`notice notice-${notice.tone}`}
          role={notice.tone === 'danger' ? 'alert' : 'status'}
          data-tone={notice.tone}
        >
          <svg className="notice-icon" viewBox="0 0 24 24" aria-hidden="true">
            <circle cx="12" cy="12" r="9" />
            <path d={TONE_ICON[notice.tone]} />
          </svg>
          <span className="notice-text">{notice.text}</span>
          <button
            type="button"
            className="notice-close"
            aria-label="关闭提示"
            title="关闭提示"
            onClick={() => store.dismiss(notice.id)}
          >
            <svg viewBox="0 0 24 24" aria-hidden="true">
              <path d="M7 7l10 10M17 7L7 17" />
            </svg>
          </button>
        </div>
      ))}
    </div>
  );
}
