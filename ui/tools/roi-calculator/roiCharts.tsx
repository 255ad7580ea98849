// The charts of the single-SKU what-if panel, drawn with recharts. This module is only ever imported
// lazily (RoiWaterfall.tsx), so the charting library stays out of the code the window starts with.
import { memo, useCallback, useLayoutEffect, useMemo, useState, type FocusEvent, type MouseEvent } from 'react';
import {
  Bar,
  BarChart,
  CartesianGrid,
  ReferenceLine,
  XAxis,
  YAxis,
  type BarShapeProps,
  type YAxisTickContentProps,
} from 'recharts';
import type { RoiFeeTemplate } from './feeTemplates';
import { money } from './format';
import { TORNADO_STEP_PERCENT, type SensitivityInput, type SensitivityRanking } from './sensitivity';
import type { WaterfallKind, WaterfallStep } from './waterfall';

// Props handed to recharts are kept identical between renders where they can be: a new object or function on
// every slider step makes the chart recompute its layout and redraw its axes.
const WATERFALL_MARGIN = { top: 4, right: 64, bottom: 4, left: 4 };
const TORNADO_MARGIN = { top: 4, right: 8, bottom: 4, left: 4 };
const moneyTick = (value: number) => money(value);

const KIND_TEXTS: Record<WaterfallKind, string> = {
  start: '单件收入',
  cost: '扣减',
  credit: '抵扣，加回',
  summary: '广告花费减去返点抵扣，已在上面两项中计入，不重复扣减',
  net: '售价扣除以上各项后的单件净利润',
};

/** The next of 1, 2, 2.5, 5 times a power of ten at or above `value`. */
function roundUp(value: number): number {
  const power = 10 ** Math.floor(Math.log10(value));
  const step = [1, 2, 2.5, 5, 10].find((factor) => factor * power >= value) ?? 10;
  return step * power;
}

