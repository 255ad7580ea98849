// The single-SKU what-if panel: the fee waterfall of the adjusted inputs, sliders that move price, cost, ad
// spend, refund rate and the main commission by up to ±50 % without touching the form, the figures of the
// adjusted inputs, and the ±10 % sensitivity ranking. "应用到表单" hands the adjusted values to the form.
import { memo, useCallback, useDeferredValue, useMemo, useState } from 'react';
import type { PlatformProfile, RoiValues } from '../../core/platformProfiles';
import type { RoiFeeTemplate } from './feeTemplates';
import { money, percent, roiText } from './format';
import { computeRoi, type RoiIssue } from './roi';
import { RoiTornado, RoiWaterfall } from './RoiWaterfall';
import {
  MAIN_COMMISSION_KEYS,
  SLIDER_SPAN_PERCENT,
  SLIDER_STEP_PERCENT,
  TORNADO_STEP_PERCENT,
  applyOffsets,
  rankSensitivity,
  sensitivityInputs,
  type Offsets,
  type SensitivityInput,
} from './sensitivity';
import { buildWaterfall } from './waterfall';
import './roiCharts.css';

export const WHATIF_TITLE = '费用瀑布与利润敏感性';
export const WHATIF_HINT = `滑块在表单值的 ±${SLIDER_SPAN_PERCENT}% 内做假设测算，不会改动表单；满意后点“应用到表单”。`;
export const INVALID_INPUTS_TEXT = '表单中有无效字段，修正标红的字段后再显示费用瀑布图和敏感性分析。';
export const NO_PRICE_TEXT = '先填写商品售价：费用瀑布图从售价开始，逐项扣减到净利润。';
export const ZERO_SLIDER_TEXT = '表单值为 0';
export const ZERO_SLIDER_TITLE = '表单值为 0，按比例调整仍为 0';
export const NO_COMMISSION_TEXT = '该平台没有主佣金费率字段，不提供佣金滑块。';
export const RESET_LABEL = '重置';
export const APPLY_LABEL = '应用到表单';

const NO_OFFSETS: Offsets = {};

interface WhatIfProps {
  platform: PlatformProfile;
  values: Readonly<RoiValues>;
  issues: readonly RoiIssue[];
  template: RoiFeeTemplate;
  /** The form's own field setter. */
  onApply: (key: string, value: number) => void;
}

export const RoiWhatIf = memo(function RoiWhatIf({ platform, values, issues, template, onApply }: WhatIfProps) {
  // The charts follow a form edit a beat behind, so that typing updates the form's own figures first.
  const form = useDeferredValue(
    useMemo(() => ({ platform, values, issues, template }), [platform, values, issues, template]),
  );
  const empty = form.issues.length > 0 ? INVALID_INPUTS_TEXT : !((form.values.price ?? 0) > 0) ? NO_PRICE_TEXT : '';
  return (
    <section className="roi-whatif" data-roi-whatif="">
      <header>
        <h4>{WHATIF_TITLE}</h4>
        <p className="roi-hint">{WHATIF_HINT}</p>
      </header>
      {empty ? (
        <p className="roi-whatif-empty" data-roi-whatif-empty="">
          {empty}
        </p>
      ) : (
        <WhatIfBody {...form} onApply={onApply} />
      )}
    </section>
  );
});

