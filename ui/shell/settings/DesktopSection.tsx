import { useCallback, useEffect, useState } from 'react';
import {
  appendRuntimeLogs,
  getRuntimeDiagnostics,
  isDefaultWorkspaceDir,
  listOpenToolWindows,
  rebuildLogFts,
  type LogFtsDiagnosticsInfo,
  type RuntimeDiagnostics,
  type ToolWindowEvent,
} from '../../core/bridge';
import { exportJsonWithDialog, fileTimestamp } from '../jsonExport';
import {
  createErrorLogEntry,
  createStorageErrorLogEntry,
  normalizeLogEntry,
  shortenPath,
  type LogEntry,
} from '../../core/logEntries';
import { diagnosticsLogEntry } from '../startup';
import { updateKind } from '../updateCheck';
import { diagnosticsTiles, rebuildNotice } from './desktopModel';
import { buildSupportPackage } from './supportPackage';
import type { SettingsSectionProps } from './types';
import './storage.css';
import { localTime } from '../../core/localTime';

const DIAGNOSTICS_SOURCE = 'SettingsPage.refreshRuntimeDiagnostics';

function storageEntry(
  level: 'info' | 'warning',
  event: string,
  message: string,
  metadata?: Record<string, unknown>,
): LogEntry {
  return normalizeLogEntry({
    level,
    category: 'storage',
    event,
    scope: '系统日志',
    message,
    source: 'SettingsPage.rebuildLogFts',
    recoverable: level === 'warning',
    metadata,
  });
}

