import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  EMPTY_TOOL_WINDOW_STATE,
  createPageLoadWatchdogs,
  focusEntry,
  markClosed,
  markOpen,
  reconcileEntries,
  reconciledLogEntry,
  sanitizeLoadUrl,
  toolTheme,
} from './toolWindowTracker';

const selection = { platformId: 'amazon', providerId: 'apimart' };

describe('tool window tracker', () => {
  it.each([
    ['roi-calculator', 'roi'],
    ['text-to-video', 'video'],
    ['image-to-video', 'video'],
    ['main-image', 'image'],
    ['competitor-template', 'image'],
    [null, 'tools'],
  ])('theme of %s is %s', (toolId, theme) => expect(toolTheme(toolId)).toBe(theme));

  it('opening the same tool twice keeps one entry and raises it above the others', () => {
    let state = markOpen(EMPTY_TOOL_WINDOW_STATE, 'roi-calculator', selection);
    state = markOpen(state, 'main-image', { platformId: 'shopee', providerId: 'other' });
    expect(state.entries.map((entry) => [entry.id, entry.zIndex])).toEqual([
      ['native-roi-calculator', 11],
      ['native-main-image', 12],
    ]);
    state = markOpen(state, 'roi-calculator', selection);
    expect(state.entries).toHaveLength(2);
    expect(state.entries[0]).toMatchObject({
      id: 'native-roi-calculator',
      zIndex: 13,
      minimized: false,
      maximized: true,
      platformId: 'amazon',
    });
    expect(state.activeId).toBe('native-roi-calculator');
    expect(state.activeTheme).toBe('roi');
  });

  it('ignores tools outside the registry', () => {
    expect(markOpen(EMPTY_TOOL_WINDOW_STATE, 'nope', selection)).toBe(EMPTY_TOOL_WINDOW_STATE);
  });

  it('closing the active entry clears the active entry and theme; closing another keeps them', () => {
    let state = markOpen(EMPTY_TOOL_WINDOW_STATE, 'roi-calculator', selection);
    state = markOpen(state, 'main-image', selection);
    const other = markClosed(state, 'roi-calculator');
    expect(other.entries.map((entry) => entry.toolId)).toEqual(['main-image']);
    expect([other.activeId, other.activeTheme]).toEqual(['native-main-image', 'image']);
    const active = markClosed(other, 'main-image');
    expect(active).toEqual({ entries: [], activeId: null, activeTheme: null });
    expect(markClosed(active, 'main-image')).toBe(active);
  });

  it('focus raises the entry and makes its theme active', () => {
    let state = markOpen(EMPTY_TOOL_WINDOW_STATE, 'roi-calculator', selection);
    state = markOpen(state, 'text-to-image', selection);
    state = focusEntry(state, 'native-roi-calculator');
    expect(state.activeTheme).toBe('roi');
    expect(state.entries.find((entry) => entry.toolId === 'roi-calculator')?.zIndex).toBe(13);
    expect(focusEntry(state, 'native-gone')).toBe(state);
  });

  it('reconciling drops stale entries, does not adopt untracked windows, and logs both', () => {
    let state = markOpen(EMPTY_TOOL_WINDOW_STATE, 'roi-calculator', selection);
    state = markOpen(state, 'main-image', selection);
    const outcome = reconcileEntries(state, ['roi-calculator', 'text-to-image']);
    expect(outcome.state.entries.map((entry) => entry.toolId)).toEqual(['roi-calculator']);
    expect(outcome.state.activeId).toBeNull();
    expect(outcome.state.activeTheme).toBe('image');
    expect(outcome.stale).toEqual(['main-image']);
    expect(outcome.untracked).toEqual(['text-to-image']);
    const entry = reconciledLogEntry(outcome);
    expect(entry).toMatchObject({ level: 'warning', event: 'tool_window.reconciled', message: '已同步工具窗口状态' });
    expect(entry?.metadata).toMatchObject({ staleToolIds: ['main-image'], untrackedToolIds: ['text-to-image'] });
  });

  it('reconciling with nothing changed answers the same state object and no log entry', () => {
    const state = markOpen(EMPTY_TOOL_WINDOW_STATE, 'roi-calculator', selection);
    const outcome = reconcileEntries(state, ['roi-calculator']);
    expect(outcome.state).toBe(state);
    expect(reconciledLogEntry(outcome)).toBeNull();
  });

  it.each([
    ['merx://localhost/?toolId=roi-calculator', 'merx://localhost/?toolId=roi-calculator'],
    ['merx://localhost/?toolId=roi&key=sk-secret', 'merx://localhost/?toolId=roi'],
    ['merx://localhost/index.html#x', 'merx://localhost/index.html'],
    ['merx://localhost/?token=abc', 'merx://localhost/'],
  ])('load address %s is logged as %s', (url, logged) => expect(sanitizeLoadUrl(url)).toBe(logged));
});

describe('page-load watchdogs', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it('a page that never finishes fires exactly once after 12 s; a finished page never fires', () => {
    const watchdogs = createPageLoadWatchdogs();
    const stuck = vi.fn();
    const fine = vi.fn();
    watchdogs.started('tool-a', stuck);
    watchdogs.started('tool-b', fine);
    vi.advanceTimersByTime(5000);
    watchdogs.cancel('tool-b');
    vi.advanceTimersByTime(6999);
    expect(stuck).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    vi.advanceTimersByTime(60_000);
    expect(stuck).toHaveBeenCalledTimes(1);
    expect(fine).not.toHaveBeenCalled();
  });

  it("a second start restarts the label's watchdog instead of adding one", () => {
    const watchdogs = createPageLoadWatchdogs();
    const fired = vi.fn();
    watchdogs.started('tool-a', fired);
    vi.advanceTimersByTime(10_000);
    watchdogs.started('tool-a', fired);
    vi.advanceTimersByTime(10_000);
    expect(fired).not.toHaveBeenCalled();
    vi.advanceTimersByTime(2_000);
    expect(fired).toHaveBeenCalledTimes(1);
    watchdogs.started('tool-b', fired);
    watchdogs.cancelAll();
    vi.advanceTimersByTime(20_000);
    expect(fired).toHaveBeenCalledTimes(1);
  });
});
