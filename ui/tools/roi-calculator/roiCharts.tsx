// The charts of the single-SKU what-if panel, drawn with recharts. This module is only ever imported
// lazily (RoiWaterfall.tsx), so the charting library stays out of the code the window starts with.
import { memo, useLayoutEffect, useMemo } from 'react';
import {
  Bar,
  BarChart,
  CartesianGrid,
  ReferenceLine,
  Tooltip,
  XAxis,
  YAxis,
  type BarShapeProps,
  type TooltipContentProps,
  type YAxisTickContentProps,
} from 'recharts';
import type { RoiFeeTemplate } from './feeTemplates';
import { money } from './format';
import { TORNADO_STEP_PERCENT, type SensitivityInput, type SensitivityRanking } from './sensitivity';
import type { WaterfallKind, WaterfallStep } from './waterfall';

// Room right of the longest bar for its amount.
const AMOUNT_ROOM = 64;

const KIND_TEXTS: Record<WaterfallKind, string> = {
  start: '单件收入',
  cost: '扣减',
  credit: '抵扣，加回',
  summary: '广告花费减去返点抵扣，已在上面两项中计入，不重复扣减',
  net: '售价扣除以上各项后的单件净利润',
};

/** The signed text beside a bar: a deduction with a minus sign, a credit with a plus sign. */
function barAmountText(step: WaterfallStep): string {
  switch (step.kind) {
    case 'cost':
      return step.amount === 0 ? '0' : `−${money(step.amount)}`;
    case 'credit':
      return `+${money(-step.amount)}`;
    case 'summary':
      return `(−${money(step.amount)})`;
    default:
      return money(step.amount);
  }
}

// Rough advance widths at the 12 px axis font, enough to size the label column.
function textWidth(text: string): number {
  let width = 0;
  for (const char of text) width += /[\u2E80-\uFFFF]/u.test(char) ? 12 : 6.6;
  return width;
}

/** A label "中文 / English" is drawn on two lines, the slash kept at the end of the first. */
function labelLines(label: string): string[] {
  const at = label.indexOf(' / ');
  return at < 0 ? [label] : [`${label.slice(0, at)} /`, label.slice(at + 3)];
}

function labelColumnWidth(labels: readonly string[]): number {
  const widest = Math.max(0, ...labels.flatMap(labelLines).map(textWidth));
  return Math.min(Math.max(Math.ceil(widest) + 14, 90), 260);
}

function CategoryTick({ x, y, payload }: YAxisTickContentProps) {
  const label = String(payload.value);
  const lines = labelLines(label);
  const top = lines.length === 1 ? 4 : -3;
  return (
    <text x={Number(x) - 8} y={Number(y) + top} textAnchor="end" className="roi-chart-tick" data-label={label}>
      <title>{label}</title>
      {lines.map((line, index) => (
        <tspan key={index} x={Number(x) - 8} dy={index === 0 ? 0 : 14} className={index > 0 ? 'roi-chart-sub' : ''}>
          {line}
        </tspan>
      ))}
    </text>
  );
}

interface WaterfallRow extends WaterfallStep {
  loss: boolean;
}

function WaterfallBar(props: BarShapeProps) {
  const row = props.payload as WaterfallRow;
  const left = Math.min(props.x, props.x + props.width);
  const width = Math.abs(props.width);
  const tone = row.kind === 'net' ? (row.loss ? 'loss' : 'gain') : row.kind;
  return (
    <g
      className={`roi-wf-bar roi-wf-${tone}`}
      data-roi-waterfall-bar={row.id}
      data-kind={row.kind}
      data-amount={row.amount}
    >
      {/* A zero line is still one of the fee lines: a hairline marks its place. */}
      <rect x={left} y={props.y} width={Math.max(width, 1.5)} height={props.height} rx={2} />
      <text
        x={left + Math.max(width, 1.5) + 6}
        y={props.y + props.height / 2}
        dominantBaseline="central"
        className="roi-chart-amount"
      >
        {barAmountText(row)}
      </text>
    </g>
  );
}

function WaterfallTip({ active, payload, template }: TooltipContentProps & { template: RoiFeeTemplate }) {
  const row = active ? (payload?.[0]?.payload as WaterfallRow | undefined) : undefined;
  if (!row) return null;
  return (
    <div className="roi-chart-tip" data-roi-waterfall-tip={row.id}>
      <strong>{row.label}</strong>
      <span className="roi-chart-tip-amount">{barAmountText(row)}</span>
      <span>{KIND_TEXTS[row.kind]}</span>
      {row.note ? <span data-roi-tip-note="">{row.note}</span> : null}
      {row.kind !== 'start' && row.kind !== 'net' ? (
        <small data-roi-tip-source="">
          {`费率来源：${template.sourceUrl}${template.lastVerifiedAt ? ` · 核对于 ${template.lastVerifiedAt}` : ''}`}
        </small>
      ) : null}
    </div>
  );
}

/** Lets the panel time a slider move to the chart it redraws. */
function useDrawnMark(name: string, data: unknown) {
  useLayoutEffect(() => {
    if (typeof performance === 'undefined' || performance.getEntriesByName('roi:whatif-move', 'mark').length === 0)
      return;
    performance.measure(name, 'roi:whatif-move');
  }, [name, data]);
}

