// The logs page's actions: a test error, the two exports, hiding the loaded logs, and pruning or clearing.
import type { LogsActions } from './useLogsActions';

interface LogsActionBarProps {
  actions: LogsActions;
  /** Whether the current view shows no rows. */
  viewEmpty: boolean;
  onHideLoaded: () => void;
}

export function LogsActionBar({ actions, viewEmpty, onHideLoaded }: LogsActionBarProps) {
  const { exporting, pruning, clearing } = actions;
  return (
    <section className="toolbar logs-actions">
      <button type="button" onClick={actions.addTestError}>
        测试错误
      </button>
      <button type="button" disabled={exporting !== null || viewEmpty} onClick={() => void actions.exportLogs('view')}>
        {exporting === 'view' ? '导出中' : '导出当前视图'}
      </button>
      <button type="button" disabled={actions.exportAllDisabled} onClick={() => void actions.exportLogs('all')}>
        {exporting === 'all' ? '导出中' : '导出全部匹配'}
      </button>
      <button type="button" onClick={onHideLoaded}>
        隐藏当前加载
      </button>
      <button type="button" disabled={pruning || clearing} onClick={actions.askPrune}>
        {pruning ? '清理中' : '清理旧日志'}
      </button>
      <button type="button" className="danger" disabled={pruning || clearing} onClick={actions.askClear}>
        {clearing ? '清空中' : '清空本地日志'}
      </button>
    </section>
  );
}
