import { useCallback, useEffect, useMemo, useRef, useState, type FormEvent, type KeyboardEvent as ReactKeyboardEvent, type MouseEvent as ReactMouseEvent } from 'react';
import './home.css';
import { createId, nowIso, openExternalUrl } from '../../core/bridge';
import { createErrorLogEntry, normalizeLogEntry, type LogEntry } from '../../core/logEntries';
import type { PageId } from '../navigation';
import type { VersionInfo } from '../updateCheck';
import { platformProfiles } from '../../core/platformProfiles';
import {
  DAY_PANEL_LIMIT,
  WEEKDAY_HEADERS,
  cellSummary,
  dayItems,
  eventsByDay,
  leadingBlankCells,
  platformDisplayName,
  remindersByDay,
  sameEvent,
  shiftMonth,
  type DayItem,
} from './calendar/calendarView';
import { CALENDAR_MAX_YEAR, CALENDAR_MIN_YEAR, CALENDAR_RANGE_MESSAGE, daysInMonth, isSupportedYear, isoDay, weekday } from './calendar/dates';
import { confidenceLabel, dateTypeLabel, type MarketingCalendarEvent } from './calendar/marketingCalendar';
import {
  REMINDER_NOTE_MAX,
  REMINDER_TITLE_MAX,
  REMINDERS_STORAGE_KEY,
  backupDamagedReminders,
  createReminder,
  deleteReminder,
  readReminders,
  reminderStorageWarning,
  toggleReminder,
  updateReminder,
  writeReminders,
  type CalendarReminder,
} from './calendar/reminders';
import { AUTHOR_CONTACTS, authorChannels, buildAnnouncements, statusItems, suggestedToolTarget, type AuthorChannel, type HomeAnnouncement } from './homeContent';

export type CalendarModule = typeof import('./calendar/index');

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

interface DaySelection {
  year: number;
  month: number;
  day: number;
}

type CalendarLoad = { status: 'loading' } | { status: 'ready'; module: CalendarModule } | { status: 'failed' };

const ALL_PLATFORM_IDS = platformProfiles.map((profile) => profile.id);
const defaultLoadCalendar = () => import('./calendar/index');

function windowStorage(): Storage | undefined {
  try {
    return typeof window === 'undefined' ? undefined : window.localStorage;
  } catch {
    return undefined;
  }
}

function clampToRange(date: Date): DaySelection {
  const year = date.getFullYear();
  if (year < CALENDAR_MIN_YEAR) return { year: CALENDAR_MIN_YEAR, month: 1, day: 1 };
  if (year > CALENDAR_MAX_YEAR) return { year: CALENDAR_MAX_YEAR, month: 12, day: 1 };
  return { year, month: date.getMonth() + 1, day: date.getDate() };
}

const WEEKDAY_NAMES = ['周日', '周一', '周二', '周三', '周四', '周五', '周六'];

