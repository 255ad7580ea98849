// The dialog of one day: its events and local reminders, and the form that adds or edits a reminder.
import { useEffect, useRef, useState, type KeyboardEvent as ReactKeyboardEvent } from 'react';
import { platformProfiles } from '../../core/platformProfiles';
import type { DayItem } from './calendar/calendarView';
import type { MarketingCalendarEvent } from './calendar/marketingCalendar';
import { REMINDER_NOTE_MAX, REMINDER_TITLE_MAX, type CalendarReminder } from './calendar/reminders';
import { ItemText } from './DayItems';
import { closeOnBackdrop } from './HomeDialogs';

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

export function DayAgendaDialog(props: DayAgendaProps) {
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
                  <button
                    type="button"
                    className={`home-day-item tone-${item.event.tone}`}
                    onClick={() => props.onOpenEvent(item.event)}
                  >
                    <ItemText item={item} />
                  </button>
                </li>
              ) : (
                <li
                  key={item.reminder.id}
                  className={`home-day-item reminder ${item.reminder.status}`}
                  data-reminder-id={item.reminder.id}
                >
                  <div className="home-reminder-body">
                    <ItemText item={item} />
                    {item.reminder.note && <span className="home-reminder-note">{item.reminder.note}</span>}
                  </div>
                  <div className="home-reminder-actions">
                    <button
                      type="button"
                      title={item.reminder.status === 'open' ? '标记完成' : '恢复提醒'}
                      aria-label={item.reminder.status === 'open' ? '标记完成' : '恢复提醒'}
                      onClick={() => props.onToggle(item.reminder.id)}
                    >
                      {item.reminder.status === 'open' ? '✓' : '↺'}
                    </button>
                    <button
                      type="button"
                      title="编辑提醒"
                      aria-label="编辑提醒"
                      onClick={() => startEdit(item.reminder)}
                    >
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
          <input
            ref={titleRef}
            type="text"
            maxLength={REMINDER_TITLE_MAX}
            placeholder="例如：618 前完成主图"
            aria-label="提醒标题"
            value={title}
            onChange={(event) => setTitle(event.target.value)}
          />
          <textarea
            maxLength={REMINDER_NOTE_MAX}
            rows={2}
            placeholder="备注，可选"
            aria-label="提醒备注"
            value={note}
            onChange={(event) => setNote(event.target.value)}
            onKeyDown={stopEnter}
          />
          <div className="home-reminder-form-row">
            <select
              title="提醒关联平台"
              aria-label="提醒关联平台"
              value={platformId}
              onChange={(event) => setPlatformId(event.target.value)}
            >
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
