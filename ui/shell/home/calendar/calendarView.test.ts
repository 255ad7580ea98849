import { describe, expect, it } from 'vitest';
import {
  cellSummary,
  dayItems,
  leadingBlankCells,
  platformDisplayName,
  remindersByDay,
  shiftMonth,
} from './calendarView';
import {
  createReminder,
  deleteReminder,
  parseReminders,
  readReminders,
  toggleReminder,
  updateReminder,
  writeReminders,
  type CalendarReminder,
} from './reminders';

const reminder = (overrides: Partial<CalendarReminder>): CalendarReminder => ({
  id: 'r',
  title: 't',
  date: '2026-06-18',
  note: '',
  platformId: 'all',
  status: 'open',
  createdAt: '2026-06-01T00:00:00.000Z',
  ...overrides,
});

describe('month grid helpers', () => {
  it.each([
    [2026, 1, 3],
    [2026, 2, 6],
    [2026, 6, 0],
    [2026, 3, 6],
    [2100, 12, 2],
    [2000, 1, 5],
  ])('%i-%i has %i leading blank cells', (year, month, blanks) => expect(leadingBlankCells(year, month)).toBe(blanks));

  it.each([
    [2026, 1, -1, 2025, 12],
    [2026, 12, 1, 2027, 1],
    [2026, 6, 0, 2026, 6],
    [2026, 6, -18, 2024, 12],
  ])('%i-%i moved by %i is %i-%i', (year, month, delta, toYear, toMonth) =>
    expect(shiftMonth(year, month, delta)).toEqual({ year: toYear, month: toMonth }),
  );

  it.each([
    ['2026-06-18', 18],
    ['2026-06-01', 1],
    ['2026-6-18', undefined],
    ['2026-06-31', undefined],
    ['2026-06-00', undefined],
    ['garbage', undefined],
    ['2026-07-18', undefined],
  ])('a reminder dated %s shows on day %s of June 2026', (date, day) => {
    const byDay = remindersByDay([reminder({ date })], 2026, 6, 'all');
    expect([...byDay.keys()]).toEqual(day === undefined ? [] : [day]);
  });

  it('summarises a cell: two chips, the newest reminder, the hidden count and the tooltip', () => {
    const events = [1, 2, 3].map((n) => ({ label: `e${n}` }) as never);
    const summary = cellSummary(events, [reminder({ id: 'a' }), reminder({ id: 'b' })]);
    expect(summary.chips).toHaveLength(2);
    expect(summary.reminderChip?.id).toBe('a');
    expect(summary.hidden).toBe(2);
    expect(summary.tooltip).toBe('3 个营销节点 · 2 个提醒');
    expect(cellSummary([], []).tooltip).toBe('当日暂无重点节点');
  });

  it('orders a day: events, then open reminders by creation, then done ones', () => {
    const items = dayItems(
      [{ label: 'e' } as never],
      [
        reminder({ id: 'done-old', status: 'done', createdAt: '1' }),
        reminder({ id: 'open-new', createdAt: '3' }),
        reminder({ id: 'open-old', createdAt: '2' }),
      ],
    );
    expect(items.map((item) => (item.kind === 'event' ? 'event' : item.reminder.id))).toEqual([
      'event',
      'open-old',
      'open-new',
      'done-old',
    ]);
  });

  it.each([
    ['all', '全部平台'],
    ['amazon', 'Amazon'],
    ['unknown-shop', 'unknown-shop'],
  ])('platform %s reads %s', (id, name) =>
    expect(platformDisplayName(id, [{ id: 'amazon', name: 'Amazon' }])).toBe(name),
  );
});

describe('reminder storage', () => {
  it.each([
    ['missing', null, 0, undefined],
    ['unparsable', '[{', 0, 'unparsable'],
    ['an object', '{}', 0, 'not_array'],
    ['a number', '42', 0, 'not_array'],
    [
      'an array with foreign members',
      JSON.stringify([reminder({}), { ...reminder({}), status: 'snoozed' }, { ...reminder({}), note: 5 }, [1]]),
      1,
      'invalid_items',
    ],
    ['a clean array', JSON.stringify([reminder({}), reminder({ id: 'x', status: 'done' })]), 2, undefined],
  ])('reads %s', (_name, raw, kept, problem) => {
    const result = parseReminders(raw);
    expect(result.reminders).toHaveLength(kept);
    expect(result.problem?.reason).toBe(problem);
  });

  it('keeps only the known fields of a stored reminder', () => {
    const [read] = parseReminders(JSON.stringify([{ ...reminder({}), extra: '<script>' }])).reminders;
    expect(Object.keys(read).sort()).toEqual(['createdAt', 'date', 'id', 'note', 'platformId', 'status', 'title']);
  });

  it('reports a storage that throws instead of failing', () => {
    const throwing = {
      getItem: () => {
        throw new Error('SecurityError');
      },
      setItem: () => {
        throw new Error('QuotaExceededError');
      },
    };
    expect(readReminders(throwing).problem).toEqual({ reason: 'unreadable', detail: 'SecurityError' });
    expect(writeReminders(throwing, [])).toBe(false);
  });

  it('builds a trimmed reminder and refuses an empty title', () => {
    const base = {
      note: '  n  ',
      platformId: 'amazon',
      date: '2026-06-18',
      id: 'reminder_1',
      createdAt: '2026-06-01T00:00:00.000Z',
    };
    expect(createReminder({ ...base, title: '   ' })).toBeNull();
    expect(createReminder({ ...base, title: ' 主图 ' })).toEqual({ ...base, title: '主图', note: 'n', status: 'open' });
    expect(createReminder({ ...base, title: 'x'.repeat(41) })?.title).toHaveLength(40);
    expect(createReminder({ ...base, title: 'x', note: 'y'.repeat(121) })?.note).toHaveLength(120);
  });

  it('edits title, note and platform by id; refuses an empty title', () => {
    const list = [reminder({ id: 'a', status: 'done' }), reminder({ id: 'b' })];
    expect(updateReminder(list, 'a', { title: '  ', note: '', platformId: 'all' })).toBeNull();
    expect(updateReminder(list, 'a', { title: ' 新 ', note: ' 备注 ', platformId: 'ebay' })).toEqual([
      { ...list[0], title: '新', note: '备注', platformId: 'ebay' },
      list[1],
    ]);
  });

  it('toggles and deletes by id without touching the others', () => {
    const list = [reminder({ id: 'a' }), reminder({ id: 'b' })];
    expect(toggleReminder(list, 'a').map((item) => item.status)).toEqual(['done', 'open']);
    expect(toggleReminder(toggleReminder(list, 'a'), 'a').map((item) => item.status)).toEqual(['open', 'open']);
    expect(deleteReminder(list, 'a').map((item) => item.id)).toEqual(['b']);
    expect(list).toHaveLength(2);
  });
});