/** "桌面端偏好": interface and queue preferences, the update card and the runtime diagnostics. */
export default function DesktopSection({ context }: SettingsSectionProps) {
  const { preferences, patchPreferences, log, versionInfo } = context;
  const [diagnostics, setDiagnostics] = useState<RuntimeDiagnostics | undefined>(undefined);
  const [rebuilding, setRebuilding] = useState(false);
  const [rebuildText, setRebuildText] = useState('');
  const [exporting, setExporting] = useState(false);
  const workspace = isDefaultWorkspaceDir(preferences.workspaceDir) ? null : preferences.workspaceDir;

  /** Answers the fresh diagnostics; a failure is thrown to the caller. */
  const loadDiagnostics = useCallback(async (): Promise<RuntimeDiagnostics | undefined> => {
    const answer = await getRuntimeDiagnostics(workspace);
    log([diagnosticsLogEntry(answer)]);
    if (answer) setDiagnostics(answer);
    return answer;
  }, [log, workspace]);

  const refreshDiagnostics = useCallback(async () => {
    try {
      await loadDiagnostics();
    } catch (error) {
      log([
        createErrorLogEntry({
          error,
          category: 'app',
          scope: '运行环境',
          event: 'system.runtime_diagnostics_failed',
          message: '刷新运行环境诊断失败',
          source: DIAGNOSTICS_SOURCE,
        }),
      ]);
    }
  }, [loadDiagnostics, log]);

  // Entering the section, or a change of the workspace preference while in it, diagnoses again; an answer
  // arriving after the section closed or the workspace changed again is logged but not shown.
  useEffect(() => {
    let current = true;
    getRuntimeDiagnostics(workspace)
      .then((answer) => {
        log([diagnosticsLogEntry(answer)]);
        if (current && answer) setDiagnostics(answer);
      })
      .catch((error: unknown) =>
        log([
          createErrorLogEntry({
            error,
            category: 'app',
            scope: '运行环境',
            event: 'system.runtime_diagnostics_failed',
            message: '刷新运行环境诊断失败',
            source: DIAGNOSTICS_SOURCE,
          }),
        ]),
      );
    return () => {
      current = false;
    };
  }, [log, workspace]);

  const addAndAppend = (entry: LogEntry) => {
    log([entry]);
    void appendRuntimeLogs([entry]);
  };

  const rebuildIndex = async () => {
    setRebuilding(true);
    setRebuildText('正在重建日志全文索引，请稍候。');
    try {
      addAndAppend(storageEntry('info', 'logs.fts_rebuild_started', '开始重建日志全文索引'));
      const answer = await rebuildLogFts();
      if (!answer) throw new Error('桌面运行时没有返回日志全文索引重建结果');
      addAndAppend(
        answer.ready
          ? storageEntry('info', 'logs.fts_rebuilt', '日志全文索引已重建', { logFts: answer })
          : storageEntry('warning', 'logs.fts_rebuilt', '日志全文索引重建完成，但仍未完整', { logFts: answer }),
      );
      let state: LogFtsDiagnosticsInfo = answer;
      try {
        const refreshed = await loadDiagnostics();
        if (refreshed?.logFts) state = refreshed.logFts;
      } catch (error) {
        addAndAppend(
          createErrorLogEntry({
            error,
            category: 'storage',
            scope: '系统日志',
            event: 'logs.fts_rebuild_diagnostics_refresh_failed',
            message: '日志全文索引已重建，但刷新运行诊断失败',
            source: 'SettingsPage.rebuildLogFts',
          }),
        );
      }
      setRebuildText(rebuildNotice(state));
    } catch (error) {
      const message = error instanceof Error ? error.message : String(error);
      setRebuildText(`日志全文索引重建失败：${message}`);
      addAndAppend(
        createErrorLogEntry({
          error,
          category: 'storage',
          scope: '系统日志',
          event: 'logs.fts_rebuild_failed',
          message: '重建日志全文索引失败',
          source: 'SettingsPage.rebuildLogFts',
        }),
      );
    } finally {
      setRebuilding(false);
    }
  };

  const exportSupportPackage = async () => {
    const source = 'SettingsPage.exportSupportDiagnostics';
    setExporting(true);
    try {
      let current = diagnostics;
      try {
        current = (await loadDiagnostics()) ?? current;
      } catch (error) {
        log([
          createErrorLogEntry({
            error,
            category: 'app',
            scope: '运行环境',
            event: 'system.support_diagnostics_runtime_failed',
            message: '导出诊断包时刷新运行环境失败',
            source,
          }),
        ]);
      }
      let nativeToolWindows: ToolWindowEvent[] = [];
      try {
        nativeToolWindows = await listOpenToolWindows();
      } catch (error) {
        log([
          createErrorLogEntry({
            error,
            category: 'app',
            scope: '运行环境',
            event: 'system.support_diagnostics_windows_failed',
            message: '导出诊断包时读取工具窗口失败',
            source,
          }),
        ]);
      }
      const held = context.getHeldRecords();
      const document = buildSupportPackage({
        diagnostics: current,
        storageInfo: context.storageInfo,
        versionInfo,
        preferences,
        providers: context.providers,
        keyPresence: context.keyPresence,
        tasks: held.tasks,
        assets: held.assets,
        toolRuns: held.toolRuns,
        logs: held.logs,
        shellToolWindows: [],
        nativeToolWindows,
      });
      const path = await exportJsonWithDialog(document, {
        defaultFilename: `merx-support-diagnostics-${fileTimestamp()}.json`,
        description: 'MERX support diagnostics',
      });
      if (path) {
        log([
          normalizeLogEntry({
            level: 'info',
            category: 'app',
            event: 'system.support_diagnostics_exported',
            scope: '运行环境',
            message: '已导出支持诊断包',
            source,
            metadata: { filePath: shortenPath(path), logCount: Math.min(held.logs.length, 250) },
          }),
        ]);
      } else {
        log([
          normalizeLogEntry({
            level: 'warning',
            category: 'app',
            event: 'system.support_diagnostics_cancelled',
            scope: '运行环境',
            message: '已取消导出支持诊断包',
            source,
            recoverable: true,
          }),
        ]);
      }
    } catch (error) {
      log([
        createStorageErrorLogEntry({
          error,
          scope: '运行环境',
          event: 'system.support_diagnostics_export_failed',
          message: '导出支持诊断包失败',
          source,
        }),
      ]);
    } finally {
      setExporting(false);
    }
  };

  const kind = versionInfo ? updateKind(versionInfo) : null;
  const updateState = !versionInfo
    ? '等待版本检查'
    : kind === 'forced'
      ? '必须更新'
      : versionInfo.updateAvailable
        ? '可更新'
        : '已是最新';
  const fts = diagnostics?.logFts;
  const rebuildWarns = rebuildText.includes('失败') || rebuildText.includes('未完整');

  return (
    <section className="panel desktop-section" data-section="desktop">
      <div className="panel-header">
        <div>
          <h2>桌面端偏好</h2>
          <p>控制桌面应用的语言、主题和本地任务调度习惯。</p>
        </div>
      </div>

      <div className="storage-retention">
        <label>
          界面语言
          <select value={preferences.language} onChange={(event) => patchPreferences({ language: event.target.value })}>
            <option value="zh-CN">简体中文</option>
            <option value="en-US">English</option>
          </select>
        </label>
        <label>
          主题
          <select value={preferences.theme} onChange={(event) => patchPreferences({ theme: event.target.value })}>
            <option value="system">跟随系统</option>
            <option value="light">浅色</option>
            <option value="dark">深色</option>
          </select>
        </label>
        <label>
          本机队列运行数（稳定性）
          <input
            type="number"
            min={1}
            max={12}
            value={preferences.maxLocalConcurrency}
            onChange={(event) => patchPreferences({ maxLocalConcurrency: event.target.valueAsNumber })}
          />
        </label>
        <label className="desktop-checkbox">
          <input
            type="checkbox"
            checked={preferences.autoStartQueue}
            onChange={(event) => patchPreferences({ autoStartQueue: event.target.checked })}
          />
          任务加入队列后自动开始运行
        </label>
      </div>

      <div className="desktop-card" data-card="update">
        <span className="storage-eyebrow">APP UPDATE</span>
        <strong>版本更新</strong>
        <p>
          {versionInfo
            ? `当前 ${versionInfo.currentVersion || '未知'} · 最新 ${versionInfo.latestVersion} · 最低支持 ${versionInfo.minSupportedVersion}`
            : '启动后会请求服务器版本接口。离线或服务器不可用时不影响本地数据。'}
        </p>
        {versionInfo?.publishedAt && <p>发布时间：{localTime(versionInfo.publishedAt)}</p>}
        <span className="status-badge">{updateState}</span>
        <div className="toolbar">
          {versionInfo?.releaseNotesUrl && (
            <button type="button" onClick={() => context.openUpdateAddress('notes')}>
              发布说明
            </button>
          )}
          {versionInfo?.downloadUrl && (
            <button type="button" className="primary" onClick={() => context.openUpdateAddress('download')}>
              下载更新
            </button>
          )}
        </div>
      </div>

      <div className="desktop-card" data-card="diagnostics">
        <span className="storage-eyebrow">RUNTIME DIAGNOSTICS</span>
        <strong>运行环境诊断</strong>
        <p>用于定位 Windows 路径、权限、SQLite、系统凭据和工具窗口问题。</p>
        <div className="toolbar">
          <button type="button" data-action="refresh-diagnostics" onClick={() => void refreshDiagnostics()}>
            刷新诊断
          </button>
          <button
            type="button"
            disabled={rebuilding}
            data-action="rebuild-log-index"
            onClick={() => void rebuildIndex()}
          >
            {rebuilding ? '重建中' : '重建日志索引'}
          </button>
          <button
            type="button"
            disabled={exporting}
            data-action="export-support"
            onClick={() => void exportSupportPackage()}
          >
            导出诊断包
          </button>
        </div>
        <div className="storage-tiles" data-group="diagnostics">
          {diagnosticsTiles(diagnostics).map((tile) => (
            <div key={tile.key} className={`storage-tile${tile.flagged ? ' flagged' : ''}`} data-diagnostic={tile.key}>
              <span>{tile.label}</span>
              <strong>{tile.value}</strong>
            </div>
          ))}
        </div>
        {fts && (
          <p className="storage-note" data-field="log-fts">
            日志全文索引 · {fts.available ? '可用' : '不可用'} · {fts.ready ? '已就绪' : '未就绪'} · 索引{' '}
            {fts.indexedRows} / 日志 {fts.logRows} · 分词器 {fts.tokenizer || '未知'}
            {fts.fallbackReason ? ` · ${fts.fallbackReason}` : ''}
          </p>
        )}
        {rebuildText && (
          <p className={`storage-notice${rebuildWarns ? ' warning' : ''}`} role="status">
            {rebuildText}
          </p>
        )}
        {diagnostics && diagnostics.errors.length > 0 && (
          <ul className="storage-cleanup-list" data-field="diagnostics-errors">
            {diagnostics.errors.slice(0, 4).map((error) => (
              <li key={error}>{error}</li>
            ))}
          </ul>
        )}
      </div>
    </section>
  );
}
