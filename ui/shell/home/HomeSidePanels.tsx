// The home page's side column: the announcements and the author's channels, copied on a click.
import { useMemo, useState } from 'react';
import { openExternalUrl } from '../../core/bridge';
import { createErrorLogEntry, normalizeLogEntry, type LogEntry } from '../../core/logEntries';
import type { VersionInfo } from '../updateCheck';
import {
  AUTHOR_CONTACTS,
  authorChannels,
  buildAnnouncements,
  type AuthorChannel,
  type HomeAnnouncement,
} from './homeContent';

export function openAnnouncementLink(item: HomeAnnouncement, onLog: (entries: LogEntry[]) => void) {
  const url = item.actionUrl ?? '';
  if (!url) return;
  const metadata = { announcementKey: item.key, announcementTitle: item.title };
  onLog([
    normalizeLogEntry({
      level: 'info',
      category: 'app',
      event: 'home.announcement_link_opened',
      scope: '首页公告',
      message: '已请求打开首页公告链接',
      source: 'HomePage.openAnnouncementLink',
      metadata,
    }),
  ]);
  openExternalUrl(url).catch((error: unknown) =>
    onLog([
      createErrorLogEntry({
        error,
        category: 'app',
        scope: '首页公告',
        event: 'home.announcement_link_open_failed',
        message: '打开首页公告链接失败',
        source: 'HomePage.openAnnouncementLink',
        metadata,
      }),
    ]),
  );
}

interface AnnouncementsPanelProps {
  updateInfo?: VersionInfo;
  desktopAppVersion: string;
  onOpen: (item: HomeAnnouncement) => void;
}

export function AnnouncementsPanel({ updateInfo, desktopAppVersion, onOpen }: AnnouncementsPanelProps) {
  const announcements = useMemo(
    () => buildAnnouncements(updateInfo, desktopAppVersion),
    [updateInfo, desktopAppVersion],
  );
  return (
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
            <button
              type="button"
              className="home-announcement"
              title={`${item.title}：查看详情`}
              onClick={() => onOpen(item)}
            >
              <span className="home-announcement-date">{item.date}</span>
              <strong>{item.title}</strong>
              <span className="home-announcement-desc">{item.desc}</span>
              <span className="tag">{item.tag}</span>
            </button>
          </li>
        ))}
      </ul>
    </section>
  );
}

export function AuthorContactPanel({ onLog }: { onLog: (entries: LogEntry[]) => void }) {
  const [copyNotice, setCopyNotice] = useState('');
  const channels = useMemo(() => authorChannels(AUTHOR_CONTACTS), []);

  const copyAuthorChannel = (channel: AuthorChannel) => {
    const metadata = { label: channel.noticeName };
    const clipboard = typeof navigator === 'undefined' ? undefined : navigator.clipboard;
    if (!clipboard || typeof clipboard.writeText !== 'function') {
      setCopyNotice(`${channel.noticeName}：${channel.copyText}`);
      onLog([
        normalizeLogEntry({
          level: 'warning',
          category: 'app',
          event: 'home.author_contact_copy_unavailable',
          scope: '首页作者信息',
          message: '当前环境不支持复制作者联系方式',
          source: 'HomePage.copyAuthorChannel',
          recoverable: true,
          metadata,
        }),
      ]);
      return;
    }
    clipboard.writeText(channel.copyText).then(
      () => {
        setCopyNotice(`已复制${channel.noticeName}`);
        onLog([
          normalizeLogEntry({
            level: 'info',
            category: 'app',
            event: 'home.author_contact_copied',
            scope: '首页作者信息',
            message: '已复制作者联系方式',
            source: 'HomePage.copyAuthorChannel',
            metadata,
          }),
        ]);
      },
      (error: unknown) => {
        setCopyNotice(`${channel.noticeName}：${channel.copyText}`);
        onLog([
          createErrorLogEntry({
            error,
            category: 'app',
            scope: '首页作者信息',
            event: 'home.author_contact_copy_failed',
            message: '复制作者联系方式失败',
            source: 'HomePage.copyAuthorChannel',
            metadata,
          }),
        ]);
      },
    );
  };

  return (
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
                <img
                  src={channel.qrImageUrl}
                  alt={`${channel.label} ${channel.value} 二维码`}
                  width={120}
                  height={120}
                />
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
  );
}
