import { describe, expect, it } from 'vitest';
import { MAX_NOTICES, NOTICE_DURATION_MS, createNoticeStore } from './notices';

/** Timers driven by hand: `advance` runs whatever falls due. */
function manualTimers() {
  let now = 0;
  let next = 1;
  const pending = new Map<number, { at: number; callback: () => void }>();
  return {
    set(callback: () => void, ms: number) {
      const handle = next++;
      pending.set(handle, { at: now + ms, callback });
      return handle;
    },
    clear(handle: unknown) {
      pending.delete(handle as number);
    },
    advance(ms: number) {
      now += ms;
      for (const [handle, timer] of [...pending].sort((a, b) => a[1].at - b[1].at)) {
        if (timer.at > now) continue;
        pending.delete(handle);
        timer.callback();
      }
    },
    pendingCount: () => pending.size,
  };
}

const texts = (store: ReturnType<typeof createNoticeStore>) => store.list().map((notice) => notice.text);

describe('window notices', () => {
  it.each([
    ['info', NOTICE_DURATION_MS.info],
    ['danger', NOTICE_DURATION_MS.danger],
  ] as const)('a %s notice goes away after %i ms', (tone, duration) => {
    const timers = manualTimers();
    const store = createNoticeStore(timers);
    store.show('无法打开任务文件位置', tone);
    timers.advance(duration - 1);
    expect(texts(store)).toEqual(['无法打开任务文件位置']);
    timers.advance(1);
    expect(store.list()).toEqual([]);
  });

  it('keeps failures on screen longer than confirmations', () => {
    expect(NOTICE_DURATION_MS.danger).toBeGreaterThan(NOTICE_DURATION_MS.ok);
    expect(NOTICE_DURATION_MS.warn).toBeGreaterThan(NOTICE_DURATION_MS.info);
  });

  it('shows a repeated notice once and restarts its time', () => {
    const timers = manualTimers();
    const store = createNoticeStore(timers);
    const first = store.show('导出任务记录失败', 'danger');
    timers.advance(NOTICE_DURATION_MS.danger - 100);
    const again = store.show('导出任务记录失败', 'danger');
    expect(again).toBe(first);
    timers.advance(200);
    expect(texts(store)).toEqual(['导出任务记录失败']);
    timers.advance(NOTICE_DURATION_MS.danger);
    expect(store.list()).toEqual([]);
    expect(timers.pendingCount()).toBe(0);
  });

  it('drops the oldest when too many are shown, and forgets their timers', () => {
    const timers = manualTimers();
    const store = createNoticeStore(timers);
    for (let index = 1; index <= MAX_NOTICES + 2; index += 1) store.show(`提示 ${index}`, 'info');
    expect(texts(store)).toEqual(Array.from({ length: MAX_NOTICES }, (_, index) => `提示 ${index + 3}`));
    expect(timers.pendingCount()).toBe(MAX_NOTICES);
  });

  it('dismisses by id, ignores blank text, and tells subscribers of each change', () => {
    const timers = manualTimers();
    const store = createNoticeStore(timers);
    let changes = 0;
    const stop = store.subscribe(() => {
      changes += 1;
    });
    expect(store.show('   ', 'warn')).toBe(0);
    const id = store.show('任务文件不存在，需要重新定位', 'warn');
    store.show('已打开任务文件位置', 'ok');
    const before = store.list();
    store.dismiss(id);
    expect(texts(store)).toEqual(['已打开任务文件位置']);
    expect(store.list()).not.toBe(before);
    store.dismiss(id);
    stop();
    store.show('另一条', 'info');
    expect(changes).toBe(3);
  });
});