/** The signed text beside a bar: a deduction with a minus sign, a credit with a plus sign. */
function barAmountText(step: WaterfallStep): string {
  switch (step.kind) {
    case 'cost':
      return step.amount === 0 ? '0' : `−${money(step.amount)}`;
    case 'credit':
      return `+${money(-step.amount)}`;
    case 'summary':
      return step.amount === 0 ? '(0)' : `(−${money(step.amount)})`;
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

/** The hovered or focused bar: its id and where its card goes, in the chart's own coordinates. */
interface Hover {
  id: string;
  left: number;
  top: number;
}

const TIP_WIDTH = 320;

function WaterfallBar({ onHover, ...props }: BarShapeProps & { onHover: (hover: Hover | null) => void }) {
  const row = props.payload as WaterfallRow;
  const left = Math.min(props.x, props.x + props.width);
  const width = Math.abs(props.width);
  const tone = row.kind === 'net' ? (row.loss ? 'loss' : 'gain') : row.kind;
  const show = (event: MouseEvent<SVGGElement> | FocusEvent<SVGGElement>) => {
    // The card stays inside the chart: against its right edge when the bar starts too far right.
    const room = event.currentTarget.ownerSVGElement?.clientWidth ?? 0;
    onHover({ id: row.id, left: Math.max(0, Math.min(left, room - TIP_WIDTH)), top: props.y + props.height + 4 });
  };
  const hide = () => onHover(null);
  return (
    <g
      className={`roi-wf-bar roi-wf-${tone}`}
      data-roi-waterfall-bar={row.id}
      data-kind={row.kind}
      data-amount={row.amount}
      tabIndex={0}
      aria-label={`${row.label} ${barAmountText(row)}`}
      onMouseEnter={show}
      onMouseLeave={hide}
      onFocus={show}
      onBlur={hide}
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

// A card of its own rather than the chart library's tooltip, which recomputes its state on every data change
// and so on every slider step; this one costs nothing until a bar is hovered or focused.
function WaterfallTip({ row, template, at }: { row: WaterfallRow; template: RoiFeeTemplate; at: Hover }) {
  return (
    <div
      className="roi-chart-tip"
      role="tooltip"
      style={{ left: at.left, top: at.top, maxWidth: TIP_WIDTH }}
      data-roi-waterfall-tip={row.id}
    >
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

/** Times a slider move (marked by the panel) to the waterfall it redraws, for the page benchmark. */
function useDrawnMark(data: unknown) {
  useLayoutEffect(() => {
    if (typeof performance === 'undefined' || performance.getEntriesByName('roi:whatif-move', 'mark').length === 0)
      return;
    performance.measure('roi:whatif-move-to-waterfall', 'roi:whatif-move');
    performance.clearMarks('roi:whatif-move');
  }, [data]);
}

/**
 * Round ticks covering every bar and zero. They move only when a bar crosses a tick, so a slider drag mostly
 * moves the bars against a still axis.
 */
function waterfallTicks(steps: readonly WaterfallStep[]): number[] {
  const low = Math.min(0, ...steps.map((step) => step.span[0]));
  const high = Math.max(0, ...steps.map((step) => step.span[1]));
  const step = roundUp(Math.max(high - low, 0.01) / 5);
  const ticks: number[] = [];
  for (let tick = Math.floor(low / step) * step; tick < high + step; tick += step) {
    // Whole multiples of the step, so that no float residue reaches a label.
    ticks.push(Math.round(tick / step) * step);
  }
  return ticks;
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
  const tickKey = waterfallTicks(steps).join(' ');
  const ticks = useMemo(() => tickKey.split(' ').map(Number), [tickKey]);
  const domain = useMemo<[number, number]>(() => [ticks[0], ticks[ticks.length - 1]], [ticks]);
  const style = useMemo(() => ({ width: '100%', height }), [height]);
  const [hover, setHover] = useState<Hover | null>(null);
  const shape = useCallback((props: BarShapeProps) => <WaterfallBar {...props} onHover={setHover} />, []);
  const hovered = hover ? rows.find((row) => row.id === hover.id) : undefined;
  useDrawnMark(rows);
  return (
    <figure className="roi-chart" data-roi-waterfall="" aria-label="费用瀑布图：从售价逐项扣减到净利润">
      <BarChart responsive layout="vertical" data={rows} style={style} margin={WATERFALL_MARGIN} barCategoryGap={6}>
        <CartesianGrid horizontal={false} />
        <XAxis
          type="number"
          domain={domain}
          ticks={ticks}
          interval={0}
          tickFormatter={moneyTick}
          className="roi-chart-axis"
        />
        <YAxis type="category" dataKey="label" width={labelWidth} tick={CategoryTick} interval={0} />
        <ReferenceLine x={0} />
        <Bar dataKey="span" isAnimationActive={false} shape={shape} />
      </BarChart>
      {hover && hovered ? <WaterfallTip row={hovered} template={template} at={hover} /> : null}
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
          x={props.x + 6}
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
  // Room beyond the longest bar for its amount, on a round axis end.
  const reach = roundUp(
    1.35 * Math.max(0.01, ...ranking.bars.flatMap((bar) => [Math.abs(bar.downDelta), Math.abs(bar.upDelta)])),
  );
  const domain = useMemo<[number, number]>(() => [-reach, reach], [reach]);
  const ticks = useMemo(() => [-reach, -reach / 2, 0, reach / 2, reach], [reach]);
  const style = useMemo(() => ({ width: '100%', height }), [height]);
  const labelWidth = useMemo(() => labelColumnWidth(rows.map((row) => row.label)), [rows]);
  return (
    <figure className="roi-chart" data-roi-tornado="" aria-label="净利润敏感性：各输入变动 ±10% 时净利润的变化">
      <BarChart
        responsive
        layout="vertical"
        data={rows}
        style={style}
        margin={TORNADO_MARGIN}
        barGap={2}
        barCategoryGap={8}
      >
        <CartesianGrid horizontal={false} />
        <XAxis
          type="number"
          domain={domain}
          ticks={ticks}
          interval={0}
          tickFormatter={moneyTick}
          className="roi-chart-axis"
        />
        <YAxis type="category" dataKey="label" width={labelWidth} tick={CategoryTick} interval={0} />
        <ReferenceLine x={0} />
        <Bar dataKey="down" name={`−${TORNADO_STEP_PERCENT}%`} isAnimationActive={false} shape={TornadoDown} />
        <Bar dataKey="up" name={`+${TORNADO_STEP_PERCENT}%`} isAnimationActive={false} shape={TornadoUp} />
      </BarChart>
    </figure>
  );
});