function WhatIfBody({ platform, values, template, onApply }: WhatIfProps) {
  const inputs = useMemo(() => sensitivityInputs(platform), [platform]);
  const [overlay, setOverlay] = useState<{ base: Readonly<RoiValues>; offsets: Offsets }>(() => ({
    base: values,
    offsets: NO_OFFSETS,
  }));
  // The sliders stay centred on the form: new form values (an edit, a reset, an applied what-if) drop the offsets.
  const offsets = overlay.base === values ? overlay.offsets : NO_OFFSETS;
  const adjusted = useMemo(() => applyOffsets(values, inputs, offsets), [values, inputs, offsets]);
  const formResult = useMemo(() => computeRoi(platform, values), [platform, values]);
  const result = useMemo(
    () => (adjusted === values ? formResult : computeRoi(platform, adjusted)),
    [platform, adjusted, values, formResult],
  );
  const steps = useMemo(() => buildWaterfall(result), [result]);
  // The ranking follows the sliders a beat behind, so that a drag redraws the waterfall first.
  const rankedValues = useDeferredValue(adjusted);
  const ranking = useMemo(() => rankSensitivity(platform, rankedValues, inputs), [platform, rankedValues, inputs]);

  const setOffset = useCallback(
    (key: string, offset: number) => {
      if (typeof performance !== 'undefined' && typeof performance.mark === 'function')
        performance.mark('roi:whatif-move');
      setOverlay((previous) => ({
        base: values,
        offsets: { ...(previous.base === values ? previous.offsets : NO_OFFSETS), [key]: offset },
      }));
    },
    [values],
  );
  const moved = inputs.some((input) => (offsets[input.key] ?? 0) !== 0);
  const apply = () => {
    for (const input of inputs) if ((offsets[input.key] ?? 0) !== 0) onApply(input.key, adjusted[input.key] ?? 0);
  };
  const netChange = result.netProfit - formResult.netProfit;

  return (
    <>
      <div className="roi-whatif-main">
        <RoiWaterfall steps={steps} template={template} />
        <dl className="roi-whatif-figures">
          <div className={result.netProfit >= 0 ? 'good' : 'bad'}>
            <dt>净利润 / 单</dt>
            <dd data-roi-whatif-figure="netProfit">{money(result.netProfit)}</dd>
            {moved ? (
              <small data-roi-whatif-change="">{`较表单 ${netChange >= 0 ? '+' : '−'}${money(Math.abs(netChange))}`}</small>
            ) : null}
          </div>
          <div>
            <dt>利润率</dt>
            <dd data-roi-whatif-figure="profitMargin">{percent(result.profitMargin)}</dd>
          </div>
          <div>
            <dt>ROI</dt>
            <dd data-roi-whatif-figure="roi">{roiText(result)}</dd>
          </div>
        </dl>
      </div>
      <div className="roi-whatif-sliders">
        {inputs.map((input) => (
          <SliderRow
            key={input.key}
            input={input}
            formValue={values[input.key] ?? 0}
            value={adjusted[input.key] ?? 0}
            offset={offsets[input.key] ?? 0}
            onOffset={setOffset}
          />
        ))}
        {MAIN_COMMISSION_KEYS[platform.id] === null ? <p className="roi-hint">{NO_COMMISSION_TEXT}</p> : null}
        <div className="roi-whatif-actions">
          <button
            type="button"
            className="ghost"
            disabled={!moved}
            onClick={() => setOverlay({ base: values, offsets: NO_OFFSETS })}
          >
            {RESET_LABEL}
          </button>
          <button type="button" disabled={!moved} onClick={apply}>
            {APPLY_LABEL}
          </button>
        </div>
      </div>
      <h5 className="roi-whatif-subtitle">{`净利润敏感性：各输入变动 ±${TORNADO_STEP_PERCENT}%，按影响从大到小`}</h5>
      <p className="roi-chart-legend">
        <span className="roi-legend-down">{`输入 −${TORNADO_STEP_PERCENT}%`}</span>
        <span className="roi-legend-up">{`输入 +${TORNADO_STEP_PERCENT}%`}</span>
        <span>条形向右为净利润增加，向左为减少</span>
      </p>
      <RoiTornado ranking={ranking} />
    </>
  );
}

interface SliderRowProps {
  input: SensitivityInput;
  formValue: number;
  value: number;
  offset: number;
  onOffset: (key: string, offset: number) => void;
}

const SliderRow = memo(function SliderRow({ input, formValue, value, offset, onOffset }: SliderRowProps) {
  const id = `roi-whatif-${input.key}`;
  const zero = formValue === 0;
  return (
    <div className="roi-whatif-slider" data-roi-whatif-slider={input.key}>
      <label htmlFor={id}>{input.label}</label>
      <input
        id={id}
        type="range"
        min={-SLIDER_SPAN_PERCENT}
        max={SLIDER_SPAN_PERCENT}
        step={SLIDER_STEP_PERCENT}
        value={offset}
        disabled={zero}
        title={zero ? ZERO_SLIDER_TITLE : undefined}
        aria-valuetext={`${money(value)}${input.suffix}`}
        onChange={(event) => onOffset(input.key, Number(event.target.value))}
      />
      <output htmlFor={id} data-roi-whatif-value={input.key}>
        {`${money(value)}${input.suffix}`}
        <small>{zero ? ZERO_SLIDER_TEXT : `${offset > 0 ? '+' : offset < 0 ? '−' : '±'}${Math.abs(offset)}%`}</small>
      </output>
    </div>
  );
});
