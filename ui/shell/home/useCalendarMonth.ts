// The month the home calendar shows: the day chosen, the platform filter, the open day and event, the
// calendar module loaded once per display, and the moves between months and years.
import { useEffect, useMemo, useRef, useState, type FormEvent } from 'react';
import { createErrorLogEntry, type LogEntry } from '../../core/logEntries';
import { platformProfiles } from '../../core/platformProfiles';
import { dayItems, eventsByDay, remindersByDay, sameEvent, shiftMonth } from './calendar/calendarView';
import {
  CALENDAR_MAX_YEAR,
  CALENDAR_MIN_YEAR,
  CALENDAR_RANGE_MESSAGE,
  daysInMonth,
  isSupportedYear,
  isoDay,
} from './calendar/dates';
import type { MarketingCalendarEvent } from './calendar/marketingCalendar';
import type { CalendarReminder } from './calendar/reminders';

export type CalendarModule = typeof import('./calendar/index');

interface DaySelection {
  year: number;
  month: number;
  day: number;
}

type CalendarLoad = { status: 'loading' } | { status: 'ready'; module: CalendarModule } | { status: 'failed' };

const ALL_PLATFORM_IDS = platformProfiles.map((profile) => profile.id);
const defaultLoadCalendar = () => import('./calendar/index');

function clampToRange(date: Date): DaySelection {
  const year = date.getFullYear();
  if (year < CALENDAR_MIN_YEAR) return { year: CALENDAR_MIN_YEAR, month: 1, day: 1 };
  if (year > CALENDAR_MAX_YEAR) return { year: CALENDAR_MAX_YEAR, month: 12, day: 1 };
  return { year, month: date.getMonth() + 1, day: date.getDate() };
}

export interface CalendarMonthOptions {
  reminders: CalendarReminder[];
  onLog: (entries: LogEntry[]) => void;
  now?: () => Date;
  loadCalendar?: () => Promise<CalendarModule>;
}

export function useCalendarMonth({ reminders, onLog, now, loadCalendar: load }: CalendarMonthOptions) {
  const loadCalendar = load ?? defaultLoadCalendar;
  const [today] = useState(() => clampToRange((now ?? (() => new Date()))()));

  const [view, setView] = useState({ year: today.year, month: today.month });
  const [selected, setSelected] = useState<DaySelection>(today);
  const [platformFilter, setPlatformFilter] = useState('all');
  const [detail, setDetail] = useState<MarketingCalendarEvent | undefined>(undefined);
  const [agendaOpen, setAgendaOpen] = useState(false);
  const [showAll, setShowAll] = useState(false);
  const [mode, setMode] = useState<'month' | 'list'>('month');
  const [yearDraft, setYearDraft] = useState(String(today.year));
  const [rangeNotice, setRangeNotice] = useState('');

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
      return {
        events: calendar.module.createMarketingCalendarEvents(
          ALL_PLATFORM_IDS,
          calendar.module.domesticMarketingPlatformIds,
          view.year,
        ),
      };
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

  const monthEvents = useMemo(
    () => eventsByDay(yearEvents.events, view.year, view.month, platformFilter),
    [yearEvents, view.year, view.month, platformFilter],
  );
  const monthReminders = useMemo(
    () => remindersByDay(reminders, view.year, view.month, platformFilter),
    [reminders, view.year, view.month, platformFilter],
  );
  const eventsInView = useMemo(
    () => [...monthEvents.values()].reduce((sum, list) => sum + list.length, 0),
    [monthEvents],
  );

  const selectedInView = selected.year === view.year && selected.month === view.month;
  const selectedEvents = selectedInView ? (monthEvents.get(selected.day) ?? []) : [];
  const selectedReminders = useMemo(
    () =>
      selectedInView
        ? (remindersByDay(reminders, selected.year, selected.month, platformFilter).get(selected.day) ?? [])
        : [],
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
  const openListDay = (month: number, day: number) => {
    setView({ year: view.year, month });
    setSelected({ year: view.year, month, day });
    setDetail(undefined);
    setShowAll(false);
    setAgendaOpen(true);
  };

  return {
    today,
    view,
    selected,
    platformFilter,
    detail,
    setDetail,
    agendaOpen,
    setAgendaOpen,
    showAll,
    setShowAll,
    mode,
    setMode,
    yearDraft,
    setYearDraft,
    rangeNotice,
    calendar,
    yearEvents,
    monthDays,
    lunarNames,
    monthEvents,
    monthReminders,
    eventsInView,
    selectedInView,
    selectedEvents,
    selectedReminders,
    selectedItems,
    selectedIso,
    moveMonth,
    moveYear,
    goToday,
    jumpToYear,
    atStart,
    atEnd,
    openDay,
    openEvent,
    openListDay,
    changeFilter,
  };
}

export type CalendarMonth = ReturnType<typeof useCalendarMonth>;

function calendarLoadFailed(error: unknown): LogEntry {
  return createErrorLogEntry({
    error,
    category: 'app',
    scope: '首页营销日历',
    event: 'home.marketing_calendar_load_failed',
    message: '加载首页营销日历失败',
    source: 'HomePage.loadMarketingCalendar',
  });
}
