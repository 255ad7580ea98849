// Solving the calculator backwards: the price that reaches a target margin or profit per unit, the highest
// product cost that still reaches it, and the break-even price. Every answer is found on `computeRoi` itself,
// so whatever a fee model charges (minimums, fixed per-order fees, tiers, rates on other bases) is solved
// the same way, and every answer is checked by putting it back.
import type { PlatformProfile, RoiValues } from '../../core/platformProfiles';
import { money } from './format';
import { computeRoi, type RoiResult } from './roi';

export type SolveGoalKind = 'margin' | 'profit';

export interface SolveGoal {
  kind: SolveGoalKind;
  /** Percent for a margin (25 means 25 %), money of the marketplace's currency for a profit per unit. */
  value: number;
}

/**
 * How close a solved figure must come to its target: 0.01 percentage points for a margin; for a profit one
 * money step (0.01 in the cent currencies; a whole yen, since a yen price cannot land closer).
 */
export const MARGIN_TOLERANCE = 0.01;
export function goalTolerance(kind: SolveGoalKind, step: number): number {
  return kind === 'margin' ? MARGIN_TOLERANCE : Math.max(0.01, step);
}

export type Solution =
  | {
      status: 'solved';
      /** The solved amount, a whole number of money steps. */
      amount: number;
      /** The goal's figure at that amount, as `computeRoi` gives it. */
      achieved: number;
      result: RoiResult;
      /** False when no amount on the money step lands within the tolerance; `amount` then is the first step past it. */
      withinTolerance: boolean;
    }
  | {
      status: 'unreachable';
      /** The best figure any amount reaches. */
      limit: number;
      message: string;
    };

export type Evaluate = (amount: number) => RoiResult;

/** Prices are searched up to this amount; a margin ceiling is read here. */
export const PRICE_LIMIT = 1e9;
const GRID_POINTS = 48;
const MAX_DEPTH = 64;

export const goalFigure = (kind: SolveGoalKind, result: RoiResult): number =>
  kind === 'margin' ? result.profitMargin * 100 : result.netProfit;

const snapUp = (amount: number, step: number) => fixStep(Math.ceil(amount / step - 1e-9) * step, step);
const snapDown = (amount: number, step: number) => fixStep(Math.floor(amount / step + 1e-9) * step, step);
function fixStep(amount: number, step: number): number {
  const decimals = Math.max(0, Math.ceil(-Math.log10(step) - 1e-9));
  return Number(amount.toFixed(decimals));
}

interface Probe {
  at: number;
  gap: number;
}

/**
 * The lowest amount in [a, b] where gap(x) ≥ 0, for a gap that is linear between finitely many breaks
 * (jumps or kinks). An interval whose midpoint lies on the chord of its ends is taken as one linear piece;
 * anything else is split, so a target reached only between two breaks is still found.
 */
function lowestCrossing(gap: (x: number) => number, a: Probe, b: Probe, minWidth: number, depth = 0): number | null {
  if (a.gap >= 0) return a.at;
  const mid = (a.at + b.at) / 2;
  const m: Probe = { at: mid, gap: gap(mid) };
  const chord = (a.gap + b.gap) / 2;
  const linear = Math.abs(m.gap - chord) <= 1e-9 * (Math.abs(a.gap) + Math.abs(b.gap) + 1);
  if (linear || b.at - a.at <= minWidth || depth >= MAX_DEPTH) {
    if (b.gap < 0) return m.gap >= 0 ? m.at : null;
    const root = a.at + ((0 - a.gap) * (b.at - a.at)) / (b.gap - a.gap);
    return Math.min(Math.max(root, a.at), b.at);
  }
  return lowestCrossing(gap, a, m, minWidth, depth + 1) ?? lowestCrossing(gap, m, b, minWidth, depth + 1);
}

interface Candidate {
  amount: number;
  achieved: number;
  result: RoiResult;
}

