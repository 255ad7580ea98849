// What the logs page does besides showing logs: the retention field, a test error, copying an entry, exporting the
// view or every match, and pruning or clearing the local records after a confirmation.
import { useState } from 'react';
import {
  clearRuntimeRecords,
  countRuntimeRecords,
  createId,
  pruneRuntimeLogs,
  queryRuntimeRecords,
} from '../../core/bridge';
import {
  createErrorLogEntry,
  normalizeLogEntry,
  normalizeStoredLogEntry,
  shortenPath,
  type LogEntry,
} from '../../core/logEntries';
import { normalizeLogRetentionDays } from '../../runtime/preferences';
import { exportJsonWithDialog, fileTimestamp } from '../jsonExport';
import { sanitizeLogEntryForExport } from './exportSanitizer';
import { LOGS_SCOPE as SCOPE, pruneOptions, safeJson } from './logsModel';
import type { LogsView } from './useLogsView';

const EXPORT_PAGE = 500;
const RELOAD_LIMIT = 250;

export type Confirmation = { kind: 'prune' | 'clear'; text: string };
export type ExportScope = 'view' | 'all';

export interface LogsActionsInput {
  view: LogsView;
  retentionDays: number;
  patchPreferences: (patch: { logRetentionDays?: number; enableDebugLogs?: boolean }) => void;
  /** Replaces the held list after a prune or clear. */
  onReplaceLogs: (logs: LogEntry[], hasMore: boolean) => void;
  log: (entries: LogEntry[]) => void;
}

export interface LogsActions {
  retentionField: string;
  changeRetention: (text: string) => void;
  /** Shows the stored retention again, e.g. when the field loses focus while blank. */
  resetRetentionField: () => void;
  addTestError: () => void;
  copyDetail: (entry: LogEntry) => Promise<void>;
  exporting: ExportScope | null;
  exportLogs: (scope: ExportScope) => Promise<void>;
  exportAllDisabled: boolean;
  pruning: boolean;
  clearing: boolean;
  confirmation: Confirmation | null;
  askPrune: () => void;
  askClear: () => void;
  confirmAction: () => void;
  cancelConfirmation: () => void;
}

function pageEntry(level: LogEntry['level'], event: string, message: string, extra: Partial<LogEntry> = {}): LogEntry {
  return normalizeLogEntry({ level, category: 'storage', event, scope: SCOPE, message, ...extra });
}

