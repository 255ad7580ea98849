// The system logs page: counts by level, the filters and actions, the event stream with its pages, and the
// detail and confirmation dialogs. The view state and the actions live in their own hooks.
import type { RuntimeRecordFilters } from '../../core/bridge';
import type { LogEntry } from '../../core/logEntries';
import { ConfirmDialog } from './ConfirmDialog';
import { LogDetailDialog } from './LogDetailDialog';
import { LogsActionBar } from './LogsActionBar';
import { LogsFilterBar } from './LogsFilterBar';
import { LogsList } from './LogsList';
import { LOG_LEVELS, levelLabel } from './logsModel';
import { useLogsActions } from './useLogsActions';
import { useLogsView } from './useLogsView';
import './logs.css';

export interface LogsPageProps {
  /** The logs the main window holds. */
  logs: LogEntry[];
  retentionDays: number;
  enableDebugLogs: boolean;
  patchPreferences: (patch: { logRetentionDays?: number; enableDebugLogs?: boolean }) => void;
  hasMore: boolean;
  loadingMore: boolean;
  onLoadMore: (filters: RuntimeRecordFilters) => Promise<void>;
  /** Empties the held list (nothing is deleted). */
  onHideLoaded: () => void;
  /** Replaces the held list after a prune or clear. */
  onReplaceLogs: (logs: LogEntry[], hasMore: boolean) => void;
  log: (entries: LogEntry[]) => void;
}

export function LogsPage(props: LogsPageProps) {
  const { retentionDays, enableDebugLogs, patchPreferences, loadingMore, onHideLoaded, onReplaceLogs, log } = props;
  const view = useLogsView({
    logs: props.logs,
    hasMore: props.hasMore,
    onLoadMore: props.onLoadMore,
    log,
    showDebug: enableDebugLogs,
  });
  const actions = useLogsActions({ view, retentionDays, patchPreferences, onReplaceLogs, log });
  const { detail, levelCounts } = view;
  const { confirmation } = actions;

  return (
    <div className="logs-page">
      <section className="summary-grid">
        {LOG_LEVELS.map((value) => (
          <div key={value} className={`summary-card logs-level-${value}`} data-level={value}>
            <span className="summary-label">{levelLabel(value)}</span>
            <strong className="summary-value">{levelCounts[value] ?? 0}</strong>
          </div>
        ))}
      </section>

      <LogsFilterBar
        view={view}
        actions={actions}
        enableDebugLogs={enableDebugLogs}
        onDebugLogsChange={(enabled) => patchPreferences({ enableDebugLogs: enabled })}
      />
      <LogsActionBar actions={actions} viewEmpty={view.shown.length === 0} onHideLoaded={onHideLoaded} />
      <LogsList view={view} loadingMore={loadingMore} />

      {detail && (
        <LogDetailDialog entry={detail} onCopy={() => void actions.copyDetail(detail)} onClose={view.closeDetail} />
      )}
      {confirmation && (
        <ConfirmDialog
          text={confirmation.text}
          onConfirm={actions.confirmAction}
          onCancel={actions.cancelConfirmation}
        />
      )}
    </div>
  );
}
