// The home calendar's year as a list: the days that hold events or reminders, month by month.
import { useEffect, useMemo, useRef } from 'react';
import { eventsByDay, remindersByDay } from './calendar/calendarView';
import { daysInMonth, weekday } from './calendar/dates';
import { confidenceLabel, dateTypeLabel, type MarketingCalendarEvent } from './calendar/marketingCalendar';
import type { CalendarReminder } from './calendar/reminders';

const WEEKDAY_NAMES = ['周日', '周一', '周二', '周三', '周四', '周五', '周六'];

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
export function YearList(props: YearListProps) {
  const { year, month: focusMonth, events, reminders, platformFilter, lunarNames, onOpenEvent, onOpenDay } = props;
  const listRef = useRef<HTMLDivElement>(null);
  const months = useMemo(() => {
    const result: Array<{
      month: number;
      days: Array<{ day: number; lunar: string; events: MarketingCalendarEvent[]; reminders: CalendarReminder[] }>;
    }> = [];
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
        days: dayNumbers.map((day) => ({
          day,
          lunar: names[day - 1] ?? '',
          events: byEvents.get(day) ?? [],
          reminders: byReminders.get(day) ?? [],
        })),
      });
    }
    return result;
  }, [year, events, reminders, platformFilter, lunarNames]);

  // Opens at the viewed month (or the first later month that has entries).
  useEffect(() => {
    const list = listRef.current;
    if (!list) return;
    const target = [...list.querySelectorAll<HTMLElement>('section[data-month]')].find(
      (section) => Number(section.dataset.month) >= focusMonth,
    );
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
                <button
                  type="button"
                  className="home-list-date"
                  onClick={() => onOpenDay(month, day)}
                  title="查看当天事项"
                >
                  <strong>
                    {String(month).padStart(2, '0')}-{String(day).padStart(2, '0')}
                  </strong>
                  <span>{WEEKDAY_NAMES[weekday(year, month, day)]}</span>
                  <span className="home-lunar">{lunar}</span>
                </button>
                <div className="home-list-items">
                  {dayEvents.map((event) => (
                    <button
                      key={`${event.label}-${event.title}`}
                      type="button"
                      className={`home-list-event tone-${event.tone}`}
                      onClick={() => onOpenEvent(event)}
                    >
                      <strong>{event.label}</strong>
                      <span>{event.title}</span>
                      <span className="home-item-detail">
                        {dateTypeLabel(event.dateType)} · {confidenceLabel(event.confidence)} · {event.sourceLabel}
                      </span>
                    </button>
                  ))}
                  {dayReminders.map((reminder) => (
                    <span
                      key={reminder.id}
                      className={`home-chip reminder ${reminder.status}`}
                      title={reminder.note || reminder.title}
                    >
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