/** Of amounts on the money step near a root, the one that meets the goal; see `Solution.withinTolerance`. */
function pickStep(
  candidates: Candidate[],
  goal: SolveGoal,
  tolerance: number,
): Candidate & { withinTolerance: boolean } {
  const close = candidates.filter((item) => Math.abs(item.achieved - goal.value) <= tolerance + 1e-9);
  const atOrAbove = close.find((item) => item.achieved >= goal.value - 1e-9);
  if (atOrAbove) return { ...atOrAbove, withinTolerance: true };
  if (close.length > 0) {
    const nearest = close.reduce((best, item) =>
      Math.abs(item.achieved - goal.value) < Math.abs(best.achieved - goal.value) ? item : best,
    );
    return { ...nearest, withinTolerance: true };
  }
  const reaching = candidates.find((item) => item.achieved >= goal.value) ?? candidates[candidates.length - 1];
  return { ...reaching, withinTolerance: false };
}

/** One decimal, rounded down, so that "约" never claims more than is reachable. */
const down1 = (value: number) => (Math.floor(value * 10 + 1e-6) / 10).toFixed(1);

export function unreachablePriceMessage(kind: SolveGoalKind, limit: number): string {
  if (kind === 'margin') {
    return limit < 0
      ? `该平台费率下任何售价都亏损，利润率最高约 ${down1(limit)}%。`
      : `该平台费率下利润率最高约 ${down1(limit)}%。`;
  }
  return limit < 0
    ? `该平台费率下任何售价都亏损，每单至少亏损约 ${money(-limit)}。`
    : `该平台费率下每单净利润最高约 ${money(limit)}。`;
}

export function unreachableCostMessage(kind: SolveGoalKind, limit: number): string {
  return kind === 'margin'
    ? `当前售价下即使商品成本为 0，利润率也只有约 ${down1(limit)}%。`
    : `当前售价下即使商品成本为 0，每单净利润也只有约 ${money(limit)}。`;
}

/**
 * The lowest price, on the money step, at which `evaluate` reaches the goal. Margins are searched from one
 * money step up (a unit without revenue has no margin), profits from 0.
 */
export function solvePriceWith(evaluate: Evaluate, goal: SolveGoal, step: number): Solution {
  const target = goal.value;
  const tolerance = goalTolerance(goal.kind, step);
  // A margin goal is the same as net profit − target × revenue ≥ 0, which stays piecewise linear in price.
  const gapOf = (result: RoiResult) =>
    goal.kind === 'margin' ? result.netProfit - (target / 100) * result.revenue : result.netProfit - target;
  const gap = (price: number) => gapOf(evaluate(price));
  const start = goal.kind === 'margin' ? step : 0;
  const ratio = Math.pow(PRICE_LIMIT / step, 1 / (GRID_POINTS - 1));
  const grid = Array.from({ length: GRID_POINTS }, (_, index) => step * Math.pow(ratio, index));
  grid[GRID_POINTS - 1] = PRICE_LIMIT;

  // Probed lazily from the bottom up: a reachable goal is found after a handful of grid points.
  const points = [start, ...grid.filter((at) => at > start)];
  const probes: Array<Probe | undefined> = [];
  let best = -Infinity;
  const probeAt = (index: number): Probe => {
    let probe = probes[index];
    if (!probe) {
      const result = evaluate(points[index]);
      best = Math.max(best, goalFigure(goal.kind, result));
      probe = { at: points[index], gap: gapOf(result) };
      probes[index] = probe;
    }
    return probe;
  };
  const firstRoot = (from: number): number | null => {
    let a: Probe = from === start ? probeAt(0) : { at: from, gap: gap(from) };
    for (let index = 1; index < points.length; index += 1) {
      if (points[index] <= from) continue;
      const b = probeAt(index);
      const root = lowestCrossing(gap, a, b, step / 8);
      if (root !== null) return root;
      a = b;
    }
    return a.gap >= 0 ? a.at : null;
  };
  const candidateAt = (amount: number): Candidate => {
    const result = evaluate(amount);
    return { amount, achieved: goalFigure(goal.kind, result), result };
  };

  let from = start;
  // A goal met only inside one money step (a jump right after the root) sends the search further up.
  for (let attempt = 0; attempt < 8 && from < PRICE_LIMIT; attempt += 1) {
    const root = firstRoot(from);
    if (root === null) break;
    const up = Math.max(snapUp(root, step), start);
    const steps = [up - step, up, up + step].map((amount) => fixStep(amount, step)).filter((x) => x >= start);
    const picked = pickStep(steps.map(candidateAt), goal, tolerance);
    if (picked.achieved >= target - tolerance - 1e-9) return { status: 'solved', ...picked };
    from = fixStep(up + 2 * step, step);
  }
  for (let index = 0; index < points.length; index += 1) probeAt(index);
  if (goal.kind === 'margin') {
    // Past the last break a margin only creeps towards its ceiling: the share of each extra unit of price kept.
    const far = evaluate(2 * PRICE_LIMIT).netProfit - evaluate(PRICE_LIMIT).netProfit;
    best = Math.max(best, (far / PRICE_LIMIT) * 100);
  }
  return { status: 'unreachable', limit: best, message: unreachablePriceMessage(goal.kind, best) };
}

