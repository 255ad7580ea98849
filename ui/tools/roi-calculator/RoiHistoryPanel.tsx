// The ROI history list with its filters, and the detail, reader and confirmation dialogs.
import { memo, useState, type ReactNode } from 'react';
import { money, percent, ratio } from './format';
import type { RoiDiagnosis } from './roi';
import {
  filterRoiHistory,
  historyFilterOptions,
  type HistoryFilters,
  type RoiHistoryView,
  UNRECORDED_MODEL,
} from './roiHistory';
import { analysisPreview } from './roiTexts';
import { HistoryCompareTable } from './RoiHistoryCompare';
import { localTime } from '../../core/localTime';

export const localDateTime = (iso: string | undefined): string => {
  const time = iso ? Date.parse(iso) : NaN;
  return Number.isFinite(time) ? localTime(time) : '';
};

export function Dialog({
  eyebrow,
  title,
  closeLabel,
  onClose,
  children,
  footer,
  name,
}: {
  eyebrow: string;
  title: string;
  closeLabel: string;
  onClose: () => void;
  children: ReactNode;
  footer?: ReactNode;
  name: string;
}) {
  return (
    <div className="roi-dialog-backdrop" onClick={onClose}>
      <div
        className="roi-dialog"
        role="dialog"
        aria-modal="true"
        aria-label={title}
        data-roi-dialog={name}
        onClick={(event) => event.stopPropagation()}
        onKeyDown={(event) => {
          if (event.key === 'Escape') onClose();
        }}
      >
        <header>
          <div>
            <span className="roi-eyebrow">{eyebrow}</span>
            <h3>{title}</h3>
          </div>
          <button type="button" className="ghost" aria-label={closeLabel} title={closeLabel} onClick={onClose}>
            ×
          </button>
        </header>
        <div className="roi-dialog-body">{children}</div>
        {footer ? <footer>{footer}</footer> : null}
      </div>
    </div>
  );
}

export interface HistoryActions {
  view: (id: string) => void;
  apply: (id: string) => void;
  exportCard: (id: string) => void;
  exportReport: (id: string) => void;
  remove: (id: string) => void;
  bulkRemove: (ids: string[]) => void;
}

interface HistoryPanelProps {
  views: readonly RoiHistoryView[];
  filters: HistoryFilters;
  onFilters: (next: HistoryFilters) => void;
  highlightedId?: string;
  actions: HistoryActions;
}

function Metrics({ view }: { view: RoiHistoryView }) {
  return (
    <dl className="roi-history-metrics">
      <div className={view.result.netProfit >= 0 ? 'good' : 'bad'}>
        <dt>净利</dt>
        <dd>{money(view.result.netProfit)}</dd>
      </div>
      <div>
        <dt>利润率</dt>
        <dd>{percent(view.result.profitMargin)}</dd>
      </div>
      <div>
        <dt>后台保本 ROI</dt>
        <dd data-roi-history-break-even="">{ratio(view.result.breakEvenRoas, 2)}</dd>
      </div>
    </dl>
  );
}

