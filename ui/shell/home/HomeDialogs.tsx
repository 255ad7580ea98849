// The home page's dialogs for one marketing event and for one announcement.
import type { MouseEvent as ReactMouseEvent } from 'react';
import { platformProfiles } from '../../core/platformProfiles';
import { platformDisplayName } from './calendar/calendarView';
import { confidenceLabel, dateTypeLabel, type MarketingCalendarEvent } from './calendar/marketingCalendar';
import type { HomeAnnouncement } from './homeContent';

export function closeOnBackdrop(onClose: () => void) {
  return (event: ReactMouseEvent<HTMLDivElement>) => {
    if (event.target === event.currentTarget) onClose();
  };
}

interface EventDetailDialogProps {
  event: MarketingCalendarEvent;
  onClose: () => void;
  onOpenTool: (name: string) => void;
}

export function EventDetailDialog({ event, onClose, onOpenTool }: EventDetailDialogProps) {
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

interface AnnouncementDialogProps {
  item: HomeAnnouncement;
  onClose: () => void;
  onOpenLink: (item: HomeAnnouncement) => void;
}

export function AnnouncementDialog({ item, onClose, onOpenLink }: AnnouncementDialogProps) {
  return (
    <div className="modal-backdrop" onClick={closeOnBackdrop(onClose)}>
      <div
        className="modal home-announcement-dialog"
        role="dialog"
        aria-modal="true"
        aria-label={`${item.title} 公告详情`}
      >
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
