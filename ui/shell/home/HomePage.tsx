// The home page: the marketing calendar and the chosen day, the status row, the announcements and the
// author's channels, and the dialogs they open.
import { useCallback, useEffect, useMemo, useState } from 'react';
import './home.css';
import type { LogEntry } from '../../core/logEntries';
import type { PageId } from '../navigation';
import type { VersionInfo } from '../updateCheck';
import { CalendarPanel } from './CalendarPanel';
import { DayAgendaDialog } from './DayAgendaDialog';
import { DayPanel } from './DayItems';
import { AnnouncementDialog, EventDetailDialog } from './HomeDialogs';
import { AnnouncementsPanel, AuthorContactPanel, openAnnouncementLink } from './HomeSidePanels';
import { statusItems, suggestedToolTarget, type HomeAnnouncement } from './homeContent';
import { useCalendarMonth, type CalendarModule } from './useCalendarMonth';
import { useCalendarReminders } from './useCalendarReminders';

export type { CalendarModule } from './useCalendarMonth';

export interface HomePageProps {
  runningTaskCount: number;
  assetCount: number;
  keyReady: boolean;
  desktopAppVersion: string;
  updateInfo?: VersionInfo;
  enabledToolCount: number;
  onNavigate: (page: PageId) => void;
  onLog: (entries: LogEntry[]) => void;
  /** Opens a tool of the registry by id. */
  onOpenTool: (toolId: string) => void;
  /** Defaults to the window's local storage. */
  storage?: Storage;
  /** Defaults to the clock. */
  now?: () => Date;
  /** Defaults to the calendar module's dynamic import. */
  loadCalendar?: () => Promise<CalendarModule>;
}

function windowStorage(): Storage | undefined {
  try {
    return typeof window === 'undefined' ? undefined : window.localStorage;
  } catch {
    return undefined;
  }
}

export default function HomePage(props: HomePageProps) {
  const { onLog, onNavigate, onOpenTool } = props;
  const storage = useMemo(() => props.storage ?? windowStorage(), [props.storage]);
  const [announcement, setAnnouncement] = useState<HomeAnnouncement | undefined>(undefined);
  const reminders = useCalendarReminders(storage, onLog);
  const month = useCalendarMonth({
    reminders: reminders.reminders,
    onLog,
    now: props.now,
    loadCalendar: props.loadCalendar,
  });
  const { detail, setDetail, agendaOpen, setAgendaOpen, openEvent } = month;
  const { selectedIso, selectedItems, selectedEvents, selectedReminders } = month;

  const openSuggestedTool = (name: string) => {
    const target = suggestedToolTarget(name);
    if (!target) return;
    if (target.kind === 'tool') onOpenTool(target.toolId);
    else onNavigate(target.page);
  };

  // Dialogs close on Escape, the topmost first.
  const closeTopDialog = useCallback(() => {
    if (announcement) setAnnouncement(undefined);
    else if (detail) setDetail(undefined);
    else if (agendaOpen) setAgendaOpen(false);
  }, [announcement, detail, agendaOpen, setDetail, setAgendaOpen]);
  useEffect(() => {
    if (!announcement && !detail && !agendaOpen) return undefined;
    const onKey = (event: KeyboardEvent) => {
      if (event.key === 'Escape') closeTopDialog();
    };
    document.addEventListener('keydown', onKey);
    return () => document.removeEventListener('keydown', onKey);
  }, [announcement, detail, agendaOpen, closeTopDialog]);

  const status = statusItems(props);

  return (
    <div className="home-page">
      <div className="home-main">
        <CalendarPanel month={month} reminders={reminders.reminders} />

        <DayPanel month={month} />

        <div className="home-status-row" role="list">
          {status.map((item) => (
            <button
              key={item.label}
              type="button"
              role="listitem"
              className="home-status-item"
              title={`${item.label}：${item.value}`}
              onClick={() => onNavigate(item.target)}
            >
              <span className={`home-status-dot ${item.colour}`} aria-hidden="true" />
              <span className="home-status-icon" aria-hidden="true">
                {item.icon}
              </span>
              <span className="home-status-label">{item.label}</span>
              <span className="home-status-value">{item.value}</span>
            </button>
          ))}
        </div>
      </div>

      <aside className="home-side">
        <AnnouncementsPanel
          updateInfo={props.updateInfo}
          desktopAppVersion={props.desktopAppVersion}
          onOpen={setAnnouncement}
        />

        <AuthorContactPanel onLog={onLog} />
      </aside>

      {agendaOpen && (
        <DayAgendaDialog
          date={selectedIso}
          items={selectedItems}
          eventCount={selectedEvents.length}
          reminderCount={selectedReminders.length}
          onClose={() => setAgendaOpen(false)}
          onOpenEvent={openEvent}
          onAdd={(input) => reminders.add(selectedIso, input)}
          onEdit={reminders.edit}
          onToggle={reminders.toggle}
          onDelete={reminders.remove}
        />
      )}
      {detail && (
        <EventDetailDialog event={detail} onClose={() => setDetail(undefined)} onOpenTool={openSuggestedTool} />
      )}
      {announcement && (
        <AnnouncementDialog
          item={announcement}
          onClose={() => setAnnouncement(undefined)}
          onOpenLink={(item) => openAnnouncementLink(item, onLog)}
        />
      )}
    </div>
  );
}