export const HistoryPanel = memo(function HistoryPanel({
  views,
  filters,
  onFilters,
  highlightedId,
  actions,
}: HistoryPanelProps) {
  const [armedId, setArmedId] = useState<string | null>(null);
  const [picked, setPicked] = useState<string[]>([]);
  const [comparing, setComparing] = useState(false);
  const listed = filterRoiHistory(views, filters);
  // Picks of records since deleted fall away; the two newest picks are compared.
  const pickedViews = picked
    .map((id) => views.find((view) => view.id === id))
    .filter((view): view is RoiHistoryView => view !== undefined);
  const togglePick = (id: string) =>
    setPicked((previous) =>
      previous.includes(id) ? previous.filter((item) => item !== id) : [...previous, id].slice(-2),
    );
  const options = historyFilterOptions(views);
  // The armed delete is dropped once its record is no longer listed.
  const armed = armedId !== null && listed.some((view) => view.id === armedId) ? armedId : null;
  const set = (patch: Partial<HistoryFilters>) => onFilters({ ...filters, ...patch });
  return (
    <section className="roi-panel roi-history" data-roi-history="">
      <header className="roi-panel-head">
        <div>
          <span className="roi-eyebrow">ROI HISTORY</span>
          <h3>ROI 历史记录</h3>
          <p className="roi-hint">
            停止编辑 2 秒后自动保存测算（同一产品在本次打开期间更新同一条），AI 分析成功后另存一条；导出卡片/PDF
            后会记录文件名。勾选两条记录可对比。
          </p>
        </div>
      </header>
      <div className="roi-history-filters">
        <input
          type="search"
          placeholder="搜索商品、SKU、平台、Provider、分析内容"
          value={filters.search}
          data-roi-history-search=""
          onChange={(event) => set({ search: event.target.value })}
        />
        <select
          value={filters.type}
          data-roi-history-filter="type"
          onChange={(event) => set({ type: event.target.value as HistoryFilters['type'] })}
        >
          <option value="all">全部类型</option>
          <option value="single">单 SKU</option>
          <option value="multi">多 SKU</option>
        </select>
        <select
          value={filters.exported}
          data-roi-history-filter="exported"
          onChange={(event) => set({ exported: event.target.value as HistoryFilters['exported'] })}
        >
          <option value="all">全部导出状态</option>
          <option value="exported">已导出</option>
          <option value="not-exported">未导出</option>
        </select>
        <select
          value={filters.time}
          data-roi-history-filter="time"
          onChange={(event) => set({ time: event.target.value as HistoryFilters['time'] })}
        >
          <option value="all">全部时间</option>
          <option value="7d">近 7 天</option>
          <option value="30d">近 30 天</option>
        </select>
        <select
          value={filters.platformId}
          data-roi-history-filter="platform"
          onChange={(event) => set({ platformId: event.target.value })}
        >
          <option value="all">全部平台</option>
          {options.platforms.map((option) => (
            <option key={option.id} value={option.id}>
              {option.name}
            </option>
          ))}
        </select>
        <select
          value={filters.providerId}
          data-roi-history-filter="provider"
          onChange={(event) => set({ providerId: event.target.value })}
        >
          <option value="all">全部 Provider</option>
          {options.providers.map((option) => (
            <option key={option.id} value={option.id}>
              {option.name}
            </option>
          ))}
        </select>
        <button
          type="button"
          disabled={pickedViews.length !== 2}
          title={pickedViews.length === 2 ? '对比两条已勾选的记录' : '先勾选两条历史记录'}
          data-roi-action="compare"
          onClick={() => setComparing(true)}
        >
          {`对比${pickedViews.length > 0 ? ` (${pickedViews.length}/2)` : ''}`}
        </button>
        <button
          type="button"
          className="ghost danger"
          disabled={listed.length === 0}
          title={listed.length === 0 ? '当前没有可清理的历史记录' : '批量删除当前筛选结果'}
          onClick={() => actions.bulkRemove(listed.map((view) => view.id))}
        >
          批量清理
        </button>
      </div>
      {views.length === 0 ? (
        <p className="roi-empty">还没有 ROI 历史。填好参数停止编辑 2 秒后会自动保存，AI 分析结果也会保存。</p>
      ) : listed.length === 0 ? (
        <p className="roi-empty">没有匹配当前筛选条件的 ROI 历史。</p>
      ) : (
        <ul className="roi-history-list">
          {listed.map((view) => (
            <li
              key={view.id}
              className={view.id === highlightedId ? 'roi-history-item new' : 'roi-history-item'}
              data-roi-history-item={view.id}
            >
              <div className="roi-history-head">
                <label className="roi-history-pick" title="勾选两条记录后点击“对比”">
                  <input
                    type="checkbox"
                    checked={picked.includes(view.id)}
                    data-roi-history-pick={view.id}
                    onChange={() => togglePick(view.id)}
                  />
                </label>
                <strong>{view.productName}</strong>
                <span className="roi-tag">{view.mode === 'multi' ? '多 SKU' : '单 SKU'}</span>
                {view.autoSaved ? <span className="roi-tag">自动保存</span> : null}
                {view.id === highlightedId ? <span className="roi-tag good">新</span> : null}
              </div>
              <p className="muted roi-muted">{`${view.platformName} · ${view.providerName} · ${localDateTime(view.createdAt)}`}</p>
              <Metrics view={view} />
              <div className="roi-tags">
                {view.templateName ? <span className="roi-tag">{view.templateName}</span> : null}
                {view.cardExportName ? <span className="roi-tag good">已导图</span> : null}
                {view.pdfExportName ? <span className="roi-tag good">已导报告</span> : null}
              </div>
              {view.aiAnalysis ? <p className="roi-preview">{analysisPreview(view.aiAnalysis)}</p> : null}
              <div className="roi-actions">
                <button type="button" className="ghost" onClick={() => actions.view(view.id)}>
                  查看详情
                </button>
                <button type="button" className="ghost" onClick={() => actions.apply(view.id)}>
                  应用参数
                </button>
                <button type="button" className="ghost" onClick={() => actions.exportCard(view.id)}>
                  重新导图
                </button>
                <button type="button" className="ghost" onClick={() => actions.exportReport(view.id)}>
                  重新导报告
                </button>
                <button
                  type="button"
                  className="ghost danger"
                  title={armed === view.id ? '再次点击确认删除这条历史记录' : '删除这条历史记录'}
                  onClick={() => {
                    if (armed === view.id) {
                      setArmedId(null);
                      actions.remove(view.id);
                    } else {
                      setArmedId(view.id);
                    }
                  }}
                >
                  {armed === view.id ? '确认删除' : '删除'}
                </button>
              </div>
            </li>
          ))}
        </ul>
      )}
      {comparing && pickedViews.length === 2 ? (
        <Dialog
          name="history-compare"
          eyebrow="ROI HISTORY"
          title="对比两条 ROI 记录"
          closeLabel="关闭对比"
          onClose={() => setComparing(false)}
        >
          <HistoryCompareTable a={pickedViews[0]} b={pickedViews[1]} />
        </Dialog>
      ) : null}
    </section>
  );
});

