// The items of one day (marketing events and local reminders) and the home page's panel of the chosen day.
import { platformProfiles } from '../../core/platformProfiles';
import { DAY_PANEL_LIMIT, platformDisplayName, type DayItem } from './calendar/calendarView';
import { confidenceLabel, dateTypeLabel, type MarketingCalendarEvent } from './calendar/marketingCalendar';
import type { CalendarMonth } from './useCalendarMonth';

export function ItemText({ item }: { item: DayItem }) {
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

function DayItemList({
  items,
  onOpenEvent,
}: {
  items: DayItem[];
  onOpenEvent: (event: MarketingCalendarEvent) => void;
}) {
  if (items.length === 0) return <p className="empty-state">当天暂无事项。</p>;
  return (
    <ul className="home-day-items">
      {items.map((item) =>
        item.kind === 'event' ? (
          <li key={`event-${item.event.label}-${item.event.title}`}>
            <button
              type="button"
              className={`home-day-item tone-${item.event.tone}`}
              onClick={() => onOpenEvent(item.event)}
            >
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

export function DayPanel({ month }: { month: CalendarMonth }) {
  const { selectedIso, selectedEvents, selectedReminders, selectedItems, showAll, setShowAll, openEvent } = month;
  return (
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
  );
}
