import { niceCeiling } from "./numbers";

/** Geometry of the charts in drawing units (640 × 310 plots, 140 × 140 donut, 140 × 24 sparklines). */

export const PLOT = { width: 640, height: 310, left: 54, right: 16, top: 16 };
export const PLOT_INNER = PLOT.width - PLOT.left - PLOT.right; // 570

export interface Axis {
  min: number;
  max: number;
}

/** An axis from min(0, smallest) to the nice ceiling of the largest (a zero span counts as 1). */
export function axisOf(values: readonly number[]): Axis {
  const min = Math.min(0, ...values);
  const max = Math.max(niceCeiling(Math.max(...values)), min);
  return { min, max };
}

export function scaleOf(axis: Axis, from: number, to: number): (v: number) => number {
  const span = axis.max - axis.min || 1;
  return (v) => from + ((v - axis.min) / span) * (to - from);
}

/** Horizontal position of point i of n on a line chart. */
export function linePointX(i: number, n: number): number {
  return n === 1 ? PLOT.left + PLOT_INNER / 2 : PLOT.left + (PLOT_INNER * i) / (n - 1);
}

/** The point nearest to the pointer horizontally. */
export function nearestIndex(pointerX: number, n: number): number {
  const i = Math.round(((pointerX - PLOT.left) / PLOT_INNER) * (n - 1));
  return Math.min(n - 1, Math.max(0, Number.isFinite(i) ? i : 0));
}

/** Every k-th category is labelled, k = max(1, ceil(n / 16)). */
export function labelStep(n: number): number {
  return Math.max(1, Math.ceil(n / 16));
}

export const DONUT = { size: 140, radius: 52, width: 15, gap: 2.5 };
export const DONUT_PALETTE = ["#017BF1", "#36A5FD", "#71BEFD", "rgba(113,190,253,.22)", "#BADDFE", "rgba(1,123,241,.45)"];

export interface Slice {
  index: number;
  start: number;
  length: number;
  colour: string;
}

/**
 * Ring slices clockwise from the top, each 2.5 units shorter than its share. A slice shorter than
 * the gap (or negative) draws nothing rather than a negative dash that would paint the whole ring.
 */
export function donutSlices(values: readonly number[]): Slice[] {
  const circumference = 2 * Math.PI * DONUT.radius;
  const sum = values.reduce((s, v) => s + v, 0) || 1;
  const out: Slice[] = [];
  let start = 0;
  values.forEach((v, index) => {
    const share = Math.max(0, v / sum) * circumference;
    const length = share - DONUT.gap;
    if (length > 0) out.push({ index, start, length, colour: DONUT_PALETTE[index % DONUT_PALETTE.length]! });
    start += share;
  });
  return out;
}

/** Least-squares line y = a·x + b, or null when every x is the same or there are fewer than 2 points. */
export function trendLine(points: ReadonlyArray<readonly [number, number]>): { a: number; b: number } | null {
  const n = points.length;
  if (n < 2) return null;
  let sx = 0;
  let sy = 0;
  let sxy = 0;
  let sxx = 0;
  for (const [x, y] of points) {
    sx += x;
    sy += y;
    sxy += x * y;
    sxx += x * x;
  }
  const d = n * sxx - sx * sx;
  if (d === 0) return null;
  const a = (n * sxy - sx * sy) / d;
  return { a, b: (sy - a * sx) / n };
}

/** Sparkline points, 140 × 24. */
export function sparkPoints(values: readonly number[]): Array<[number, number]> {
  const n = values.length;
  const min = Math.min(...values);
  const max = Math.max(...values);
  const span = max - min || 1;
  return values.map((v, i) => [(140 * i) / Math.max(1, n - 1), 24 - (20 * (v - min)) / span - 2]);
}
