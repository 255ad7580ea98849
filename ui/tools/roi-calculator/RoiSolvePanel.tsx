// Reverse solving in the single view: the price for a target margin or profit, the highest product cost at the
// current price, and the break-even price beside the break-even ad spend. Also the fee template's age note.
import { useMemo, useState } from 'react';
import type { PlatformProfile, RoiValues } from '../../core/platformProfiles';
import { marketplaceCurrency } from './exchangeRates';
import { describeFeeFreshness, STALE_SHORT_WARNING } from './feeFreshness';
import { money, percent } from './format';
import { solveBreakEvenPrice, solveMaxCost, solvePrice, type Solution, type SolveGoalKind } from './reverseSolve';
import { INVALID_NUMBER_MESSAGE, type RoiResult } from './roi';
import './roiSolve.css';

export const APPLY_PRICE_LABEL = '应用此售价';
const NEED_TARGET = '填写目标后自动求解';

/** Today, read once when the view opens, so renders stay pure. */
export function useToday(): Date {
  const [today] = useState(() => new Date());
  return today;
}

/** "核验于 2026-05-21 · 211 天前", and the warning once the check is too old. */
export function FeeFreshnessNote({ verifiedAt, now, compact }: { verifiedAt: string; now: Date; compact?: boolean }) {
  const freshness = describeFeeFreshness(verifiedAt, now);
  return (
    <span className="roi-freshness" data-roi-freshness={freshness.stale ? 'stale' : 'fresh'}>
      <span>{freshness.text}</span>
      {freshness.warning ? (
        <span className="roi-freshness-warning" title={freshness.warning} data-roi-freshness-warning="">
          {compact ? `⚠ ${STALE_SHORT_WARNING}` : `⚠ ${freshness.warning}`}
        </span>
      ) : null}
    </span>
  );
}

function readTarget(text: string): { value: number | undefined; error: string } {
  const trimmed = text.trim();
  if (trimmed === '') return { value: undefined, error: '' };
  const value = Number(trimmed);
  return Number.isFinite(value) ? { value, error: '' } : { value: undefined, error: INVALID_NUMBER_MESSAGE };
}

const figureText = (kind: SolveGoalKind, result: RoiResult) =>
  kind === 'margin' ? `利润率 ${percent(result.profitMargin)}` : `净利润 ${money(result.netProfit)}`;

function SolutionText({ solution, kind, sign }: { solution: Solution | undefined; kind: SolveGoalKind; sign: string }) {
  if (!solution) return <span className="roi-muted">{NEED_TARGET}</span>;
  if (solution.status === 'unreachable') {
    return (
      <span className="roi-solve-unreachable" data-roi-solve-message="">
        {solution.message}
      </span>
    );
  }
  return (
    <span>
      <strong data-roi-solve-amount="">{`${money(solution.amount)} ${sign}`}</strong>
      <small className="roi-muted">
        {solution.withinTolerance
          ? ` · ${figureText(kind, solution.result)}`
          : ` · 按最小货币单位取整后${figureText(kind, solution.result)}`}
      </small>
    </span>
  );
}

interface SolvePanelProps {
  platform: PlatformProfile;
  values: RoiValues;
  result: RoiResult;
  onApplyPrice: (price: number) => void;
}

export function RoiSolvePanel({ platform, values, result, onApplyPrice }: SolvePanelProps) {
  const [kind, setKind] = useState<SolveGoalKind>('margin');
  const [text, setText] = useState('');
  const currency = marketplaceCurrency(platform);
  const target = readTarget(text);
  const goalValue = target.value;
  const solved = useMemo(() => {
    const breakEven = solveBreakEvenPrice(platform, values, currency.step);
    if (goalValue === undefined) return { breakEven, price: undefined, cost: undefined };
    const goal = { kind, value: goalValue };
    return {
      breakEven,
      price: solvePrice(platform, values, goal, currency.step),
      cost: solveMaxCost(platform, values, goal, currency.step),
    };
  }, [platform, values, kind, goalValue, currency.step]);
  const price = solved.price?.status === 'solved' ? solved.price.amount : undefined;
  const suffix = kind === 'margin' ? '%' : currency.sign;

  return (
    <section className="roi-group roi-solve" data-roi-solve="">
      <h4>反向求解</h4>
      <div className="roi-solve-goal">
        <label className="roi-field">
          <span className="roi-field-label">求解目标</span>
          <select
            value={kind}
            data-roi-solve-kind=""
            onChange={(event) => setKind(event.target.value === 'profit' ? 'profit' : 'margin')}
          >
            <option value="margin">目标利润率</option>
            <option value="profit">目标净利润 / 单</option>
          </select>
        </label>
        <label className={`roi-field${target.error ? ' roi-field-error' : ''}`}>
          <span className="roi-field-label">目标值</span>
          <span className="roi-field-input">
            <input
              type="text"
              inputMode="decimal"
              autoComplete="off"
              value={text}
              placeholder={kind === 'margin' ? '例如 25' : '例如 10'}
              aria-invalid={target.error ? true : undefined}
              data-roi-solve-target=""
              onChange={(event) => setText(event.target.value)}
            />
            <span className="roi-field-suffix">{suffix}</span>
          </span>
          {target.error ? (
            <small className="roi-field-message" role="alert">
              {target.error}
            </small>
          ) : null}
        </label>
      </div>
      <dl className="roi-solve-list">
        <div data-roi-solve-row="price">
          <dt>达到目标的售价</dt>
          <dd>
            <SolutionText solution={solved.price} kind={kind} sign={currency.sign} />
            {price !== undefined ? (
              <button
                type="button"
                className="ghost"
                data-roi-solve-apply=""
                disabled={price === values.price}
                title={price === values.price ? '当前售价已是该值' : '把求得的售价写入表单'}
                onClick={() => onApplyPrice(price)}
              >
                {APPLY_PRICE_LABEL}
              </button>
            ) : null}
          </dd>
        </div>
        <div data-roi-solve-row="cost">
          <dt>当前售价下最高商品成本</dt>
          <dd>
            <SolutionText solution={solved.cost} kind={kind} sign={currency.sign} />
          </dd>
        </div>
        <div data-roi-solve-row="breakEvenPrice">
          <dt>保本售价（净利润 0）</dt>
          <dd>
            <SolutionText solution={solved.breakEven} kind="profit" sign={currency.sign} />
          </dd>
        </div>
        <div data-roi-solve-row="breakEvenAdSpend">
          <dt>保本广告费 / 单</dt>
          <dd>
            <strong>{`${money(result.breakEvenAdSpend)} ${currency.sign}`}</strong>
          </dd>
        </div>
      </dl>
      <p className="roi-note">
        按当前平台费率和其他输入求解，售价按 {currency.step} {currency.sign} 取整；求得的售价代回计算后与目标相差不超过
        0.01 个百分点（金额不超过 {Math.max(0.01, currency.step)} {currency.sign}）。
      </p>
    </section>
  );
}
