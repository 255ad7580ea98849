// The single-SKU form, its number fields and the result panel.
import { memo, useState } from 'react';
import {
  ASSUMPTION_GROUP_HINT,
  OPTIONAL_GROUP_HINT,
  buildConversionScenarios,
  groupRoiFields,
  maxCpcNote,
  numberFieldText,
} from './form';
import { money, OUT_OF_RANGE_TEXT, percent, ratio, roiText } from './format';
import { readNumberEntry } from './numberEntry';
import type { PlatformProfile, RoiField, RoiValues } from '../../core/platformProfiles';
import type { RoiIssue, RoiResult, RoiTone } from './roi';

export type FieldChange = (key: string, value: number) => void;

/** Marks the moment an edit arrived, so the page can time it to the figures it changes. */
export function markRoiEdit(): void {
  if (typeof performance !== 'undefined' && typeof performance.mark === 'function') performance.mark('roi:edit');
}

interface NumberFieldProps {
  field: RoiField;
  value: number;
  issue?: string;
  onChange: FieldChange;
  rowId?: string;
}

/** A number input that keeps what was typed while it still reads as the stored value. */
export const NumberField = memo(function NumberField({ field, value, issue, onChange, rowId }: NumberFieldProps) {
  const [typed, setTyped] = useState<{ text: string; value: number; refusal?: string } | null>(null);
  const current = typed !== null && Object.is(typed.value, value) ? typed : null;
  const text = current ? current.text : numberFieldText(value);
  const message = current?.refusal ?? issue;
  const id = `roi-field-${rowId ?? 'single'}-${field.key}`;
  return (
    <label className={`roi-field${message ? ' roi-field-error' : ''}`} htmlFor={id} data-roi-field={field.key}>
      <span className="roi-field-label">{field.label}</span>
      <span className="roi-field-input">
        <input
          id={id}
          type="text"
          inputMode="decimal"
          autoComplete="off"
          value={text}
          aria-invalid={message ? true : undefined}
          onFocus={(event) => {
            if (event.currentTarget.value === '0') event.currentTarget.select();
          }}
          onChange={(event) => {
            markRoiEdit();
            const entry = readNumberEntry(event.target.value, field.suffix);
            setTyped(entry);
            onChange(field.key, entry.value);
          }}
        />
        <span className="roi-field-suffix">{field.suffix}</span>
      </span>
      {message ? (
        <small className="roi-field-message" role="alert" data-roi-field-message={field.key}>
          {message}
        </small>
      ) : null}
    </label>
  );
});

export function firstIssueByField(issues: readonly RoiIssue[]): Map<string, string> {
  const map = new Map<string, string>();
  for (const item of issues) if (!map.has(item.field)) map.set(item.field, item.message);
  return map;
}

interface SingleFormProps {
  platform: PlatformProfile;
  values: RoiValues;
  issues: readonly RoiIssue[];
  breakEvenAdSpend: number;
  onChange: FieldChange;
}

export function SingleForm({ platform, values, issues, breakEvenAdSpend, onChange }: SingleFormProps) {
  const byField = firstIssueByField(issues);
  const groups = groupRoiFields(platform);
  const renderFields = (fields: readonly RoiField[]) => (
    <div className="roi-field-grid">
      {fields.map((field) => (
        <NumberField
          key={field.key}
          field={field}
          value={values[field.key] ?? 0}
          issue={byField.get(field.key)}
          onChange={onChange}
        />
      ))}
    </div>
  );
  return (
    <div className="roi-groups">
      {groups.map((group) => {
        if (group.id === 'optional' || group.id === 'assumption') {
          const conversion = values.conversionRate ?? 0;
          return (
            <details
              key={group.id}
              className="roi-group"
              data-roi-group={group.id}
              open={group.id === 'optional' ? undefined : true}
            >
              <summary>{group.title}</summary>
              <p className="roi-hint">{group.id === 'optional' ? OPTIONAL_GROUP_HINT : ASSUMPTION_GROUP_HINT}</p>
              {renderFields(group.fields)}
              {group.id === 'assumption' ? (
                <ul className="roi-scenarios">
                  {buildConversionScenarios(conversion, breakEvenAdSpend).map((scenario) => (
                    <li key={scenario.label}>
                      <span>{scenario.rateText}</span>
                      <strong>{scenario.maxCpcText}</strong>
                    </li>
                  ))}
                </ul>
              ) : null}
            </details>
          );
        }
        return (
          <section key={group.id} className="roi-group" data-roi-group={group.id}>
            <h4>{group.title}</h4>
            {renderFields(group.fields)}
          </section>
        );
      })}
    </div>
  );
}

const marginTone = (value: number): RoiTone => (value >= 0.15 ? 'good' : value >= 0 ? 'warn' : 'bad');

export function roiTone(result: RoiResult): RoiTone | undefined {
  if (result.promotionCost <= 0 || !Number.isFinite(result.roi)) return undefined;
  return result.roi >= 0.5 ? 'good' : result.roi >= 0 ? 'warn' : 'bad';
}

// Shown in place of the verdict when the figures overflowed; the limits of the fields keep this from input.
export const OUT_OF_RANGE_VERDICT = '输入超出可计算范围，请修正标红的字段';

export function ResultPanel({ result, conversionRate }: { result: RoiResult; conversionRate: number }) {
  const computable = Number.isFinite(result.netProfit) && Number.isFinite(result.grossProfit);
  const profitable = result.netProfit >= 0;
  const shown = (text: string) => (computable ? text : OUT_OF_RANGE_TEXT);
  const cards: Array<{ key: string; label: string; value: string; tone?: RoiTone }> = [
    {
      key: 'profitMargin',
      label: '利润率',
      value: shown(percent(result.profitMargin)),
      tone: marginTone(result.profitMargin),
    },
    { key: 'roi', label: 'ROI', value: shown(roiText(result)), tone: roiTone(result) },
    { key: 'breakEvenAdSpend', label: '保本广告费 / 单', value: shown(money(result.breakEvenAdSpend)) },
    {
      key: 'breakEvenRoas',
      label: '后台保本 ROI',
      value: shown(ratio(result.breakEvenRoas, 2)),
      tone: result.breakEvenRoas > 4 ? 'warn' : 'good',
    },
    { key: 'maxCpc', label: '预估最高 CPC', value: shown(money(result.maxCpc)) },
    {
      key: 'contributionMargin',
      label: '投前毛利率',
      value: shown(percent(result.contributionMargin)),
      tone: result.contributionMargin >= 0.25 ? 'good' : 'warn',
    },
  ];
  return (
    <div className="roi-results">
      <div className={`roi-net ${computable && profitable ? 'good' : 'bad'}`}>
        <span>净利润 / 单</span>
        <strong data-roi-figure="netProfit">{shown(money(result.netProfit))}</strong>
        <small>{computable ? (profitable ? '当前参数下单品盈利' : '当前参数下单品亏损') : OUT_OF_RANGE_VERDICT}</small>
      </div>
      <div className="roi-cards">
        {cards.map((card) => (
          <div key={card.key} className={`roi-card${card.tone ? ` ${card.tone}` : ''}`}>
            <span>{card.label}</span>
            <strong data-roi-figure={card.key}>{card.value}</strong>
          </div>
        ))}
      </div>
      <p className="roi-note">{maxCpcNote(conversionRate)}</p>
    </div>
  );
}
