import { useRef } from 'react';
import { CLOSE_ICON, Icon } from './Icon';
import { useModalDialog } from './keyboard';
import { updateBannerText, updateKind, type VersionInfo } from './updateCheck';
import { localTime } from '../core/localTime';

interface UpdateActions {
  onOpenReleaseNotes: () => void;
  onOpenDownload: () => void;
}

/** The status banner: a new version, or a version no longer supported. Release texts are shown as text. */
export function UpdateBanner({ info, onOpenReleaseNotes, onOpenDownload }: { info: VersionInfo } & UpdateActions) {
  const kind = updateKind(info);
  if (kind === 'current') return null;
  return (
    <div className={`status-banner ${kind}`} role="status">
      <strong>{kind === 'forced' ? '当前版本已停止支持' : '发现新版本'}</strong>
      <span>{updateBannerText(info)}</span>
      {info.releaseNotesUrl && (
        <button type="button" onClick={onOpenReleaseNotes}>
          发布说明
        </button>
      )}
      {info.downloadUrl && (
        <button type="button" onClick={onOpenDownload}>
          下载更新
        </button>
      )}
    </div>
  );
}

export const FORCED_UPDATE_SENTENCE = '当前版本已停止支持，更新客户端前工具将无法打开。';
export const OPTIONAL_UPDATE_PLACEHOLDER = '新版本发布后会在这里提醒，用户可查看发布说明并主动下载更新。';

export function UpdatePrompt({
  info,
  currentVersion,
  onDismiss,
  onOpenReleaseNotes,
  onOpenDownload,
}: { info: VersionInfo; currentVersion: string; onDismiss: () => void } & UpdateActions) {
  const forced = updateKind(info) === 'forced';
  const dialogRef = useRef<HTMLDivElement>(null);
  // Escape is "稍后再说" for an optional update; a forced prompt stays.
  useModalDialog(dialogRef, forced ? undefined : onDismiss);
  const published = info.publishedAt ? new Date(info.publishedAt) : null;
  return (
    <div className="modal-backdrop">
      <div
        ref={dialogRef}
        className="modal"
        role="dialog"
        aria-modal="true"
        aria-labelledby="update-title"
        tabIndex={-1}
      >
        <header className="modal-header">
          <div>
            <h2 id="update-title">{forced ? '当前版本已停止支持' : '发现新版本'}</h2>
            <p>{forced ? '请更新客户端后继续使用 MERX 电商工具箱。' : '建议及时更新，以获得最新修复和功能。'}</p>
          </div>
          {!forced && (
            <button type="button" className="icon-button" title="稍后提醒" aria-label="稍后提醒" onClick={onDismiss}>
              <Icon paths={CLOSE_ICON} size={18} />
            </button>
          )}
        </header>
        <dl className="version-grid">
          <dt>当前版本</dt>
          <dd>{info.currentVersion || currentVersion}</dd>
          <dt>最新版本</dt>
          <dd>{info.latestVersion}</dd>
          <dt>最低支持</dt>
          <dd>{info.minSupportedVersion}</dd>
        </dl>
        <section className="release-notes">
          <h3>{forced ? '老版本服务已限制' : '本次更新可用'}</h3>
          <p>{info.releaseNotes || (forced ? FORCED_UPDATE_SENTENCE : OPTIONAL_UPDATE_PLACEHOLDER)}</p>
        </section>
        {published && !Number.isNaN(published.getTime()) && <p className="muted">发布时间：{localTime(published)}</p>}
        <footer className="modal-actions">
          {info.releaseNotesUrl && (
            <button type="button" onClick={onOpenReleaseNotes}>
              查看更新内容
            </button>
          )}
          {!forced && (
            <button type="button" onClick={onDismiss}>
              稍后再说
            </button>
          )}
          {info.downloadUrl && (
            <button type="button" className="primary" onClick={onOpenDownload}>
              下载更新
            </button>
          )}
        </footer>
      </div>
    </div>
  );
}