export function HistoryDetailDialog({
  view,
  onClose,
  actions,
  onReveal,
}: {
  view: RoiHistoryView;
  onClose: () => void;
  actions: HistoryActions;
  onReveal: (path: string) => void;
}) {
  const inputs = Object.entries(view.inputValues).slice(0, 12);
  const rows = view.skuRows.length > 0 ? view.skuRows : view.batchRows;
  return (
    <Dialog
      name="history-detail"
      eyebrow="ROI HISTORY"
      title={view.productName}
      closeLabel="关闭历史详情"
      onClose={onClose}
      footer={
        <>
          <button type="button" onClick={() => actions.apply(view.id)}>
            应用参数
          </button>
          <button type="button" className="ghost" onClick={() => actions.exportCard(view.id)}>
            重新导图
          </button>
          <button type="button" className="ghost" onClick={() => actions.exportReport(view.id)}>
            重新导报告
          </button>
          <button type="button" className="ghost danger" onClick={() => actions.remove(view.id)}>
            删除记录
          </button>
        </>
      }
    >
      <p className="muted roi-muted">
        {[
          view.mode === 'multi' ? '多 SKU' : '单 SKU',
          view.platformName,
          view.providerName,
          view.modelName || UNRECORDED_MODEL,
          localDateTime(view.createdAt),
        ].join(' · ')}
      </p>
      <Metrics view={view} />
      <dl className="roi-detail-inputs">
        {inputs.map(([key, value]) => (
          <div key={key}>
            <dt>{key}</dt>
            <dd>{value}</dd>
          </div>
        ))}
      </dl>
      {view.mode === 'multi' ? (
        <>
          <h4>多 SKU 原始参数</h4>
          <ul className="roi-detail-rows">
            {rows.map((entry: unknown, index) => {
              const row = (typeof entry === 'object' && entry !== null ? entry : {}) as {
                sku?: unknown;
                title?: unknown;
                values?: Record<string, unknown>;
              };
              const price = typeof row.values?.price === 'number' ? row.values.price : 0;
              const cost = typeof row.values?.cost === 'number' ? row.values.cost : 0;
              return (
                <li key={index}>
                  <strong>{typeof row.sku === 'string' ? row.sku : ''}</strong>{' '}
                  {typeof row.title === 'string' ? row.title : ''}{' '}
                  <span className="muted roi-muted">{`${money(price)} / 成本 ${money(cost)}`}</span>
                </li>
              );
            })}
          </ul>
        </>
      ) : null}
      <h4>AI 分析全文</h4>
      <div className="roi-analysis-text">{view.aiAnalysis}</div>
      <div className="roi-tags">
        {view.templateName ? <span className="roi-tag">{view.templateName}</span> : null}
        {[view.cardExportName, view.pdfExportName]
          .filter((name) => name !== '')
          .map((name) => (
            <button
              key={name}
              type="button"
              className="ghost roi-file"
              onClick={() => onReveal(name)}
              data-roi-reveal={name}
            >
              {name}
            </button>
          ))}
      </div>
    </Dialog>
  );
}

export function ReaderDialog({
  mode,
  productName,
  platformName,
  providerName,
  requestedAt,
  diagnosis,
  analysis,
  onClose,
}: {
  mode: 'single' | 'multi';
  productName: string;
  platformName: string;
  providerName: string;
  requestedAt?: string;
  diagnosis: RoiDiagnosis;
  analysis: string;
  onClose: () => void;
}) {
  const parts = [productName || '未命名产品', platformName, providerName];
  if (requestedAt) parts.push(localDateTime(requestedAt));
  return (
    <Dialog
      name="reader"
      eyebrow="ROI AI REPORT"
      title={mode === 'multi' ? 'AI 多 SKU 深度对比报告' : 'AI 深度经营诊断报告'}
      closeLabel="关闭 AI 阅读窗口"
      onClose={onClose}
      footer={<p className="muted roi-muted">复制和导出统一使用顶部工具栏的排版与格式设置。</p>}
    >
      <p className="muted roi-muted">{parts.join(' · ')}</p>
      <div className={`roi-diagnosis ${diagnosis.tone}`}>
        <strong>{diagnosis.verdict}</strong>
        <p>{diagnosis.summary}</p>
      </div>
      <h4>完整具体分析报告</h4>
      <div className="roi-analysis-text">{analysis}</div>
    </Dialog>
  );
}

export function ConfirmDialog({
  message,
  onConfirm,
  onCancel,
}: {
  message: string;
  onConfirm: () => void;
  onCancel: () => void;
}) {
  return (
    <Dialog
      name="confirm"
      eyebrow="ROI HISTORY"
      title="确认删除"
      closeLabel="取消"
      onClose={onCancel}
      footer={
        <>
          <button type="button" className="ghost" onClick={onCancel}>
            取消
          </button>
          <button type="button" className="danger" onClick={onConfirm} data-roi-confirm="">
            确认删除
          </button>
        </>
      }
    >
      <p>{message}</p>
    </Dialog>
  );
}
