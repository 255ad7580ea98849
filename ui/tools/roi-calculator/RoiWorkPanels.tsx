// The single SKU and multi SKU panels of the workbench, with the mode switch and the fee template notice.
import type { ReactNode } from 'react';
import type { PlatformProfile } from '../../core/platformProfiles';
import type { RoiFeeTemplate } from './feeTemplates';
import { ResultPanel, SingleForm } from './RoiFields';
import { MultiEditor, MultiResults, SummaryStrip, type RowActions } from './RoiMulti';
import { FeeFreshnessNote, useToday } from './RoiSolvePanel';
import type { RoiMode } from './roiHistory';
import { RoiWhatIf } from './RoiSensitivity';
import type { Work } from './roiSession';
import type { RoiCalculation } from './useRoiCalculation';

const CALCULATION_LINES = [
  '收入 = 商品最终售价',
  '投前毛利 = 收入 - 成本 - 履约 - 平台费 - 退款预留 - 其他费用',
  '实际广告成本 = 广告花费 × (1 - 充值返点率)',
  '净利润 = 投前毛利 - 实际广告成本',
  'ROI = 净利润 / 实际广告成本',
  '可承受后台广告消耗 = 保本广告费 / (1 - 充值返点率)',
  '后台保本 ROI = 售价 / 可承受后台广告消耗',
  '预估最高 CPC = 保本广告费 × 假设转化率',
];
const PRODUCT_PLACEHOLDER = '例如：夏季防晒衣 / Insulated bottle';

interface PanelProps {
  platform: PlatformProfile;
  work: Work;
  figures: RoiCalculation;
  /** The AI analysis card of the panel's mode. */
  analysis: ReactNode;
  onProductName: (name: string) => void;
  onSwitch: (mode: RoiMode) => void;
  /** Opens the comparison of all marketplaces. */
  onCompare?: () => void;
}

export function SinglePanel({
  platform,
  work,
  figures,
  analysis,
  onProductName,
  onSwitch,
  onCompare,
  onValue,
  solve,
}: PanelProps & { onValue: (key: string, value: number) => void; solve?: ReactNode }) {
  const { result, issues, insights, diagnosis, template } = figures;
  const badge =
    issues.length > 0 ? { tone: 'bad', label: '需修正' } : { tone: diagnosis.tone, label: diagnosis.verdict };
  return (
    <section className="roi-panel" data-roi-panel="single">
      <header className="roi-panel-head">
        <div>
          <span className="roi-eyebrow">SINGLE SKU</span>
          <h3>{`单品利润测算 · ${work.productName.trim() || platform.name}`}</h3>
          <p className="roi-hint">
            先填最终售价、商品成本、物流履约和广告返点；平台费率按后台口径填写，可选成本和投放假设可先留 0。
          </p>
        </div>
        <ModeSwitch mode={work.mode} onSwitch={onSwitch} onCompare={onCompare} />
      </header>
      <div className="roi-single">
        <div className="roi-form">
          <ProductField value={work.productName} onChange={onProductName} />
          <SingleForm
            platform={platform}
            values={work.values}
            issues={issues}
            breakEvenAdSpend={result.breakEvenAdSpend}
            onChange={onValue}
          />
        </div>
        <div className="roi-side">
          <div className="roi-verdict-row">
            <span className={`roi-badge ${badge.tone}`} data-roi-badge="">
              {badge.label}
            </span>
          </div>
          <ResultPanel result={result} conversionRate={work.values.conversionRate ?? 0} />
          <ul className="roi-insights" data-roi-insights="">
            {insights.map((insight) => (
              <li key={insight.label} className={insight.tone}>
                <strong>{insight.label}</strong>
                <span>{insight.detail}</span>
              </li>
            ))}
          </ul>
          {solve}
        </div>
      </div>
      <RoiWhatIf platform={platform} values={work.values} issues={issues} template={template} onApply={onValue} />
      {analysis}
      <TemplateNotice template={template} />
      <details className="roi-group">
        <summary>计算说明</summary>
        <ul className="roi-formulas">
          {CALCULATION_LINES.map((line) => (
            <li key={line}>{line}</li>
          ))}
        </ul>
      </details>
    </section>
  );
}

