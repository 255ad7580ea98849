// The page the main window shows, the move to another page, and a slow switch written to the log.
import { useCallback, useEffect, useRef, useState } from 'react';
import { createSlowOperationLogEntry, type LogEntry } from '../core/logEntries';
import type { PageId } from './navigation';
import type { SettingsSection } from './settings/types';

export interface PageNavigationOptions {
  log: (entries: LogEntry[]) => void;
  setSidebarCollapsed: (collapsed: boolean) => void;
  setSettingsSection: (section: SettingsSection) => void;
}

export function usePageNavigation({ log, setSidebarCollapsed, setSettingsSection }: PageNavigationOptions) {
  const [page, setPage] = useState<PageId>('home');
  const pendingNavigation = useRef<{ from: PageId; to: PageId; source: string; startedAt: number } | null>(null);
  const navigatePage = useCallback(
    (to: PageId, source: string) => {
      setPage((from) => {
        if (from !== to) pendingNavigation.current = { from, to, source, startedAt: performance.now() };
        return to;
      });
      if (source === 'sidebar') {
        setSidebarCollapsed(true);
        if (to === 'settings') setSettingsSection('model');
      }
    },
    [setSidebarCollapsed, setSettingsSection],
  );
  useEffect(() => {
    const pending = pendingNavigation.current;
    if (!pending || pending.to !== page) return;
    pendingNavigation.current = null;
    const entry = createSlowOperationLogEntry({
      durationMs: performance.now() - pending.startedAt,
      category: 'ui',
      scope: '主界面',
      event: 'app.page_switch_slow',
      message: '页面切换耗时偏高',
      source: 'MainApp.navigatePage',
      metadata: { from: pending.from, to: pending.to, source: pending.source },
    });
    if (entry) log([entry]);
  }, [page, log]);

  return { page, navigatePage };
}