export default function HomePage(props: HomePageProps) {
  const { onLog, onNavigate, onOpenTool } = props;
  const storage = useMemo(() => props.storage ?? windowStorage(), [props.storage]);
  const loadCalendar = props.loadCalendar ?? defaultLoadCalendar;
  const [today] = useState(() => clampToRange((props.now ?? (() => new Date()))()));

  const [view, setView] = useState({ year: today.year, month: today.month });
  const [selected, setSelected] = useState<DaySelection>(today);
  const [platformFilter, setPlatformFilter] = useState('all');
  const [detail, setDetail] = useState<MarketingCalendarEvent | undefined>(undefined);
  const [agendaOpen, setAgendaOpen] = useState(false);
  const [showAll, setShowAll] = useState(false);
  const [mode, setMode] = useState<'month' | 'list'>('month');
  const [yearDraft, setYearDraft] = useState(String(today.year));
  const [rangeNotice, setRangeNotice] = useState('');
  const [announcement, setAnnouncement] = useState<HomeAnnouncement | undefined>(undefined);
  const [copyNotice, setCopyNotice] = useState('');

  // -------------------------------------------------------------------------------------------------------
  // Reminders: read once, cleaned list written back; later changes written whole.

  const [initialRead] = useState(() => readReminders(storage));
  const [reminders, setReminders] = useState<CalendarReminder[]>(initialRead.reminders);
  const reportedRead = useRef(false);
  useEffect(() => {
    if (reportedRead.current) return;
    reportedRead.current = true;
    if (initialRead.problem) {
      backupDamagedReminders(storage, initialRead.raw);
      onLog([reminderStorageWarning(initialRead.problem)]);
    }
  }, [initialRead, onLog, storage]);
  useEffect(() => {
    writeReminders(storage, reminders);
  }, [reminders, storage]);
  // Another window (a tool window) changed the list.
  useEffect(() => {
    if (typeof window === 'undefined') return undefined;
    const onStorage = (event: StorageEvent) => {
      if (event.key !== REMINDERS_STORAGE_KEY) return;
      setReminders(readReminders(storage).reminders);
    };
    window.addEventListener('storage', onStorage);
    return () => window.removeEventListener('storage', onStorage);
  }, [storage]);

  // -------------------------------------------------------------------------------------------------------
  // Calendar module: loaded once per display; a late answer after the page has gone is dropped.

  const [calendar, setCalendar] = useState<CalendarLoad>({ status: 'loading' });
  const loadRef = useRef(loadCalendar);
  useEffect(() => {
    let alive = true;
    loadRef
      .current()
      .then((module) => {
        if (alive) setCalendar({ status: 'ready', module });
      })
      .catch((error: unknown) => {
        if (!alive) return;
        onLog([calendarLoadFailed(error)]);
        setCalendar({ status: 'failed' });
      });
    return () => {
      alive = false;
    };
  }, [onLog]);

  const yearEvents = useMemo((): { events: MarketingCalendarEvent[]; error?: unknown } => {
    if (calendar.status !== 'ready') return { events: [] };
    try {
      return { events: calendar.module.createMarketingCalendarEvents(ALL_PLATFORM_IDS, calendar.module.domesticMarketingPlatformIds, view.year) };
    } catch (error) {
      return { events: [], error };
    }
  }, [calendar, view.year]);
  useEffect(() => {
    if (yearEvents.error !== undefined) onLog([calendarLoadFailed(yearEvents.error)]);
  }, [yearEvents, onLog]);
  const monthDays = daysInMonth(view.year, view.month);
  const lunarNames = useMemo(() => {
    if (calendar.status !== 'ready') return [];
    try {
      return calendar.module.lunarDayNamesOfMonth(view.year, view.month, monthDays);
    } catch {
      return [];
    }
  }, [calendar, view.year, view.month, monthDays]);

  const monthEvents = useMemo(() => eventsByDay(yearEvents.events, view.year, view.month, platformFilter), [yearEvents, view.year, view.month, platformFilter]);
  const monthReminders = useMemo(() => remindersByDay(reminders, view.year, view.month, platformFilter), [reminders, view.year, view.month, platformFilter]);
  const eventsInView = useMemo(() => [...monthEvents.values()].reduce((sum, list) => sum + list.length, 0), [monthEvents]);

  const selectedInView = selected.year === view.year && selected.month === view.month;
  const selectedEvents = selectedInView ? (monthEvents.get(selected.day) ?? []) : [];
  const selectedReminders = useMemo(
    () => (selectedInView ? (remindersByDay(reminders, selected.year, selected.month, platformFilter).get(selected.day) ?? []) : []),
    [reminders, selected, selectedInView, platformFilter],
  );
  const selectedItems = dayItems(selectedEvents, selectedReminders);
  const selectedIso = isoDay(selected.year, selected.month, selected.day);

  // -------------------------------------------------------------------------------------------------------
  // Navigation

  const closeTransient = () => {
    setDetail(undefined);
    setAgendaOpen(false);
    setShowAll(false);
  };

  const goToMonth = (year: number, month: number, day = 1) => {
    if (!isSupportedYear(year)) {
      setRangeNotice(CALENDAR_RANGE_MESSAGE);
      return;
    }
    setRangeNotice('');
    setView({ year, month });
    setSelected({ year, month, day });
    setYearDraft(String(year));
    closeTransient();
  };
  const moveMonth = (delta: number) => {
    const next = shiftMonth(view.year, view.month, delta);
    goToMonth(next.year, next.month);
  };
  const moveYear = (delta: number) => goToMonth(view.year + delta, view.month);
  const goToday = () => goToMonth(today.year, today.month, today.day);
  const jumpToYear = (event: FormEvent) => {
    event.preventDefault();
    const year = Number(yearDraft.trim());
    if (yearDraft.trim() === '' || !isSupportedYear(year)) {
      setRangeNotice(CALENDAR_RANGE_MESSAGE);
      return;
    }
    goToMonth(year, view.month);
  };
  const atStart = view.year === CALENDAR_MIN_YEAR && view.month === 1;
  const atEnd = view.year === CALENDAR_MAX_YEAR && view.month === 12;

  const openDay = (day: number) => {
    setSelected({ year: view.year, month: view.month, day });
    setDetail(undefined);
    setShowAll(false);
    setAgendaOpen(true);
  };
  const openEvent = (event: MarketingCalendarEvent) => {
    if (sameEvent(detail, event)) {
      setDetail(undefined);
      return;
    }
    setSelected({ year: event.year, month: event.month, day: event.day });
    setDetail(event);
  };
  const changeFilter = (value: string) => {
    setPlatformFilter(value);
    setDetail(undefined);
  };

  // -------------------------------------------------------------------------------------------------------
  // Reminders

  const addReminder = (input: { title: string; note: string; platformId: string }): boolean => {
    const reminder = createReminder({ ...input, date: selectedIso, id: createId('reminder'), createdAt: nowIso() });
    if (!reminder) return false;
    setReminders((current) => [reminder, ...current]);
    return true;
  };

  // -------------------------------------------------------------------------------------------------------
  // Suggested tools, announcements and channels

  const openSuggestedTool = (name: string) => {
    const target = suggestedToolTarget(name);
    if (!target) return;
    if (target.kind === 'tool') onOpenTool(target.toolId);
    else onNavigate(target.page);
  };

  const openAnnouncementLink = (item: HomeAnnouncement) => {
    const url = item.actionUrl ?? '';
    if (!url) return;
    const metadata = { announcementKey: item.key, announcementTitle: item.title };
    onLog([normalizeLogEntry({ level: 'info', category: 'app', event: 'home.announcement_link_opened', scope: '首页公告', message: '已请求打开首页公告链接', source: 'HomePage.openAnnouncementLink', metadata })]);
    openExternalUrl(url).catch((error: unknown) =>
      onLog([createErrorLogEntry({ error, category: 'app', scope: '首页公告', event: 'home.announcement_link_open_failed', message: '打开首页公告链接失败', source: 'HomePage.openAnnouncementLink', metadata })]),
    );
  };

  const copyAuthorChannel = (channel: AuthorChannel) => {
    const metadata = { label: channel.noticeName };
    const clipboard = typeof navigator === 'undefined' ? undefined : navigator.clipboard;
    if (!clipboard || typeof clipboard.writeText !== 'function') {
      setCopyNotice(`${channel.noticeName}：${channel.copyText}`);
      onLog([normalizeLogEntry({ level: 'warning', category: 'app', event: 'home.author_contact_copy_unavailable', scope: '首页作者信息', message: '当前环境不支持复制作者联系方式', source: 'HomePage.copyAuthorChannel', recoverable: true, metadata })]);
      return;
    }
    clipboard.writeText(channel.copyText).then(
      () => {
        setCopyNotice(`已复制${channel.noticeName}`);
        onLog([normalizeLogEntry({ level: 'info', category: 'app', event: 'home.author_contact_copied', scope: '首页作者信息', message: '已复制作者联系方式', source: 'HomePage.copyAuthorChannel', metadata })]);
      },
      (error: unknown) => {
        setCopyNotice(`${channel.noticeName}：${channel.copyText}`);
        onLog([createErrorLogEntry({ error, category: 'app', scope: '首页作者信息', event: 'home.author_contact_copy_failed', message: '复制作者联系方式失败', source: 'HomePage.copyAuthorChannel', metadata })]);
      },
    );
  };

  // Dialogs close on Escape, the topmost first.
  const closeTopDialog = useCallback(() => {
    if (announcement) setAnnouncement(undefined);
    else if (detail) setDetail(undefined);
    else if (agendaOpen) setAgendaOpen(false);
  }, [announcement, detail, agendaOpen]);
  useEffect(() => {
    if (!announcement && !detail && !agendaOpen) return undefined;
    const onKey = (event: KeyboardEvent) => {
      if (event.key === 'Escape') closeTopDialog();
    };
    document.addEventListener('keydown', onKey);
    return () => document.removeEventListener('keydown', onKey);
  }, [announcement, detail, agendaOpen, closeTopDialog]);

  const announcements = useMemo(() => buildAnnouncements(props.updateInfo, props.desktopAppVersion), [props.updateInfo, props.desktopAppVersion]);
  const channels = useMemo(() => authorChannels(AUTHOR_CONTACTS), []);
  const status = statusItems(props);
  const loading = calendar.status === 'loading';

  const isToday = (day: number) => view.year === today.year && view.month === today.month && day === today.day;
  const blanks = leadingBlankCells(view.year, view.month);

  return (
    <div className="home-page">
      <div className="home-main">
        <section className="panel home-calendar" aria-label="电商营销日历">
          <div className="panel-header home-calendar-header">
            <div>
              <span className="home-eyebrow">MARKETING CALENDAR</span>
              <h2>
                <span data-testid="calendar-heading">
                  {view.year} 年 {view.month} 月
                </span>{' '}
                电商营销日历
              </h2>
              <p>把平台大促、节日节点和素材准备节奏集中到首页，打开应用先看本月运营重点。</p>
              <p className="home-count" data-testid="calendar-count">
                {loading ? '正在加载营销日历...' : `当前视图 ${eventsInView} 个节点，点击标签查看节日详情`}
              </p>
            </div>
          </div>
          <div className="toolbar home-calendar-toolbar">
            <select title="筛选平台选品日历" aria-label="筛选平台选品日历" value={platformFilter} onChange={(event) => changeFilter(event.target.value)}>
              <option value="all">全部平台</option>
              {platformProfiles.map((profile) => (
                <option key={profile.id} value={profile.id}>
                  {profile.name}
                </option>
              ))}
            </select>
            <button type="button" onClick={() => moveMonth(-1)} disabled={atStart} title={atStart ? CALENDAR_RANGE_MESSAGE : undefined}>
              上个月
            </button>
            <button type="button" onClick={goToday}>
              本月
            </button>
            <button type="button" onClick={() => moveMonth(1)} disabled={atEnd} title={atEnd ? CALENDAR_RANGE_MESSAGE : undefined}>
              下个月
            </button>
            <button type="button" onClick={() => moveYear(-1)} disabled={view.year <= CALENDAR_MIN_YEAR} title={view.year <= CALENDAR_MIN_YEAR ? CALENDAR_RANGE_MESSAGE : '上一年'}>
              上一年
            </button>
            <button type="button" onClick={() => moveYear(1)} disabled={view.year >= CALENDAR_MAX_YEAR} title={view.year >= CALENDAR_MAX_YEAR ? CALENDAR_RANGE_MESSAGE : '下一年'}>
              下一年
            </button>
            <form className="home-year-jump" onSubmit={jumpToYear}>
              <input
                type="number"
                inputMode="numeric"
                aria-label="跳转到年份"
                title={`${CALENDAR_MIN_YEAR}–${CALENDAR_MAX_YEAR}`}
                value={yearDraft}
                onChange={(event) => setYearDraft(event.target.value)}
              />
              <button type="submit">跳转</button>
            </form>
            <div className="segmented" role="group" aria-label="日历视图">
              <button type="button" className={mode === 'month' ? 'active' : ''} aria-pressed={mode === 'month'} onClick={() => setMode('month')}>
                月视图
              </button>
              <button type="button" className={mode === 'list' ? 'active' : ''} aria-pressed={mode === 'list'} onClick={() => setMode('list')}>
                列表
              </button>
            </div>
          </div>
          {rangeNotice && (
            <p className="home-range-notice" role="alert">
              {rangeNotice}
            </p>
          )}

          {mode === 'month' ? (
            <div className="home-grid" role="grid" aria-label={`${view.year} 年 ${view.month} 月`} data-testid="month-grid" data-year={view.year} data-month={view.month}>
              {WEEKDAY_HEADERS.map((header) => (
                <div key={header} className="home-grid-header" role="columnheader">
                  {header}
                </div>
              ))}
              {Array.from({ length: blanks }, (_, index) => (
                <div key={`blank-${index}`} className="home-cell blank" aria-hidden="true" />
              ))}
              {Array.from({ length: monthDays }, (_, index) => {
                const day = index + 1;
                const events = monthEvents.get(day) ?? [];
                const dayReminders = monthReminders.get(day) ?? [];
                const summary = cellSummary(events, dayReminders);
                const classes = ['home-cell', isToday(day) ? 'today' : '', selectedInView && selected.day === day ? 'selected' : ''].filter(Boolean).join(' ');
                return (
                  <div key={day} className={classes} role="gridcell" title={summary.tooltip} data-day={day} onClick={() => openDay(day)}>
                    <button
                      type="button"
                      className="home-cell-date"
                      aria-label={`${view.month} 月 ${day} 日`}
                      onClick={(event) => {
                        event.stopPropagation();
                        openDay(day);
                      }}
                    >
                      <span className="home-day-number">{day}</span>
                      <span className="home-lunar">{lunarNames[index] ?? ''}</span>
                    </button>
                    {summary.chips.map((event) => (
                      <button
                        key={`${event.label}-${event.title}`}
                        type="button"
                        className={`home-chip tone-${event.tone}${sameEvent(detail, event) ? ' active' : ''}`}
                        title={`${event.platform} · ${event.stage}`}
                        onClick={(click) => {
                          click.stopPropagation();
                          openEvent(event);
                        }}
                      >
                        {event.label}
                      </button>
                    ))}
                    {summary.reminderChip && (
                      <button
                        type="button"
                        className={`home-chip reminder ${summary.reminderChip.status}`}
                        title={summary.reminderChip.note || summary.reminderChip.title}
                        onClick={(click) => {
                          click.stopPropagation();
                          openDay(day);
                        }}
                      >
                        {summary.reminderChip.title}
                      </button>
                    )}
                    {summary.hidden > 0 && <span className="home-more">+{summary.hidden}</span>}
                  </div>
                );
              })}
            </div>
          ) : (
            <YearList
              year={view.year}
              month={view.month}
              events={yearEvents.events}
              reminders={reminders}
              platformFilter={platformFilter}
              lunarNames={calendar.status === 'ready' ? calendar.module.lunarDayNamesOfMonth : undefined}
              onOpenEvent={openEvent}
              onOpenDay={(month, day) => {
                setView({ year: view.year, month });
                setSelected({ year: view.year, month, day });
                setDetail(undefined);
                setShowAll(false);
                setAgendaOpen(true);
              }}
            />
          )}
          {loading && <p className="loading-state">营销日历数据加载中。</p>}
        </section>

        <section className="panel home-day-panel" aria-label="当天事项">
          <div className="panel-header">
            <div>
              <h2>{selectedIso}</h2>
              <p>
                {selectedEvents.length} 个营销节点 · {selectedReminders.length} 个本地提醒
              </p>
            </div>
            {selectedItems.length > DAY_PANEL_LIMIT && (
              <button type="button" onClick={() => setShowAll((value) => !value)}>
                {showAll ? '收起' : '显示全部'}
              </button>
            )}
          </div>
          <DayItemList items={showAll ? selectedItems : selectedItems.slice(0, DAY_PANEL_LIMIT)} onOpenEvent={openEvent} />
        </section>

        <div className="home-status-row" role="list">
          {status.map((item) => (
            <button key={item.label} type="button" role="listitem" className="home-status-item" title={`${item.label}：${item.value}`} onClick={() => onNavigate(item.target)}>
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
        <section className="panel home-announcements" aria-label="更新公告">
          <div className="panel-header">
            <div>
              <h2>更新公告</h2>
              <p>产品更新、版本提醒和重要通知。</p>
            </div>
          </div>
          <ul className="home-announcement-list">
            {announcements.map((item) => (
              <li key={item.key}>
                <button type="button" className="home-announcement" title={`${item.title}：查看详情`} onClick={() => setAnnouncement(item)}>
                  <span className="home-announcement-date">{item.date}</span>
                  <strong>{item.title}</strong>
                  <span className="home-announcement-desc">{item.desc}</span>
                  <span className="tag">{item.tag}</span>
                </button>
              </li>
            ))}
          </ul>
        </section>

        <section className="panel home-contact" aria-label="作者信息">
          <div className="panel-header">
            <div>
              <h2>作者信息</h2>
              <p>关注官方渠道，获取教程、更新公告和运营案例。</p>
            </div>
          </div>
          <ul className="home-contact-list">
            {channels.map((channel) => (
              <li key={channel.label}>
                <button type="button" className="home-contact-row" onClick={() => copyAuthorChannel(channel)}>
                  <span className="home-contact-label">{channel.label}</span>
                  <span className="home-contact-value">{channel.value}</span>
                  <span className="home-contact-action">{channel.actionText}</span>
                </button>
                {channel.qrImageUrl && (
                  <figure className="home-qr">
                    <img src={channel.qrImageUrl} alt={`${channel.label} ${channel.value} 二维码`} width={120} height={120} />
                    <figcaption>扫码关注{channel.value}</figcaption>
                  </figure>
                )}
              </li>
            ))}
          </ul>
          {copyNotice && (
            <p className="home-copy-notice" role="status">
              {copyNotice}
            </p>
          )}
        </section>
      </aside>

      {agendaOpen && (
        <DayAgendaDialog
          date={selectedIso}
          items={selectedItems}
          eventCount={selectedEvents.length}
          reminderCount={selectedReminders.length}
          onClose={() => setAgendaOpen(false)}
          onOpenEvent={openEvent}
          onAdd={addReminder}
          onEdit={(id, changes) => setReminders((current) => updateReminder(current, id, changes) ?? current)}
          onToggle={(id) => setReminders((current) => toggleReminder(current, id))}
          onDelete={(id) => setReminders((current) => deleteReminder(current, id))}
        />
      )}
      {detail && <EventDetailDialog event={detail} onClose={() => setDetail(undefined)} onOpenTool={openSuggestedTool} />}
      {announcement && <AnnouncementDialog item={announcement} onClose={() => setAnnouncement(undefined)} onOpenLink={openAnnouncementLink} />}
    </div>
  );
}

function calendarLoadFailed(error: unknown): LogEntry {
  return createErrorLogEntry({ error, category: 'app', scope: '首页营销日历', event: 'home.marketing_calendar_load_failed', message: '加载首页营销日历失败', source: 'HomePage.loadMarketingCalendar' });
}

// ---------------------------------------------------------------------------------------------------------

function ItemText({ item }: { item: DayItem }) {
  if (item.kind === 'event') {
    const { event } = item;
    return (
      <>
        <strong>{event.label}</strong>
        <span className="home-item-detail">
          {event.stage} · {dateTypeLabel(event.dateType)} · {confidenceLabel(event.confidence)}
        </span>
      </>
    );
  }
  const { reminder } = item;
  return (
    <>
      <strong className="home-reminder-title">{reminder.title}</strong>
      <span className="home-item-detail">
        {platformDisplayName(reminder.platformId, platformProfiles)}
        {reminder.status === 'done' ? ' · 已完成' : ''}
      </span>
    </>
  );
}

function DayItemList({ items, onOpenEvent }: { items: DayItem[]; onOpenEvent: (event: MarketingCalendarEvent) => void }) {
  if (items.length === 0) return <p className="empty-state">当天暂无事项。</p>;
  return (
    <ul className="home-day-items">
      {items.map((item) =>
        item.kind === 'event' ? (
          <li key={`event-${item.event.label}-${item.event.title}`}>
            <button type="button" className={`home-day-item tone-${item.event.tone}`} onClick={() => onOpenEvent(item.event)}>
              <ItemText item={item} />
            </button>
          </li>
        ) : (
          <li key={item.reminder.id} className={`home-day-item reminder ${item.reminder.status}`}>
            <ItemText item={item} />
          </li>
        ),
      )}
    </ul>
  );
}

function closeOnBackdrop(onClose: () => void) {
  return (event: ReactMouseEvent<HTMLDivElement>) => {
    if (event.target === event.currentTarget) onClose();
  };
}

interface DayAgendaProps {
  date: string;
  items: DayItem[];
  eventCount: number;
  reminderCount: number;
  onClose: () => void;
  onOpenEvent: (event: MarketingCalendarEvent) => void;
  onAdd: (input: { title: string; note: string; platformId: string }) => boolean;
  onEdit: (id: string, changes: { title: string; note: string; platformId: string }) => void;
  onToggle: (id: string) => void;
  onDelete: (id: string) => void;
}

function DayAgendaDialog(props: DayAgendaProps) {
  const [title, setTitle] = useState('');
  const [note, setNote] = useState('');
  const [platformId, setPlatformId] = useState('all');
  const [editingId, setEditingId] = useState<string | undefined>(undefined);
  const titleRef = useRef<HTMLInputElement>(null);
  useEffect(() => titleRef.current?.focus(), []);
  const submit = (event: { preventDefault(): void }) => {
    event.preventDefault();
    if (title.trim() === '') return;
    if (editingId !== undefined) {
      props.onEdit(editingId, { title, note, platformId });
      setEditingId(undefined);
      setTitle('');
      setNote('');
      return;
    }
    if (props.onAdd({ title, note, platformId })) {
      setTitle('');
      setNote('');
    }
  };
  const startEdit = (reminder: CalendarReminder) => {
    setEditingId(reminder.id);
    setTitle(reminder.title.slice(0, REMINDER_TITLE_MAX));
    setNote(reminder.note.slice(0, REMINDER_NOTE_MAX));
    setPlatformId(reminder.platformId);
    titleRef.current?.focus();
  };
  const cancelEdit = () => {
    setEditingId(undefined);
    setTitle('');
    setNote('');
  };
  const stopEnter = (event: ReactKeyboardEvent<HTMLTextAreaElement>) => {
    if (event.key === 'Enter' && (event.ctrlKey || event.metaKey)) submit(event);
  };
  return (
    <div className="modal-backdrop" onClick={closeOnBackdrop(props.onClose)}>
      <div className="modal home-agenda" role="dialog" aria-modal="true" aria-label={`${props.date} 当天事项`}>
        <div className="modal-header">
          <div>
            <span className="home-eyebrow">DAY AGENDA</span>
            <h2>{props.date}</h2>
            <p>
              {props.eventCount} 个营销节点 · {props.reminderCount} 个本地提醒
            </p>
          </div>
          <button type="button" aria-label="关闭当天事项" title="关闭当天事项" onClick={props.onClose}>
            ×
          </button>
        </div>
        {props.items.length === 0 ? (
          <p className="empty-state">当天暂无事项。</p>
        ) : (
          <ul className="home-day-items">
            {props.items.map((item) =>
              item.kind === 'event' ? (
                <li key={`event-${item.event.label}-${item.event.title}`}>
                  <button type="button" className={`home-day-item tone-${item.event.tone}`} onClick={() => props.onOpenEvent(item.event)}>
                    <ItemText item={item} />
                  </button>
                </li>
              ) : (
                <li key={item.reminder.id} className={`home-day-item reminder ${item.reminder.status}`} data-reminder-id={item.reminder.id}>
                  <div className="home-reminder-body">
                    <ItemText item={item} />
                    {item.reminder.note && <span className="home-reminder-note">{item.reminder.note}</span>}
                  </div>
                  <div className="home-reminder-actions">
                    <button type="button" title={item.reminder.status === 'open' ? '标记完成' : '恢复提醒'} aria-label={item.reminder.status === 'open' ? '标记完成' : '恢复提醒'} onClick={() => props.onToggle(item.reminder.id)}>
                      {item.reminder.status === 'open' ? '✓' : '↺'}
                    </button>
                    <button type="button" title="编辑提醒" aria-label="编辑提醒" onClick={() => startEdit(item.reminder)}>
                      ✎
                    </button>
                    <button
                      type="button"
                      title="删除提醒"
                      aria-label="删除提醒"
                      onClick={() => {
                        if (editingId === item.reminder.id) cancelEdit();
                        props.onDelete(item.reminder.id);
                      }}
                    >
                      ✕
                    </button>
                  </div>
                </li>
              ),
            )}
          </ul>
        )}
        <form className="home-reminder-form" onSubmit={submit} aria-label={editingId ? '编辑本地提醒' : '添加本地提醒'}>
          <h3>{editingId ? '编辑本地提醒' : '添加本地提醒'}</h3>
          <input ref={titleRef} type="text" maxLength={REMINDER_TITLE_MAX} placeholder="例如：618 前完成主图" aria-label="提醒标题" value={title} onChange={(event) => setTitle(event.target.value)} />
          <textarea maxLength={REMINDER_NOTE_MAX} rows={2} placeholder="备注，可选" aria-label="提醒备注" value={note} onChange={(event) => setNote(event.target.value)} onKeyDown={stopEnter} />
          <div className="home-reminder-form-row">
            <select title="提醒关联平台" aria-label="提醒关联平台" value={platformId} onChange={(event) => setPlatformId(event.target.value)}>
              <option value="all">全部平台</option>
              {platformProfiles.map((profile) => (
                <option key={profile.id} value={profile.id}>
                  {profile.name}
                </option>
              ))}
            </select>
            <div className="toolbar">
              {editingId && (
                <button type="button" onClick={cancelEdit}>
                  取消编辑
                </button>
              )}
              <button type="submit" className="primary" disabled={title.trim() === ''}>
                {editingId ? (
                  '保存修改'
                ) : (
                  <>
                    <span aria-hidden="true">＋</span> 添加
                  </>
                )}
              </button>
            </div>
          </div>
        </form>
      </div>
    </div>
  );
}

function EventDetailDialog({ event, onClose, onOpenTool }: { event: MarketingCalendarEvent; onClose: () => void; onOpenTool: (name: string) => void }) {
  return (
    <div className="modal-backdrop" onClick={closeOnBackdrop(onClose)}>
      <div className="modal home-detail" role="dialog" aria-modal="true" aria-label={`${event.title} 详情`}>
        <div className="modal-header">
          <div>
            <span className={`home-stage tone-${event.tone}`}>{event.stage}</span>
            <h2>{event.title}</h2>
            <p>
              {event.market} · {event.platform} · {event.month}/{event.day}
              {event.lunarDate ? ` · ${event.lunarDate}` : ''}
            </p>
          </div>
          <button type="button" aria-label="关闭节日详情" title="关闭节日详情" onClick={onClose}>
            ×
          </button>
        </div>
        <p>{event.detail}</p>
        <div className="tag-row">
          {event.platformIds.map((id) => (
            <span key={id} className="tag">
              {platformDisplayName(id, platformProfiles)}
            </span>
          ))}
        </div>
        <dl className="home-detail-blocks">
          {event.category && (
            <>
              <dt>节点分类</dt>
              <dd>{event.category}</dd>
            </>
          )}
          {event.lunarDate && (
            <>
              <dt>农历日期</dt>
              <dd>{event.lunarDate}</dd>
            </>
          )}
          <dt>日期口径</dt>
          <dd>
            {dateTypeLabel(event.dateType)} · {confidenceLabel(event.confidence)}
            {event.sourceLabel ? ` · ${event.sourceLabel}` : ''}
          </dd>
          {event.recommendedProducts && event.recommendedProducts.length > 0 && (
            <>
              <dt>推荐商品</dt>
              <dd>{event.recommendedProducts.join('、')}</dd>
            </>
          )}
          {event.materialTips && event.materialTips.length > 0 && (
            <>
              <dt>素材建议</dt>
              <dd>{event.materialTips.join('、')}</dd>
            </>
          )}
          <dt>准备事项</dt>
          <dd>
            <ul>
              {event.preparation.map((item) => (
                <li key={item}>{item}</li>
              ))}
            </ul>
          </dd>
          <dt>建议使用</dt>
          <dd className="home-tool-links">
            {event.suggestedTools.map((name) => (
              <button key={name} type="button" onClick={() => onOpenTool(name)} title={`打开${name}`}>
                {name}
              </button>
            ))}
          </dd>
        </dl>
      </div>
    </div>
  );
}

function AnnouncementDialog({ item, onClose, onOpenLink }: { item: HomeAnnouncement; onClose: () => void; onOpenLink: (item: HomeAnnouncement) => void }) {
  return (
    <div className="modal-backdrop" onClick={closeOnBackdrop(onClose)}>
      <div className="modal home-announcement-dialog" role="dialog" aria-modal="true" aria-label={`${item.title} 公告详情`}>
        <div className="modal-header">
          <div>
            <span className="tag">{item.tag}</span>
            <h2>{item.title}</h2>
            <p>{item.date}</p>
          </div>
          <button type="button" aria-label="关闭公告详情" title="关闭公告详情" onClick={onClose}>
            ×
          </button>
        </div>
        <p className="home-announcement-detail">{item.detail}</p>
        {item.actionUrl && (
          <div className="modal-actions">
            <button type="button" className="primary" onClick={() => onOpenLink(item)}>
              {item.actionLabel || '打开链接'}
            </button>
          </div>
        )}
      </div>
    </div>
  );
}

interface YearListProps {
  year: number;
  /** The month scrolled to when the list opens. */
  month: number;
  events: MarketingCalendarEvent[];
  reminders: CalendarReminder[];
  platformFilter: string;
  lunarNames?: (year: number, month: number, days: number) => string[];
  onOpenEvent: (event: MarketingCalendarEvent) => void;
  onOpenDay: (month: number, day: number) => void;
}

/** The whole year as a list of the days that hold events or reminders, month by month. */
function YearList({ year, month: focusMonth, events, reminders, platformFilter, lunarNames, onOpenEvent, onOpenDay }: YearListProps) {
  const listRef = useRef<HTMLDivElement>(null);
  const months = useMemo(() => {
    const result: Array<{ month: number; days: Array<{ day: number; lunar: string; events: MarketingCalendarEvent[]; reminders: CalendarReminder[] }> }> = [];
    for (let month = 1; month <= 12; month += 1) {
      const byEvents = eventsByDay(events, year, month, platformFilter);
      const byReminders = remindersByDay(reminders, year, month, platformFilter);
      const dayNumbers = [...new Set([...byEvents.keys(), ...byReminders.keys()])].sort((a, b) => a - b);
      if (dayNumbers.length === 0) continue;
      let names: string[] = [];
      try {
        names = lunarNames ? lunarNames(year, month, daysInMonth(year, month)) : [];
      } catch {
        names = [];
      }
      result.push({
        month,
        days: dayNumbers.map((day) => ({ day, lunar: names[day - 1] ?? '', events: byEvents.get(day) ?? [], reminders: byReminders.get(day) ?? [] })),
      });
    }
    return result;
  }, [year, events, reminders, platformFilter, lunarNames]);

  // Opens at the viewed month (or the first later month that has entries).
  useEffect(() => {
    const list = listRef.current;
    if (!list) return;
    const target = [...list.querySelectorAll<HTMLElement>('section[data-month]')].find((section) => Number(section.dataset.month) >= focusMonth);
    list.scrollTop = target ? target.offsetTop - list.offsetTop : list.scrollHeight;
  }, [focusMonth, year]);

  if (months.length === 0) return <p className="empty-state">本年暂无营销节点和提醒。</p>;
  return (
    <div className="home-year-list" data-testid="year-list" ref={listRef}>
      {months.map(({ month, days }) => (
        <section key={month} data-month={month}>
          <h3>
            {year} 年 {month} 月
          </h3>
          <ul>
            {days.map(({ day, lunar, events: dayEvents, reminders: dayReminders }) => (
              <li key={day} className="home-list-day">
                <button type="button" className="home-list-date" onClick={() => onOpenDay(month, day)} title="查看当天事项">
                  <strong>
                    {String(month).padStart(2, '0')}-{String(day).padStart(2, '0')}
                  </strong>
                  <span>{WEEKDAY_NAMES[weekday(year, month, day)]}</span>
                  <span className="home-lunar">{lunar}</span>
                </button>
                <div className="home-list-items">
                  {dayEvents.map((event) => (
                    <button key={`${event.label}-${event.title}`} type="button" className={`home-list-event tone-${event.tone}`} onClick={() => onOpenEvent(event)}>
                      <strong>{event.label}</strong>
                      <span>{event.title}</span>
                      <span className="home-item-detail">
                        {dateTypeLabel(event.dateType)} · {confidenceLabel(event.confidence)} · {event.sourceLabel}
                      </span>
                    </button>
                  ))}
                  {dayReminders.map((reminder) => (
                    <span key={reminder.id} className={`home-chip reminder ${reminder.status}`} title={reminder.note || reminder.title}>
                      {reminder.title}
                    </span>
                  ))}
                </div>
              </li>
            ))}
          </ul>
        </section>
      ))}
    </div>
  );
}
