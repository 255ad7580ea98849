// What the month grid and the day panels show, computed apart from React so it can be tested on its own.
import { weekday } from './dates';
import type { MarketingCalendarEvent } from './marketingCalendar';
import type { CalendarReminder } from './reminders';

export const WEEKDAY_HEADERS: readonly string[] = ['一', '二', '三', '四', '五', '六', '日'];
export const CELL_EVENT_CHIPS = 2;
export const CELL_REMINDER_CHIPS = 1;
export const DAY_PANEL_LIMIT = 4;

/** Weeks start on Monday: blank cells before the first day. */
export function leadingBlankCells(year: number, month: number): number {
  const first = weekday(year, month, 1);
  return first === 0 ? 6 : first - 1;
}

export function eventsByDay(
  events: readonly MarketingCalendarEvent[],
  year: number,
  month: number,
  platformFilter: string,
): Map<number, MarketingCalendarEvent[]> {
  const byDay = new Map<number, MarketingCalendarEvent[]>();
  for (const event of events) {
    if (event.year !== year || event.month !== month) continue;
    if (platformFilter !== 'all' && !event.platformIds.includes(platformFilter)) continue;
    const list = byDay.get(event.day);
    if (list) list.push(event);
    else byDay.set(event.day, [event]);
  }
  return byDay;
}

/** The reminder's date read as local midnight; undefined when it does not parse. */
function reminderDate(date: string): Date | undefined {
  const parsed = new Date(`${date}T00:00:00`);
  return Number.isNaN(parsed.getTime()) ? undefined : parsed;
}

export function remindersByDay(
  reminders: readonly CalendarReminder[],
  year: number,
  month: number,
  platformFilter: string,
): Map<number, CalendarReminder[]> {
  const byDay = new Map<number, CalendarReminder[]>();
  for (const reminder of reminders) {
    const parsed = reminderDate(reminder.date);
    if (!parsed || parsed.getFullYear() !== year || parsed.getMonth() + 1 !== month) continue;
    if (platformFilter !== 'all' && reminder.platformId !== 'all' && reminder.platformId !== platformFilter) continue;
    const day = Number(reminder.date.slice(-2));
    if (!Number.isInteger(day) || day <= 0) continue;
    const list = byDay.get(day);
    if (list) list.push(reminder);
    else byDay.set(day, [reminder]);
  }
  return byDay;
}

export interface CellSummary {
  chips: MarketingCalendarEvent[];
  reminderChip?: CalendarReminder;
  hidden: number;
  tooltip: string;
}

export function cellSummary(
  events: readonly MarketingCalendarEvent[],
  reminders: readonly CalendarReminder[],
): CellSummary {
  const hidden = Math.max(0, events.length - CELL_EVENT_CHIPS) + Math.max(0, reminders.length - CELL_REMINDER_CHIPS);
  const tooltip =
    events.length === 0 && reminders.length === 0
      ? '当日暂无重点节点'
      : `${events.length} 个营销节点 · ${reminders.length} 个提醒`;
  return { chips: events.slice(0, CELL_EVENT_CHIPS), reminderChip: reminders[0], hidden, tooltip };
}

/** Open before done; within a status by creation time, oldest first. */
export function sortDayReminders(reminders: readonly CalendarReminder[]): CalendarReminder[] {
  return [...reminders].sort((a, b) => {
    if (a.status !== b.status) return a.status === 'open' ? -1 : 1;
    return a.createdAt < b.createdAt ? -1 : a.createdAt > b.createdAt ? 1 : 0;
  });
}

export type DayItem =
  { kind: 'event'; event: MarketingCalendarEvent } | { kind: 'reminder'; reminder: CalendarReminder };

export function dayItems(events: readonly MarketingCalendarEvent[], reminders: readonly CalendarReminder[]): DayItem[] {
  return [
    ...events.map((event): DayItem => ({ kind: 'event', event })),
    ...sortDayReminders(reminders).map((reminder): DayItem => ({ kind: 'reminder', reminder })),
  ];
}

export function sameEvent(a: MarketingCalendarEvent | undefined, b: MarketingCalendarEvent): boolean {
  return a !== undefined && a.year === b.year && a.month === b.month && a.day === b.day && a.title === b.title;
}

export function platformDisplayName(id: string, profiles: ReadonlyArray<{ id: string; name: string }>): string {
  if (id === 'all') return '全部平台';
  return profiles.find((profile) => profile.id === id)?.name ?? id;
}

/** Month moves across year boundaries. */
export function shiftMonth(year: number, month: number, delta: number): { year: number; month: number } {
  const index = year * 12 + (month - 1) + delta;
  return { year: Math.floor(index / 12), month: (index % 12) + 1 };
}
