// The main window's bookkeeping of open tool windows: one entry per tool, raised and made active on open,
// removed on close, and reconciled with the host's list of open windows.
import { findTool } from '../../core/toolRegistry';
import { normalizeLogEntry, type LogEntry } from '../../core/logEntries';

export const RECONCILE_INTERVAL_MS = 2500;
export const PAGE_LOAD_WATCHDOG_MS = 12_000;

export type ToolTheme = 'roi' | 'video' | 'image' | 'tools';

export interface ToolWindowEntry {
  id: string;
  toolId: string;
  platformId: string;
  providerId: string;
  minimized: boolean;
  maximized: boolean;
  zIndex: number;
}

export interface ToolWindowState {
  entries: ToolWindowEntry[];
  activeId: string | null;
  activeTheme: ToolTheme | null;
}

export const EMPTY_TOOL_WINDOW_STATE: ToolWindowState = { entries: [], activeId: null, activeTheme: null };

export function toolTheme(toolId: string | null | undefined): ToolTheme {
  if (!toolId) return 'tools';
  if (toolId === 'roi-calculator') return 'roi';
  if (toolId === 'text-to-video' || toolId === 'image-to-video') return 'video';
  return 'image';
}

export const windowIdOf = (toolId: string): string => `native-${toolId}`;
export const windowLabelOf = (toolId: string): string => `tool-${toolId}`;

function nextZ(entries: readonly ToolWindowEntry[]): number {
  return Math.max(10, ...entries.map((entry) => entry.zIndex)) + 1;
}

export function markOpen(
  state: ToolWindowState,
  toolId: string,
  selection: { platformId: string; providerId: string },
): ToolWindowState {
  if (!findTool(toolId)) return state;
  const id = windowIdOf(toolId);
  const zIndex = nextZ(state.entries);
  const existing = state.entries.some((entry) => entry.id === id);
  const entries = existing
    ? state.entries.map((entry) => (entry.id === id ? { ...entry, minimized: false, zIndex } : entry))
    : [
        ...state.entries,
        {
          id,
          toolId,
          platformId: selection.platformId,
          providerId: selection.providerId,
          minimized: false,
          maximized: true,
          zIndex,
        },
      ];
  return { entries, activeId: id, activeTheme: toolTheme(toolId) };
}

export function markClosed(state: ToolWindowState, toolId: string): ToolWindowState {
  const id = windowIdOf(toolId);
  if (!state.entries.some((entry) => entry.id === id) && state.activeId !== id) return state;
  const active = state.activeId === id;
  return {
    entries: state.entries.filter((entry) => entry.id !== id),
    activeId: active ? null : state.activeId,
    activeTheme: active ? null : state.activeTheme,
  };
}

export function focusEntry(state: ToolWindowState, windowId: string): ToolWindowState {
  const entry = state.entries.find((item) => item.id === windowId);
  if (!entry) return state;
  const zIndex = nextZ(state.entries);
  return {
    entries: state.entries.map((item) => (item.id === windowId ? { ...item, zIndex } : item)),
    activeId: windowId,
    activeTheme: toolTheme(entry.toolId),
  };
}

export interface ReconcileOutcome {
  state: ToolWindowState;
  stale: string[];
  untracked: string[];
  open: string[];
}

/** Keeps only tracked entries whose tool window is open; untracked open windows are not added. */
export function reconcileEntries(state: ToolWindowState, openToolIds: readonly string[]): ReconcileOutcome {
  const open = [...new Set(openToolIds)];
  const openSet = new Set(open);
  const tracked = state.entries.map((entry) => entry.toolId);
  const stale = tracked.filter((toolId) => !openSet.has(toolId));
  const untracked = open.filter((toolId) => !tracked.includes(toolId));
  const entries = stale.length === 0 ? state.entries : state.entries.filter((entry) => openSet.has(entry.toolId));
  const activeEntry = state.activeId ? entries.find((entry) => entry.id === state.activeId) : undefined;
  const activeId = activeEntry ? state.activeId : null;
  const activeTheme =
    state.activeTheme && open.some((toolId) => toolTheme(toolId) === state.activeTheme) ? state.activeTheme : null;
  const unchanged = entries === state.entries && activeId === state.activeId && activeTheme === state.activeTheme;
  return { state: unchanged ? state : { entries, activeId, activeTheme }, stale, untracked, open };
}

export function reconciledLogEntry(outcome: ReconcileOutcome): LogEntry | null {
  if (outcome.stale.length === 0 && outcome.untracked.length === 0) return null;
  return normalizeLogEntry({
    level: 'warning',
    category: 'ui',
    event: 'tool_window.reconciled',
    scope: '工具窗口',
    message: '已同步工具窗口状态',
    source: 'MainApp.reconcileNativeToolWindows',
    recoverable: true,
    metadata: { staleToolIds: outcome.stale, untrackedToolIds: outcome.untracked, openToolIds: outcome.open },
  });
}

// ---------------------------------------------------------------------------------------------------------
// Page-load watchdogs: one per window label, restarted by "started", cancelled by "finished" or a close.

export interface PageLoadWatchdogs {
  started: (label: string, onTimeout: () => void) => void;
  cancel: (label: string) => void;
  cancelAll: () => void;
}

export function createPageLoadWatchdogs(timeoutMs = PAGE_LOAD_WATCHDOG_MS): PageLoadWatchdogs {
  const timers = new Map<string, ReturnType<typeof setTimeout>>();
  const cancel = (label: string) => {
    const timer = timers.get(label);
    if (timer !== undefined) clearTimeout(timer);
    timers.delete(label);
  };
  return {
    started(label, onTimeout) {
      cancel(label);
      timers.set(
        label,
        setTimeout(() => {
          timers.delete(label);
          onTimeout();
        }, timeoutMs),
      );
    },
    cancel,
    cancelAll() {
      for (const label of [...timers.keys()]) cancel(label);
    },
  };
}

/** Addresses in load reports are logged without query values, which may carry anything. */
export function sanitizeLoadUrl(url: string): string {
  const at = url.search(/[?#]/);
  if (at < 0) return url;
  const base = url.slice(0, at);
  const query = url.slice(at + 1).split('#')[0] ?? '';
  const keys = query
    .split('&')
    .filter((part) => part !== '')
    .map((part) => part.split('=')[0])
    .filter((key) => key === 'toolId');
  // The tool id is already validated by the host (letters, digits, "_" and "-").
  const toolId = /(?:^|&)toolId=([A-Za-z0-9_-]+)/.exec(query)?.[1];
  return keys.length > 0 && toolId ? `${base}?toolId=${toolId}` : base;
}
