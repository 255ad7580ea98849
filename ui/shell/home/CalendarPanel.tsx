// The marketing calendar panel of the home page: the month grid or the year list, with its filter and moves.
import { platformProfiles } from '../../core/platformProfiles';
import { WEEKDAY_HEADERS, cellSummary, leadingBlankCells, sameEvent } from './calendar/calendarView';
import { CALENDAR_MAX_YEAR, CALENDAR_MIN_YEAR, CALENDAR_RANGE_MESSAGE } from './calendar/dates';
import type { CalendarReminder } from './calendar/reminders';
import type { CalendarMonth } from './useCalendarMonth';
import { YearList } from './YearList';

export function CalendarPanel({ month, reminders }: { month: CalendarMonth; reminders: CalendarReminder[] }) {
  const {
    today,
    view,
    selected,
    platformFilter,
    detail,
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
  } = month;
  const loading = calendar.status === 'loading';
  const isToday = (day: number) => view.year === today.year && view.month === today.month && day === today.day;
  const blanks = leadingBlankCells(view.year, view.month);

  return (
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
        <select
          title="筛选平台选品日历"
          aria-label="筛选平台选品日历"
          value={platformFilter}
          onChange={(event) => changeFilter(event.target.value)}
        >
          <option value="all">全部平台</option>
          {platformProfiles.map((profile) => (
            <option key={profile.id} value={profile.id}>
              {profile.name}
            </option>
          ))}
        </select>
        <button
          type="button"
          onClick={() => moveMonth(-1)}
          disabled={atStart}
          title={atStart ? CALENDAR_RANGE_MESSAGE : undefined}
        >
          上个月
        </button>
        <button type="button" onClick={goToday}>
          本月
        </button>
        <button
          type="button"
          onClick={() => moveMonth(1)}
          disabled={atEnd}
          title={atEnd ? CALENDAR_RANGE_MESSAGE : undefined}
        >
          下个月
        </button>
        <button
          type="button"
          onClick={() => moveYear(-1)}
          disabled={view.year <= CALENDAR_MIN_YEAR}
          title={view.year <= CALENDAR_MIN_YEAR ? CALENDAR_RANGE_MESSAGE : '上一年'}
        >
          上一年
        </button>
        <button
          type="button"
          onClick={() => moveYear(1)}
          disabled={view.year >= CALENDAR_MAX_YEAR}
          title={view.year >= CALENDAR_MAX_YEAR ? CALENDAR_RANGE_MESSAGE : '下一年'}
        >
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
          <button
            type="button"
            className={mode === 'month' ? 'active' : ''}
            aria-pressed={mode === 'month'}
            onClick={() => setMode('month')}
          >
            月视图
          </button>
          <button
            type="button"
            className={mode === 'list' ? 'active' : ''}
            aria-pressed={mode === 'list'}
            onClick={() => setMode('list')}
          >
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
        <div
          className="home-grid"
          role="grid"
          aria-label={`${view.year} 年 ${view.month} 月`}
          data-testid="month-grid"
          data-year={view.year}
          data-month={view.month}
        >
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
            const classes = [
              'home-cell',
              isToday(day) ? 'today' : '',
              selectedInView && selected.day === day ? 'selected' : '',
            ]
              .filter(Boolean)
              .join(' ');
            return (
              <div
                key={day}
                className={classes}
                role="gridcell"
                title={summary.tooltip}
                data-day={day}
                onClick={() => openDay(day)}
              >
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
          onOpenDay={openListDay}
        />
      )}
      {loading && <p className="loading-state">营销日历数据加载中。</p>}
    </section>
  );
}
