import { useCallback, useEffect, useRef, useState } from 'react';
import {
  getAppStorageInfo,
  getStorageUsage,
  isDefaultWorkspaceDir,
  migrateWorkspaceFiles,
  openWorkspaceDir,
  selectWorkspaceDir,
  setActiveWorkspaceDir,
  type StorageUsageInfo,
} from '../../core/bridge';
import { createErrorLogEntry, normalizeLogEntry, type LogEntry } from '../../core/logEntries';
import { saveRecord } from '../../runtime/recordsByKind';
import {
  DEFAULT_WORKSPACE_DIR,
  normalizeGalleryRetentionDays,
  normalizeLogRetentionDays,
} from '../../runtime/preferences';
import { cleanupNotice, formatBytes, rewriteWorkspaceRecordPaths } from './storageModel';
import type { SettingsSectionProps } from './types';
import './storage.css';

const SCOPE = '本地存储';
const MIGRATION_CONFIRM =
  '迁移会复制当前工作区的 assets 和 logs 到新目录，并更新画廊/任务中的本地路径。已存在的同名文件会跳过，不会覆盖。是否继续？';

function info(event: string, message: string, source: string, metadata?: Record<string, unknown>): LogEntry {
  return normalizeLogEntry({ level: 'info', category: 'storage', event, scope: SCOPE, message, source, metadata });
}

function warning(event: string, message: string, source: string, metadata?: Record<string, unknown>): LogEntry {
  return normalizeLogEntry({
    level: 'warning',
    category: 'storage',
    event,
    scope: SCOPE,
    message,
    source,
    recoverable: true,
    metadata,
  });
}

function failure(error: unknown, event: string, message: string, source: string): LogEntry {
  return createErrorLogEntry({ error, category: 'storage', scope: SCOPE, event, message, source });
}

const CLEANUP_ITEMS = (logDays: number): [string, string][] => [
  ['系统日志', `${logDays} 天前的日志记录和日志文件`],
  ['高频日志', '3 天前的调试日志和高频成功日志'],
  ['任务记录', '7 天前的失败或取消任务'],
  ['画廊资产', '7 天前的临时或草稿资产记录，不删除正式画廊素材'],
  ['临时文件', '7 天前的临时目录文件'],
  ['上传缓存', '7 天前的上传临时文件'],
  ['导出文件', '90 天前的导出目录文件'],
  ['视频文件', '180 天前的视频素材目录文件；正式画廊视频索引不会被自动删除'],
];

