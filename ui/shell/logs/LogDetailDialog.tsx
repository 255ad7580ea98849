// The detail dialog of one log entry: its message, the fields that locate it, and the metadata and stack on request.
import { useState } from 'react';
import type { LogEntry } from '../../core/logEntries';
import { detailBlock, detailItems } from './logsModel';
import { useEscape } from './useEscape';

interface LogDetailDialogProps {
  entry: LogEntry;
  onCopy: () => void;
  onClose: () => void;
}

export function LogDetailDialog({ entry, onCopy, onClose }: LogDetailDialogProps) {
  const [expanded, setExpanded] = useState(false);
  useEscape(onClose);
  const hasDebug = entry.metadata !== undefined || (typeof entry.stack === 'string' && entry.stack !== '');
  // Rendered only when expanded: a long context costs nothing until asked for.
  const blocks = expanded
    ? (
        [
          ['元数据', entry.metadata],
          ['错误堆栈', entry.stack],
        ] as Array<[string, unknown]>
      ).filter(([, value]) => value !== undefined && value !== '')
    : [];
  return (
    <div className="modal-backdrop" role="presentation">
      <div className="modal logs-detail" role="dialog" aria-modal="true" aria-label="定位详情">
        <header className="modal-header">
          <div>
            <h2>定位详情</h2>
            <p>用于复现问题、查请求、查任务和给开发排错。</p>
          </div>
        </header>
        <div className={`logs-detail-banner level-${entry.level}`}>
          <strong>{entry.message}</strong>
          {entry.detail && <p>{entry.detail}</p>}
        </div>
        <dl className="logs-detail-grid">
          {detailItems(entry).map(([label, value]) => (
            <div key={label}>
              <dt>{label}</dt>
              <dd>{value}</dd>
            </div>
          ))}
        </dl>
        {hasDebug && (
          <section className="logs-debug">
            <button type="button" aria-expanded={expanded} onClick={() => setExpanded((value) => !value)}>
              {expanded ? '收起调试详情' : '展开调试详情'}
            </button>
            <p className="logs-debug-note">调试详情可能包含较长的请求上下文，默认折叠以保证弹窗打开速度。</p>
            {blocks.map(([label, value]) => (
              <div key={label} className="logs-debug-block">
                <h3>{label}</h3>
                <pre data-block={label}>{detailBlock(value).text}</pre>
              </div>
            ))}
          </section>
        )}
        <footer className="modal-actions">
          <button type="button" onClick={onCopy}>
            复制详情
          </button>
          <button type="button" className="primary" autoFocus onClick={onClose}>
            关闭
          </button>
        </footer>
      </div>
    </div>
  );
}