/**
 * The highest product cost, on the money step, at which `evaluate` still reaches the goal. No fee model
 * charges a rate on the product cost, but the search does not rely on it: it brackets and bisects.
 */
export function solveMaxCostWith(evaluate: Evaluate, goal: SolveGoal, step: number): Solution {
  const figure = (cost: number) => goalFigure(goal.kind, evaluate(cost));
  const tolerance = goalTolerance(goal.kind, step);
  const atZero = figure(0);
  if (atZero < goal.value - 1e-9) {
    return { status: 'unreachable', limit: atZero, message: unreachableCostMessage(goal.kind, atZero) };
  }
  let low = 0;
  let high = Math.max(step, 1);
  while (figure(high) >= goal.value && high < PRICE_LIMIT) {
    low = high;
    high *= 2;
  }
  if (figure(high) >= goal.value) {
    const result = evaluate(high);
    return { status: 'solved', amount: high, achieved: goalFigure(goal.kind, result), result, withinTolerance: true };
  }
  for (let round = 0; round < 80 && high - low > step / 8; round += 1) {
    const mid = (low + high) / 2;
    if (figure(mid) >= goal.value) low = mid;
    else high = mid;
  }
  // The highest step that still meets the goal; the boundary itself may lie exactly on a step.
  const down = snapDown(low, step);
  const candidates = [down + step, down, down - step]
    .map((amount) => fixStep(amount, step))
    .filter((amount) => amount >= 0)
    .map((amount) => {
      const result = evaluate(amount);
      return { amount, achieved: goalFigure(goal.kind, result), result };
    });
  const meeting = candidates.find((item) => item.achieved >= goal.value - 1e-9) ?? candidates[candidates.length - 1];
  const withinTolerance = Math.abs(meeting.achieved - goal.value) <= tolerance + 1e-9;
  return { status: 'solved', ...meeting, withinTolerance };
}

const withValue = (platform: Pick<PlatformProfile, 'id'>, values: Readonly<RoiValues>, key: string): Evaluate => {
  const copy: RoiValues = { ...values };
  return (amount) => {
    copy[key] = amount;
    return computeRoi(platform, copy);
  };
};

/** The price reaching the goal with every other input as it is. */
export function solvePrice(
  platform: Pick<PlatformProfile, 'id'>,
  values: Readonly<RoiValues>,
  goal: SolveGoal,
  step: number,
): Solution {
  return solvePriceWith(withValue(platform, values, 'price'), goal, step);
}

/** The highest product cost reaching the goal at the current price. */
export function solveMaxCost(
  platform: Pick<PlatformProfile, 'id'>,
  values: Readonly<RoiValues>,
  goal: SolveGoal,
  step: number,
): Solution {
  return solveMaxCostWith(withValue(platform, values, 'cost'), goal, step);
}

/** The lowest price with a net profit of 0 (within 0.01). */
export function solveBreakEvenPrice(
  platform: Pick<PlatformProfile, 'id'>,
  values: Readonly<RoiValues>,
  step: number,
): Solution {
  return solvePrice(platform, values, { kind: 'profit', value: 0 }, step);
}