/** "本地存储": workspace folder, storage paths and usage, retention settings and the cleanup. */
export default function StorageSection({ context }: SettingsSectionProps) {
  const { preferences, patchPreferences, storageInfo, setStorageInfo, log } = context;
  const [usage, setUsage] = useState<StorageUsageInfo | undefined>(undefined);
  const [cleaning, setCleaning] = useState(false);
  const [cleanupText, setCleanupText] = useState('');
  const [confirming, setConfirming] = useState(false);
  const workspacePreference = preferences.workspaceDir;

  const refreshUsage = useCallback(
    async (workspaceDir: string | null) => {
      try {
        const answer = await getStorageUsage(isDefaultWorkspaceDir(workspaceDir) ? null : workspaceDir);
        if (answer) setUsage(answer);
      } catch (error) {
        log([failure(error, 'storage.usage_failed', '读取本地存储占用失败', 'SettingsPage.refreshStorageUsage')]);
      }
    },
    [log],
  );

  // Entering the section, or a change of the workspace preference while in it, measures again; an answer
  // arriving after the section closed or the workspace changed again is dropped.
  useEffect(() => {
    let current = true;
    getStorageUsage(isDefaultWorkspaceDir(workspacePreference) ? null : workspacePreference)
      .then((answer) => {
        if (current && answer) setUsage(answer);
      })
      .catch((error: unknown) =>
        log([failure(error, 'storage.usage_failed', '读取本地存储占用失败', 'SettingsPage.refreshStorageUsage')]),
      );
    return () => {
      current = false;
    };
  }, [log, workspacePreference]);

  const refreshPaths = async () => {
    try {
      const answer = await getAppStorageInfo(isDefaultWorkspaceDir(workspacePreference) ? null : workspacePreference);
      if (!answer) {
        log([
          warning('storage.info_unavailable', '当前环境无法读取应用数据目录', 'SettingsPage.refreshStoragePaths', {
            runtime: 'browser-fallback',
          }),
        ]);
        return;
      }
      setStorageInfo(answer);
      setActiveWorkspaceDir(answer.usingCustomWorkspace ? answer.workspaceDir : null);
      patchPreferences({ workspaceDir: answer.usingCustomWorkspace ? answer.workspaceDir : DEFAULT_WORKSPACE_DIR });
      void refreshUsage(answer.usingCustomWorkspace ? answer.workspaceDir : null);
      log([
        info('storage.info_refreshed', '已刷新本地存储目录', 'SettingsPage.refreshStoragePaths', {
          appDataDir: answer.appDataDir,
          workspaceDir: answer.workspaceDir,
          databasePath: answer.databasePath,
        }),
      ]);
    } catch (error) {
      log([failure(error, 'storage.info_failed', '刷新本地存储目录失败', 'SettingsPage.refreshStoragePaths')]);
    }
  };

  const chooseWorkspace = async () => {
    try {
      const chosen = await selectWorkspaceDir();
      if (!chosen) return;
      setStorageInfo(chosen);
      patchPreferences({ workspaceDir: chosen.workspaceDir });
      void refreshUsage(chosen.workspaceDir);
      log([
        info(
          'storage.workspace_changed',
          '已切换工作区目录，后续新生成文件会保存到该目录',
          'SettingsPage.selectWorkspace',
          { workspaceDir: chosen.workspaceDir, migration: 'new_files_only' },
        ),
      ]);
    } catch (error) {
      log([failure(error, 'storage.workspace_select_failed', '选择工作区目录失败', 'SettingsPage.selectWorkspace')]);
    }
  };

  const migrateWorkspace = async () => {
    const source = 'SettingsPage.migrateWorkspace';
    if (!storageInfo) {
      log([warning('storage.migration_missing_source', '请先刷新当前工作区，再执行迁移', source)]);
      return;
    }
    if (!window.confirm(MIGRATION_CONFIRM)) return;
    let target;
    try {
      target = await selectWorkspaceDir({ activate: false });
    } catch (error) {
      log([failure(error, 'storage.migration_target_select_failed', '选择迁移目标工作区失败', source)]);
      return;
    }
    if (!target) return;
    const sourceDir = storageInfo.workspaceDir;
    let result;
    try {
      result = await migrateWorkspaceFiles(sourceDir, target.workspaceDir);
    } catch (error) {
      log([failure(error, 'storage.migration_failed', '工作区迁移失败', source)]);
      return;
    }
    if (!result) {
      log([
        normalizeLogEntry({
          level: 'error',
          category: 'storage',
          event: 'storage.migration_failed',
          scope: SCOPE,
          message: '工作区迁移失败',
          source,
          recoverable: true,
          metadata: { sourceWorkspaceDir: sourceDir, targetWorkspaceDir: target.workspaceDir },
        }),
      ]);
      return;
    }
    setActiveWorkspaceDir(target.workspaceDir);
    setStorageInfo(target);
    // Records are rewritten only after every file was copied (or counted), so a failure above loses nothing.
    const rewritten = rewriteWorkspaceRecordPaths(
      context.getHeldRecords(),
      result.sourceWorkspaceDir,
      result.targetWorkspaceDir,
    );
    context.replaceHeldRecords({ assets: rewritten.assets, tasks: rewritten.tasks });
    for (const asset of rewritten.changedAssets) void saveRecord('asset', asset);
    for (const task of rewritten.changedTasks) void saveRecord('task', task);
    patchPreferences({ workspaceDir: target.workspaceDir });
    const metadata = {
      sourceWorkspaceDir: result.sourceWorkspaceDir,
      targetWorkspaceDir: result.targetWorkspaceDir,
      copiedFiles: result.copiedFiles,
      skippedFiles: result.skippedFiles,
      failedFiles: result.failedFiles,
      copiedBytes: result.copiedBytes,
      errors: result.errors.slice(0, 5),
    };
    log([
      result.failedFiles > 0
        ? warning('storage.migration_completed_with_errors', '工作区迁移完成，但存在部分失败文件', source, metadata)
        : info('storage.migration_completed', '工作区迁移完成', source, metadata),
    ]);
  };

  const resetWorkspace = async () => {
    setActiveWorkspaceDir(null);
    try {
      const answer = await getAppStorageInfo(null);
      if (!answer) return;
      setStorageInfo(answer);
      patchPreferences({ workspaceDir: DEFAULT_WORKSPACE_DIR });
      log([
        info(
          'storage.workspace_reset',
          '已恢复默认工作区目录，后续新生成文件会保存到系统默认位置',
          'SettingsPage.resetWorkspace',
          { workspaceDir: answer.workspaceDir },
        ),
      ]);
    } catch (error) {
      log([failure(error, 'storage.workspace_reset_failed', '恢复默认工作区目录失败', 'SettingsPage.resetWorkspace')]);
    }
  };

  const openWorkspace = async () => {
    const source = 'SettingsPage.openWorkspace';
    try {
      const opened = await openWorkspaceDir();
      log([
        opened
          ? info('storage.workspace_opened', '已打开当前工作区目录', source)
          : warning('storage.workspace_open_failed', '无法打开当前工作区目录，请先刷新或选择工作区', source),
      ]);
    } catch (error) {
      log([failure(error, 'storage.workspace_open_failed', '打开当前工作区目录失败', source)]);
    }
  };

  const cleanupRunning = useRef(false);
  const runCleanup = async () => {
    if (cleanupRunning.current) return;
    cleanupRunning.current = true;
    setConfirming(false);
    setCleaning(true);
    setCleanupText('');
    try {
      const custom = storageInfo?.usingCustomWorkspace
        ? storageInfo.workspaceDir
        : isDefaultWorkspaceDir(workspacePreference)
          ? null
          : workspacePreference;
      const result = await context.runStorageCleanup({
        workspaceDir: custom,
        logRetentionDays: preferences.logRetentionDays,
        tempRetentionDays: 7,
        exportRetentionDays: 90,
        videoRetentionDays: 180,
      });
      setCleanupText(cleanupNotice(result));
      void refreshUsage(custom);
    } finally {
      cleanupRunning.current = false;
      setCleaning(false);
    }
  };

  const custom = storageInfo ? storageInfo.usingCustomWorkspace : !isDefaultWorkspaceDir(workspacePreference);
  const path = (value: string | undefined) => value ?? '等待桌面端初始化';
  const size = (value: number | undefined) => (usage ? formatBytes(value) : '等待统计');
  const pathTiles: [string, string | undefined][] = [
    ['系统应用数据目录', storageInfo?.appDataDir],
    ['SQLite 数据库', storageInfo?.databasePath],
    ['生成素材', storageInfo?.generatedDir],
    ['视频素材', storageInfo?.videosDir],
    ['导出文件', storageInfo?.exportsDir],
    ['头像文件', storageInfo?.avatarsDir],
    ['上传素材', storageInfo?.uploadsDir],
    ['日志目录', storageInfo?.logsDir],
  ];
  const usageTiles: [string, string, string, boolean][] = [
    ['total', '工作区占用', usage ? `${formatBytes(usage.totalBytes)} · ${usage.fileCount} 个文件` : '等待统计', false],
    ['generated', '生成素材', size(usage?.generatedBytes), false],
    ['videos', '视频素材', size(usage?.videosBytes), (usage?.videosBytes ?? 0) > 0],
    ['exports', '导出文件', size(usage?.exportsBytes), false],
    ['uploads', '上传素材', size(usage?.uploadsBytes), false],
    ['temp', '临时文件', size(usage?.tempBytes), (usage?.tempBytes ?? 0) > 0],
    ['logs', '日志文件', size(usage?.logsBytes), (usage?.logsBytes ?? 0) > 0],
  ];

  return (
    <section className="panel storage-section" data-section="storage">
      <div className="panel-header">
        <div>
          <h2>本地存储</h2>
          <p>素材、任务记录、画廊和 API Key 都保留在本机；API Key 使用系统钥匙串。</p>
        </div>
      </div>

      <div className="storage-card" data-card="workspace">
        <span className="storage-eyebrow">WORKSPACE DIRECTORY</span>
        <strong className="storage-path" data-field="workspace-dir">
          {storageInfo?.workspaceDir ?? workspacePreference}
        </strong>
        <p>
          {custom
            ? '当前使用自定义工作区。后续新生成文件、导出文件和上传素材会保存到这里；SQLite 索引仍保留在系统应用数据目录。'
            : '当前使用系统默认工作区。你可以选择自定义目录，后续新生成文件会保存到新工作区。'}
        </p>
        <div className="toolbar">
          <button type="button" onClick={() => void refreshPaths()}>
            刷新路径
          </button>
          <button type="button" onClick={() => void chooseWorkspace()}>
            选择工作区
          </button>
          <button type="button" disabled={!storageInfo} onClick={() => void migrateWorkspace()}>
            迁移到新工作区
          </button>
          <button
            type="button"
            disabled={workspacePreference === DEFAULT_WORKSPACE_DIR}
            onClick={() => void resetWorkspace()}
          >
            恢复默认
          </button>
          <button
            type="button"
            disabled={!storageInfo}
            title={storageInfo ? '在 Finder / Explorer 中打开当前工作区' : '请先在桌面端刷新路径'}
            onClick={() => void openWorkspace()}
          >
            打开工作区
          </button>
        </div>
      </div>

      <div className="storage-tiles" data-group="paths">
        {pathTiles.map(([label, value]) => (
          <div key={label} className="storage-tile">
            <span>{label}</span>
            <code title={value}>{path(value)}</code>
          </div>
        ))}
      </div>

      <div className="storage-tiles" data-group="usage">
        {usageTiles.map(([key, label, value, flagged]) => (
          <div key={key} className={`storage-tile${flagged ? ' flagged' : ''}`} data-usage={key}>
            <span>{label}</span>
            <strong>{value}</strong>
          </div>
        ))}
      </div>

      <div className="storage-retention">
        <label>
          画廊默认展示天数
          <input
            type="number"
            min={0}
            max={365}
            value={preferences.galleryRetentionDays}
            data-field="gallery-retention"
            onChange={(event) =>
              patchPreferences({ galleryRetentionDays: normalizeGalleryRetentionDays(event.target.valueAsNumber) })
            }
          />
        </label>
        <label>
          日志保留天数
          <input
            type="number"
            min={1}
            max={7}
            value={preferences.logRetentionDays}
            data-field="log-retention"
            onChange={(event) =>
              patchPreferences({ logRetentionDays: normalizeLogRetentionDays(event.target.valueAsNumber) })
            }
          />
        </label>
      </div>
      <p className="storage-note">
        日志最多保留 7 天，默认 3 天。画廊默认展示天数只控制默认筛选范围，不会删除正式画廊素材、SQLite
        索引或本地生成文件。视频素材独立保存在 videos 目录，手动清理只处理 180
        天前的视频文件。点击“立即清理”只会删除过期日志、临时文件、上传缓存、旧导出、旧视频文件，以及 7
        天前的失败/取消记录和临时/草稿资产；展示天数为 0 表示默认展示全部正式画廊资产。
      </p>

      <div className="toolbar storage-cleanup">
        <button
          type="button"
          className="primary"
          disabled={cleaning}
          data-action="cleanup"
          onClick={() => setConfirming(true)}
        >
          {cleaning ? '清理中' : '立即清理'}
        </button>
        <span className="storage-notice" role="status" data-field="cleanup-notice">
          {cleanupText}
        </span>
      </div>
      <p className="storage-note">
        “选择工作区”只影响后续新文件；“迁移到新工作区”会复制 assets/logs 并更新画廊与任务路径。SQLite
        索引仍保存在系统应用数据目录。
      </p>

      {confirming && (
        <div
          className="modal-backdrop"
          onKeyDown={(event) => event.key === 'Escape' && !cleaning && setConfirming(false)}
        >
          <div
            className="modal storage-cleanup-dialog"
            role="dialog"
            aria-modal="true"
            aria-labelledby="storage-cleanup-title"
          >
            <h3 id="storage-cleanup-title">确认清理本地存储</h3>
            <p>此操作会删除符合策略的本地记录和文件，完成后会写入系统日志。</p>
            <p className="storage-note">
              不会删除正式画廊素材索引或正式生成文件；正式素材只会在画廊页面由用户手动删除。本清理主要处理过期日志、临时文件、上传缓存、旧导出和失败/取消类记录。
            </p>
            <ul className="storage-cleanup-list">
              {CLEANUP_ITEMS(preferences.logRetentionDays).map(([label, text]) => (
                <li key={label}>
                  <strong>{label}</strong> — {text}
                </li>
              ))}
            </ul>
            <div className="toolbar">
              <button type="button" disabled={cleaning} onClick={() => setConfirming(false)} autoFocus>
                取消
              </button>
              <button
                type="button"
                className="primary"
                disabled={cleaning}
                data-action="confirm-cleanup"
                onClick={() => void runCleanup()}
              >
                {cleaning ? '清理中' : '确认清理'}
              </button>
            </div>
          </div>
        </div>
      )}
    </section>
  );
}