export function MultiPanel({
  platform,
  work,
  figures,
  analysis,
  onProductName,
  onSwitch,
  onCompare,
  rowActions,
  onAdd,
  sheetBar,
}: PanelProps & { rowActions: RowActions; onAdd: () => void; sheetBar?: ReactNode }) {
  const { computed, multiDiagnosis, template } = figures;
  return (
    <section className="roi-panel" data-roi-panel="multi">
      <header className="roi-panel-head">
        <div>
          <span className="roi-eyebrow">MULTI SKU</span>
          <h3>多 SKU ROI 计算</h3>
          <p className="roi-hint">对同一产品的不同 SKU、规格、套装或变体做 ROI 对比，判断哪个 SKU 更适合投放。</p>
        </div>
        <SummaryStrip computed={computed} />
        <ModeSwitch mode={work.mode} onSwitch={onSwitch} onCompare={onCompare} />
      </header>
      <ProductField value={work.productName} onChange={onProductName} />
      <div className="roi-multi">
        <MultiEditor
          platform={platform}
          rows={work.rows}
          computed={computed}
          actions={rowActions}
          onAdd={onAdd}
          sheetBar={sheetBar}
        />
        <div className="roi-side">
          <MultiResults computed={computed} onApply={rowActions.applyToSingle} />
        </div>
      </div>
      {analysis}
      <ol className="roi-next-actions" data-roi-next-actions="">
        {multiDiagnosis.nextActions.map((action) => (
          <li key={action}>{action}</li>
        ))}
      </ol>
      <TemplateNotice template={template} />
    </section>
  );
}

function ProductField({ value, onChange }: { value: string; onChange: (name: string) => void }) {
  return (
    <label className="roi-field roi-product">
      <span className="roi-field-label">产品名称</span>
      <input
        type="text"
        value={value}
        placeholder={PRODUCT_PLACEHOLDER}
        data-roi-product=""
        onChange={(event) => onChange(event.target.value)}
      />
    </label>
  );
}

interface ModeSwitchProps {
  /** The marked mode; none while the comparison is shown. */
  mode: RoiMode | null;
  onSwitch: (mode: RoiMode) => void;
  onCompare?: () => void;
}

export function ModeSwitch({ mode, onSwitch, onCompare }: ModeSwitchProps) {
  return (
    <div className="roi-mode-switch" role="group">
      <button
        type="button"
        className={mode === 'single' ? 'active' : 'ghost'}
        aria-pressed={mode === 'single'}
        data-roi-mode-button="single"
        onClick={() => onSwitch('single')}
      >
        单 SKU
      </button>
      <button
        type="button"
        className={mode === 'multi' ? 'active' : 'ghost'}
        aria-pressed={mode === 'multi'}
        data-roi-mode-button="multi"
        onClick={() => onSwitch('multi')}
      >
        多 SKU
      </button>
      {onCompare ? (
        <button
          type="button"
          className={mode === null ? 'active' : 'ghost'}
          aria-pressed={mode === null}
          data-roi-mode-button="compare"
          onClick={onCompare}
        >
          全平台对比
        </button>
      ) : null}
    </div>
  );
}

function TemplateNotice({ template }: { template: RoiFeeTemplate }) {
  const today = useToday();
  const href = /^https?:\/\//iu.test(template.sourceUrl) ? template.sourceUrl : undefined;
  return (
    <div className="roi-template" data-roi-template="">
      <strong>{template.name}</strong>
      <span>
        {href ? (
          <a href={href} target="_blank" rel="noopener noreferrer">
            {template.sourceLabel}
          </a>
        ) : (
          template.sourceLabel
        )}
        {template.lastVerifiedAt ? ` · 已核对 ${template.lastVerifiedAt}` : ''}
      </span>
      <FeeFreshnessNote verifiedAt={template.lastVerifiedAt} now={today} />
      {template.warning ? <p className="roi-warning">{template.warning}</p> : null}
    </div>
  );
}
