// The results of the image-set tool: one card per picture, grouped by kind, with its state, time, provider
// task and error, cancellable while at the provider and opening the preview when saved.
import type { AssetRecord } from '../../runtime/records';
import { OUTPUT_KINDS, OUTPUT_KIND_INFO } from '../shared/outputKinds';
import { RUNNING_STATUSES, elapsedText, kindStatusText, slotLabel, type GenerationSlot } from './mainImageModel';
import type { ConfigRow } from './planning';
import { SLOT_STATUS_LABELS } from './suiteRun';

export interface ResultsPanelProps {
  total: number;
  rows: readonly ConfigRow[];
  shownSlots: readonly GenerationSlot[];
  running: boolean;
  clock: number;
  clearResults: () => void;
  cancelSlot: (slotId: string) => void;
  openPreview: (asset: AssetRecord) => void;
}

export function ResultsPanel(props: ResultsPanelProps) {
  const { total, rows, shownSlots, running, clock, clearResults, cancelSlot, openPreview } = props;
  return (
    <section className="panel">
      <div className="panel-header">
        <h3>生成结果</h3>
        <span className="muted">共 {total} 张，占位框会绑定本地任务和 Provider task id。</span>
        <label className="muted">
          <input type="checkbox" checked readOnly /> 自动刷新
        </label>
        <button type="button" onClick={clearResults} disabled={running}>
          清空结果
        </button>
      </div>
      {OUTPUT_KINDS.filter((kind) => shownSlots.some((slot) => slot.outputType === kind)).map((kind) => {
        const kindSlots = shownSlots.filter((slot) => slot.outputType === kind);
        const count = rows.find((row) => row.outputType === kind)?.count ?? 0;
        return (
          <div key={kind} className="slot-group">
            <h4>
              {OUTPUT_KIND_INFO[kind].label} {kindSlots.filter((slot) => slot.status === 'succeeded').length}/{count} ·{' '}
              {kindStatusText(kindSlots, count)}
            </h4>
            <div className="slot-grid">
              {kindSlots.map((slot) => (
                <div
                  key={slot.id}
                  className={`slot-card status-${slot.status}`}
                  data-testid="slot-card"
                  data-status={slot.status}
                >
                  <strong>{slotLabel(slot)}</strong>
                  {slot.asset ? (
                    <img
                      src={slot.asset.uri}
                      alt={slot.asset.title}
                      onClick={() => openPreview(slot.asset as AssetRecord)}
                    />
                  ) : (
                    <div className="slot-placeholder">
                      <div className="progress-bar">
                        <span style={{ width: `${slot.progress}%` }} />
                      </div>
                    </div>
                  )}
                  <span>
                    {SLOT_STATUS_LABELS[slot.status]} · {slot.progress}%
                  </span>
                  <span className="muted">{slot.size}</span>
                  <span
                    className="muted"
                    title={slot.providerTaskId ? `Provider task id: ${slot.providerTaskId}` : undefined}
                  >
                    {slot.providerTaskId ? `task ${slot.providerTaskId}` : slotLabel(slot)}
                  </span>
                  {RUNNING_STATUSES.has(slot.status) && (
                    <span className="muted">{elapsedText(slot.startedAt, clock)}</span>
                  )}
                  {(slot.status === 'submitted' || slot.status === 'polling') && (
                    <button type="button" onClick={() => cancelSlot(slot.id)}>
                      取消
                    </button>
                  )}
                  {slot.errorSummary && <span className="task-failure">{slot.errorSummary}</span>}
                </div>
              ))}
            </div>
          </div>
        );
      })}
    </section>
  );
}
