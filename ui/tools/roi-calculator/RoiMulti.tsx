// The multi-SKU editor: one card per row, the result list and the summary strip.
import { memo, useCallback, useMemo, type ReactNode } from 'react';
import { firstIssueByField, markRoiEdit, NumberField } from './RoiFields';
import { money, percent, ratio } from './format';
import type { PlatformProfile, RoiField } from '../../core/platformProfiles';
import { skuDecision, type SkuResultRow, type SkuRow } from './skuRows';

export interface RowActions {
  setValue: (rowId: string, key: string, value: number) => void;
  setText: (rowId: string, key: 'sku' | 'title', value: string) => void;
  remove: (rowId: string) => void;
  applyToSingle: (rowId: string) => void;
}

interface RowCardProps {
  row: SkuRow;
  computed: SkuResultRow | undefined;
  position: number;
  fields: readonly RoiField[];
  canRemove: boolean;
  actions: RowActions;
}

const SkuRowCard = memo(function SkuRowCard({ row, computed, position, fields, canRemove, actions }: RowCardProps) {
  const byField = firstIssueByField(computed?.issues ?? []);
  const onChange = useCallback((key: string, value: number) => actions.setValue(row.id, key, value), [actions, row.id]);
  return (
    <article className="roi-sku-card" data-roi-sku-row={row.id}>
      <header>
        <strong>{`SKU ${position}`}</strong>
        <button type="button" className="ghost" disabled={!canRemove} onClick={() => actions.remove(row.id)}>
          删除
        </button>
      </header>
      <div className="roi-field-grid">
        <label className="roi-field">
          <span className="roi-field-label">SKU</span>
          <input
            type="text"
            value={row.sku}
            data-roi-sku-code=""
            onChange={(event) => {
              markRoiEdit();
              actions.setText(row.id, 'sku', event.target.value);
            }}
          />
        </label>
        <label className="roi-field">
          <span className="roi-field-label">SKU/规格名</span>
          <input
            type="text"
            value={row.title}
            data-roi-sku-title=""
            onChange={(event) => {
              markRoiEdit();
              actions.setText(row.id, 'title', event.target.value);
            }}
          />
        </label>
        {fields.map((field) => (
          <NumberField
            key={field.key}
            field={field}
            rowId={row.id}
            value={row.values[field.key] ?? 0}
            issue={byField.get(field.key)}
            onChange={onChange}
          />
        ))}
      </div>
    </article>
  );
});

const SkuResultItem = memo(function SkuResultItem({
  row,
  onApply,
}: {
  row: SkuResultRow;
  onApply: (rowId: string) => void;
}) {
  const decision = skuDecision(row);
  return (
    <li className="roi-sku-result" data-roi-sku-result={row.id}>
      <div className="roi-sku-result-head">
        <strong>{row.title}</strong>
        <span className="muted">{row.sku}</span>
        <span className={`roi-badge ${decision.tone}`} data-roi-sku-decision="">
          {decision.label}
        </span>
      </div>
      <dl>
        <div>
          <dt>收入</dt>
          <dd>{money(row.result.revenue)}</dd>
        </div>
        <div className={row.result.netProfit >= 0 ? 'good' : 'bad'}>
          <dt>净利</dt>
          <dd data-roi-sku-net="">{money(row.result.netProfit)}</dd>
        </div>
        <div>
          <dt>利润率</dt>
          <dd>{percent(row.result.profitMargin)}</dd>
        </div>
        <div>
          <dt>后台保本 ROI</dt>
          <dd>{ratio(row.result.breakEvenRoas, 2)}</dd>
        </div>
      </dl>
      <button type="button" className="ghost" onClick={() => onApply(row.id)}>
        应用到单 SKU
      </button>
    </li>
  );
});

interface MultiEditorProps {
  platform: PlatformProfile;
  rows: readonly SkuRow[];
  computed: readonly SkuResultRow[];
  actions: RowActions;
  onAdd: () => void;
  /** The sheet import and export controls, under the editor's head. */
  sheetBar?: ReactNode;
}

export function MultiEditor({ platform, rows, computed, actions, onAdd, sheetBar }: MultiEditorProps) {
  // One list per platform, so the memoised row cards are not re-rendered for a new but equal array.
  const fields = useMemo(
    () =>
      platform.multiSkuFieldKeys
        .map((key) => platform.roiFields.find((field) => field.key === key))
        .filter((field): field is RoiField => field !== undefined),
    [platform],
  );
  const byId = new Map(computed.map((row) => [row.id, row]));
  return (
    <div className="roi-multi-editor">
      <div className="roi-editor-head">
        <strong>SKU</strong>
        <span data-roi-sku-count="">{`${rows.length} 个 SKU 正在对比`}</span>
        <button type="button" onClick={onAdd} data-roi-action="add-sku">
          新增 SKU
        </button>
      </div>
      {sheetBar}
      {rows.map((row, index) => (
        <SkuRowCard
          key={row.id}
          row={row}
          computed={byId.get(row.id)}
          position={index + 1}
          fields={fields}
          canRemove={rows.length > 1}
          actions={actions}
        />
      ))}
    </div>
  );
}

export function MultiResults({
  computed,
  onApply,
}: {
  computed: readonly SkuResultRow[];
  onApply: (rowId: string) => void;
}) {
  return (
    <ul className="roi-sku-results">
      {computed.map((row) => (
        <SkuResultItem key={row.id} row={row} onApply={onApply} />
      ))}
    </ul>
  );
}

export function SummaryStrip({ computed }: { computed: readonly SkuResultRow[] }) {
  const profitable = computed.filter((row) => row.issues.length === 0 && row.result.netProfit >= 0).length;
  const averageMargin =
    computed.length === 0 ? 0 : computed.reduce((total, row) => total + row.result.profitMargin, 0) / computed.length;
  return (
    <dl className="roi-summary-strip">
      <div>
        <dt>SKU 数</dt>
        <dd data-roi-summary="skuCount">{computed.length}</dd>
      </div>
      <div>
        <dt>盈利 SKU</dt>
        <dd data-roi-summary="profitable">{profitable}</dd>
      </div>
      <div>
        <dt>平均利润率</dt>
        <dd data-roi-summary="averageMargin">{percent(averageMargin)}</dd>
      </div>
    </dl>
  );
}