export const WaterfallChart = memo(function WaterfallChart({
  steps,
  template,
  height,
}: {
  steps: readonly WaterfallStep[];
  template: RoiFeeTemplate;
  height: number;
}) {
  const rows = useMemo<WaterfallRow[]>(() => steps.map((step) => ({ ...step, loss: step.amount < 0 })), [steps]);
  const labelWidth = useMemo(() => labelColumnWidth(steps.map((step) => step.label)), [steps]);
  useDrawnMark('roi:whatif-move-to-waterfall', rows);
  return (
    <figure className="roi-chart" data-roi-waterfall="" aria-label="费用瀑布图：从售价逐项扣减到净利润">
      <BarChart
        responsive
        layout="vertical"
        data={rows}
        style={{ width: '100%', height }}
        margin={{ top: 4, right: AMOUNT_ROOM, bottom: 4, left: 4 }}
        barCategoryGap={6}
      >
        <CartesianGrid horizontal={false} className="roi-chart-grid" />
        <XAxis type="number" tickFormatter={(value: number) => money(value)} className="roi-chart-axis" />
        <YAxis type="category" dataKey="label" width={labelWidth} tick={CategoryTick} interval={0} />
        <ReferenceLine x={0} className="roi-chart-zero" />
        <Tooltip
          cursor={{ className: 'roi-chart-cursor' }}
          isAnimationActive={false}
          content={(props) => <WaterfallTip {...props} template={template} />}
        />
        <Bar dataKey="span" isAnimationActive={false} shape={WaterfallBar} />
      </BarChart>
    </figure>
  );
});

interface TornadoRow {
  key: string;
  label: string;
  down: number;
  up: number;
  /** An input at 0: listed, not ranked. */
  zero: boolean;
}

const ZERO_TEXT = `当前值为 0，±${TORNADO_STEP_PERCENT}% 仍为 0，不参与排序`;

function tornadoBar(direction: 'down' | 'up') {
  return function TornadoBar(props: BarShapeProps) {
    const row = props.payload as TornadoRow;
    if (row.zero) {
      // The note sits once per row, on the "up" half, from the zero line rightwards.
      return direction === 'up' ? (
        <text
          x={props.background?.x ?? props.x}
          y={props.y + props.height / 2}
          dominantBaseline="central"
          className="roi-chart-note"
          data-roi-tornado-zero={row.key}
        >
          {ZERO_TEXT}
        </text>
      ) : (
        <g />
      );
    }
    const delta = row[direction];
    const left = Math.min(props.x, props.x + props.width);
    const width = Math.abs(props.width);
    const text = `${delta > 0 ? '+' : delta < 0 ? '−' : ''}${money(Math.abs(delta))}`;
    return (
      <g className={`roi-tornado-bar roi-tornado-${direction}`} data-roi-tornado-bar={`${row.key}:${direction}`}>
        <rect x={left} y={props.y} width={Math.max(width, 1.5)} height={props.height} rx={2} />
        <text
          x={delta < 0 ? left - 4 : left + Math.max(width, 1.5) + 4}
          y={props.y + props.height / 2}
          textAnchor={delta < 0 ? 'end' : 'start'}
          dominantBaseline="central"
          className="roi-chart-amount"
        >
          {text}
        </text>
      </g>
    );
  };
}
const TornadoDown = tornadoBar('down');
const TornadoUp = tornadoBar('up');

export const TornadoChart = memo(function TornadoChart({
  ranking,
  height,
}: {
  ranking: SensitivityRanking;
  height: number;
}) {
  const rows = useMemo<TornadoRow[]>(
    () => [
      ...ranking.bars.map((bar) => ({
        key: bar.key,
        label: bar.label,
        down: bar.downDelta,
        up: bar.upDelta,
        zero: false,
      })),
      ...ranking.zero.map((input: SensitivityInput) => ({
        key: input.key,
        label: input.label,
        down: 0,
        up: 0,
        zero: true,
      })),
    ],
    [ranking],
  );
  const reach = Math.max(1, ...ranking.bars.flatMap((bar) => [Math.abs(bar.downDelta), Math.abs(bar.upDelta)]));
  useDrawnMark('roi:whatif-move-to-tornado', rows);
  return (
    <figure className="roi-chart" data-roi-tornado="" aria-label="净利润敏感性：各输入变动 ±10% 时净利润的变化">
      <BarChart
        responsive
        layout="vertical"
        data={rows}
        style={{ width: '100%', height }}
        margin={{ top: 4, right: AMOUNT_ROOM, bottom: 4, left: AMOUNT_ROOM }}
        barGap={2}
        barCategoryGap={8}
      >
        <CartesianGrid horizontal={false} className="roi-chart-grid" />
        <XAxis
          type="number"
          domain={[-reach * 1.1, reach * 1.1]}
          tickFormatter={(value: number) => money(value)}
          className="roi-chart-axis"
        />
        <YAxis
          type="category"
          dataKey="label"
          width={labelColumnWidth(rows.map((row) => row.label))}
          tick={CategoryTick}
          interval={0}
        />
        <ReferenceLine x={0} className="roi-chart-zero" />
        <Bar dataKey="down" name={`−${TORNADO_STEP_PERCENT}%`} isAnimationActive={false} shape={TornadoDown} />
        <Bar dataKey="up" name={`+${TORNADO_STEP_PERCENT}%`} isAnimationActive={false} shape={TornadoUp} />
      </BarChart>
    </figure>
  );
});
