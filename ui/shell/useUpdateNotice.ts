// The version check that ends the start-up, and the update banner and prompt it may open.
import { useState } from 'react';
import { openExternalUrl } from '../core/bridge';
import { createErrorLogEntry, normalizeLogEntry, type LogEntry } from '../core/logEntries';
import { showNotice } from './notices';
import {
  APP_VERSION,
  fetchVersionInfo,
  readDismissedUpdateKey,
  shouldOpenUpdatePrompt,
  storeDismissedUpdateKey,
  updateKind,
  versionCheckFailedLogEntry,
  versionCheckLogEntry,
  versionServiceUrl,
  type VersionInfo,
} from './updateCheck';

export function useUpdateNotice(log: (entries: LogEntry[]) => void) {
  const [updateInfo, setUpdateInfo] = useState<VersionInfo | null>(null);
  const [updatePromptOpen, setUpdatePromptOpen] = useState(false);

  const checkForUpdates = () => {
    const serviceUrl = versionServiceUrl();
    if (!serviceUrl) return;
    fetchVersionInfo(serviceUrl, { currentVersion: APP_VERSION })
      .then((info) => {
        setUpdateInfo(info);
        log([versionCheckLogEntry(info)]);
        if (shouldOpenUpdatePrompt(info, readDismissedUpdateKey())) setUpdatePromptOpen(true);
      })
      .catch((error) => log([versionCheckFailedLogEntry(error)]));
  };

  const openUpdateAddress = (kind: 'notes' | 'download') => {
    const url = kind === 'notes' ? updateInfo?.releaseNotesUrl : updateInfo?.downloadUrl;
    if (!url) return;
    const [event, message, failedEvent, failedMessage] =
      kind === 'notes'
        ? ['app.release_notes_opened', '已打开版本更新说明', 'app.release_notes_open_failed', '打开版本更新说明失败']
        : [
            'app.update_download_opened',
            '已打开版本更新下载地址',
            'app.update_download_open_failed',
            '打开版本更新下载地址失败',
          ];
    openExternalUrl(url)
      .then(() =>
        log([
          normalizeLogEntry({
            level: 'info',
            category: 'app',
            event,
            scope: '版本更新',
            message,
            source: 'MainApp.openUpdateAddress',
          }),
        ]),
      )
      .catch((error) => {
        showNotice(failedMessage, 'danger');
        log([
          createErrorLogEntry({
            error,
            category: 'app',
            scope: '版本更新',
            event: failedEvent,
            message: failedMessage,
            source: 'MainApp.openUpdateAddress',
          }),
        ]);
      });
  };

  const dismissUpdate = () => {
    if (!updateInfo || updateKind(updateInfo) === 'forced') return;
    storeDismissedUpdateKey(updateInfo);
    setUpdatePromptOpen(false);
  };

  return { updateInfo, updatePromptOpen, checkForUpdates, openUpdateAddress, dismissUpdate };
}