export function useLogsActions(input: LogsActionsInput): LogsActions {
  const { view, retentionDays, patchPreferences, onReplaceLogs, log } = input;
  const { searchInput, level, category, held, filtered, shown, matchCount, resetView } = view;
  const [exporting, setExporting] = useState<ExportScope | null>(null);
  const [pruning, setPruning] = useState(false);
  const [clearing, setClearing] = useState(false);
  const [confirmation, setConfirmation] = useState<Confirmation | null>(null);
  const [retentionField, setRetentionField] = useState(String(retentionDays));

  // A retention changed elsewhere shows in the field.
  const [fieldRetention, setFieldRetention] = useState(retentionDays);
  if (fieldRetention !== retentionDays) {
    setFieldRetention(retentionDays);
    setRetentionField(String(retentionDays));
  }

  const changeRetention = (text: string) => {
    setRetentionField(text);
    if (text.trim() === '') return;
    const next = normalizeLogRetentionDays(text);
    patchPreferences({ logRetentionDays: next });
    setRetentionField(String(next));
  };

  const addTestError = () => {
    log([
      normalizeLogEntry({
        level: 'error',
        category: 'provider',
        scope: '诊断测试',
        event: 'diagnostics.test_error',
        message: '这是一条用于验证日志筛选、详情和导出的测试错误',
        detail: 'Provider 返回 401 Unauthorized；请检查 API Key、Base URL、模型名称和账户余额。',
        statusCode: 401,
        providerId: 'apimart',
        platformId: 'amazon',
        requestId: createId('req'),
        source: 'LogsPage.addTestError',
        recoverable: true,
        metadata: { endpoint: '/v1/images/generations', model: 'gpt-image-1', hint: '测试日志，不是真实 API 报错' },
      }),
    ]);
  };

  const copyDetail = async (entry: LogEntry) => {
    try {
      if (
        typeof navigator === 'undefined' ||
        !navigator.clipboard ||
        typeof navigator.clipboard.writeText !== 'function'
      ) {
        throw new Error('当前环境不支持剪贴板写入。');
      }
      await navigator.clipboard.writeText(safeJson(entry, 2));
      log([
        normalizeLogEntry({
          level: 'info',
          category: 'app',
          scope: SCOPE,
          event: 'logs.copy_selected',
          message: '已复制选中的系统日志详情',
          source: 'LogsPage.copySelectedLog',
          metadata: { copiedId: entry.id, copiedEvent: entry.event, copiedLevel: entry.level },
        }),
      ]);
    } catch (error) {
      log([
        createErrorLogEntry({
          error,
          category: 'app',
          scope: SCOPE,
          event: 'logs.copy_selected_failed',
          message: '复制系统日志详情失败',
          source: 'LogsPage.copySelectedLog',
        }),
      ]);
    }
  };

  const exportLogs = async (scope: 'view' | 'all') => {
    setExporting(scope);
    const query = searchInput.trim();
    try {
      let exported: LogEntry[];
      if (scope === 'view') {
        exported = shown;
      } else {
        exported = [];
        for (;;) {
          const batch = await queryRuntimeRecords('log', {
            offset: exported.length,
            limit: EXPORT_PAGE,
            query,
            level,
            category,
            sort: 'newest',
          });
          exported.push(...batch.map(normalizeStoredLogEntry));
          if (batch.length < EXPORT_PAGE || (matchCount !== null && exported.length >= matchCount)) break;
        }
      }
      const counts = {
        totalLogCount: held.length,
        filteredLogCount: shown.length,
        databaseMatchCount: matchCount,
        exportedLogCount: exported.length,
      };
      const path = await exportJsonWithDialog(
        {
          exportedAt: new Date().toISOString(),
          exportScope: scope === 'all' ? 'all_matching' : 'loaded_view',
          filters: { query, level, category },
          ...counts,
          logs: exported.map(sanitizeLogEntryForExport),
        },
        { defaultFilename: `merx-logs-${scope}-${fileTimestamp()}.json`, description: 'MERX logs' },
      );
      if (path) {
        log([
          normalizeLogEntry({
            level: 'info',
            category: 'app',
            scope: SCOPE,
            event: 'logs.exported',
            message: scope === 'all' ? '已导出全部匹配系统日志' : '已导出当前视图系统日志',
            source: 'LogsPage.exportLogs',
            metadata: { filePath: shortenPath(path), scope, ...counts },
          }),
        ]);
      } else {
        log([
          normalizeLogEntry({
            level: 'warning',
            category: 'app',
            scope: SCOPE,
            event: 'logs.export_cancelled',
            message: '已取消导出系统日志',
            source: 'LogsPage.exportLogs',
            recoverable: true,
            metadata: { scope },
          }),
        ]);
      }
    } catch (error) {
      log([
        createErrorLogEntry({
          error,
          category: 'app',
          scope: SCOPE,
          event: 'logs.export_failed',
          message: '导出系统日志失败',
          source: 'LogsPage.exportLogs',
          metadata: { scope },
        }),
      ]);
    } finally {
      setExporting(null);
    }
  };

  const reloadNewest = async (): Promise<{ logs: LogEntry[]; total: number }> => {
    const [records, count] = await Promise.all([
      queryRuntimeRecords('log', { offset: 0, limit: RELOAD_LIMIT, sort: 'newest' }),
      countRuntimeRecords('log', {}),
    ]);
    return { logs: records.map(normalizeStoredLogEntry), total: Number.isFinite(count) ? count : records.length };
  };

  const prune = async () => {
    setPruning(true);
    const options = pruneOptions(retentionDays);
    try {
      const result = await pruneRuntimeLogs(options);
      if (!result) throw new Error('当前运行环境未返回日志清理结果。');
      const reloaded = await reloadNewest();
      onReplaceLogs(reloaded.logs, reloaded.total > reloaded.logs.length);
      log([
        pageEntry(
          'warning',
          'logs.local_records_pruned',
          `已清理 ${result.deletedLogs} 条旧日志，当前剩余 ${result.remainingLogs} 条`,
          {
            source: 'LogsPage.pruneLogs',
            recoverable: true,
            metadata: { deletedLogs: result.deletedLogs, remainingLogs: result.remainingLogs, ...options },
          },
        ),
      ]);
    } catch (error) {
      log([
        createErrorLogEntry({
          error,
          category: 'storage',
          scope: SCOPE,
          event: 'logs.local_records_prune_failed',
          message: '清理旧日志失败',
          source: 'LogsPage.pruneLogs',
        }),
      ]);
    } finally {
      setPruning(false);
      resetView();
    }
  };

  const clearAll = async () => {
    setClearing(true);
    try {
      if ((await clearRuntimeRecords('log')) !== true) throw new Error('当前运行环境没有确认本地系统日志已清空。');
      const reloaded = await reloadNewest();
      onReplaceLogs(reloaded.logs, false);
      log([
        pageEntry('warning', 'logs.local_records_cleared', '已清空本地系统日志记录', {
          source: 'LogsPage.clearLogs',
          recoverable: true,
          metadata: { clearedAt: new Date().toISOString() },
        }),
      ]);
    } catch (error) {
      log([
        createErrorLogEntry({
          error,
          category: 'storage',
          scope: SCOPE,
          event: 'logs.local_records_clear_failed',
          message: '清空本地系统日志记录失败',
          source: 'LogsPage.clearLogs',
        }),
      ]);
    } finally {
      setClearing(false);
      resetView();
    }
  };

  const confirmAction = () => {
    const current = confirmation;
    setConfirmation(null);
    if (current?.kind === 'prune') void prune();
    if (current?.kind === 'clear') void clearAll();
  };

  return {
    retentionField,
    changeRetention,
    resetRetentionField: () => setRetentionField(String(retentionDays)),
    addTestError,
    copyDetail,
    exporting,
    exportLogs,
    exportAllDisabled: exporting !== null || (matchCount !== null ? matchCount === 0 : filtered.length === 0),
    pruning,
    clearing,
    confirmation,
    askPrune: () =>
      setConfirmation({
        kind: 'prune',
        text: `将按规则清理旧日志和高频普通日志：系统日志保留 ${retentionDays} 天，调试和高频成功日志最多保留 3 天。是否继续？`,
      }),
    askClear: () =>
      setConfirmation({
        kind: 'clear',
        text: '这会清空本机 SQLite 中的系统日志记录，仅保留清空后的审计日志。是否继续？',
      }),
    confirmAction,
    cancelConfirmation: () => setConfirmation(null),
  };
}
