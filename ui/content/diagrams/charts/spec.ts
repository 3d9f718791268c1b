import { formatNumber } from "./numbers";

export type ChartType = "line" | "bars" | "columns" | "donut" | "scatter" | "sparks";
export type Item = [string, number];

export interface LineSpec {
  type: "line";
  y: number[];
  x?: Array<string | number>;
  title?: string;
  xLabel?: string;
  yLabel?: string;
}
export interface BarsSpec {
  type: "bars";
  items: Item[];
  title?: string;
  unit?: string;
}
export interface ColumnsSpec {
  type: "columns";
  items: Item[];
  title?: string;
}
export interface DonutSpec {
  type: "donut";
  items: Item[];
  title?: string;
  center?: string;
  centerSub?: string;
}
export interface ScatterSpec {
  type: "scatter";
  points: Array<[number, number]>;
  title?: string;
  trend?: boolean;
}
export interface Spark {
  label: string;
  value: string;
  points: number[];
  delta?: string;
}
export interface SparksSpec {
  type: "sparks";
  items: Spark[];
  title?: string;
}
export type ChartSpec = LineSpec | BarsSpec | ColumnsSpec | DonutSpec | ScatterSpec | SparksSpec;

type Json = Record<string, unknown>;

const isFiniteNumber = (v: unknown): v is number => typeof v === "number" && Number.isFinite(v);
const text = (v: unknown): string | undefined => (typeof v === "string" ? v : undefined);

function numberList(v: unknown): number[] | null {
  if (!Array.isArray(v) || v.length === 0 || !v.every(isFiniteNumber)) return null;
  return v as number[];
}

function itemList(v: unknown): Item[] | null {
  if (!Array.isArray(v) || v.length === 0) return null;
  const items: Item[] = [];
  for (const pair of v) {
    if (!Array.isArray(pair) || pair.length !== 2 || typeof pair[0] !== "string" || !isFiniteNumber(pair[1])) return null;
    items.push([pair[0], pair[1]]);
  }
  return items;
}

function withOptional<T extends object>(spec: T, source: Json, keys: readonly string[]): T {
  const out: Record<string, unknown> = { ...(spec as Record<string, unknown>) };
  for (const key of keys) {
    const value = text(source[key]);
    if (value !== undefined) out[key] = value;
  }
  return out as T;
}

/** Validates a decoded chart description: the chart, or null when it is not one of the six shapes. */
export function validateChartSpec(value: unknown): ChartSpec | null {
  if (typeof value !== "object" || value === null || Array.isArray(value)) return null;
  const o = value as Json;
  switch (o.type) {
    case "line": {
      const y = numberList(o.y);
      if (!y) return null;
      const spec: LineSpec = { type: "line", y };
      if (Array.isArray(o.x) && o.x.every((v) => typeof v === "string" || isFiniteNumber(v))) {
        spec.x = o.x as Array<string | number>;
      }
      return withOptional(spec, o, ["title", "xLabel", "yLabel"]);
    }
    case "bars":
    case "columns":
    case "donut": {
      const items = itemList(o.items);
      if (!items) return null;
      if (o.type === "bars") return withOptional<BarsSpec>({ type: "bars", items }, o, ["title", "unit"]);
      if (o.type === "columns") return withOptional<ColumnsSpec>({ type: "columns", items }, o, ["title"]);
      return withOptional<DonutSpec>({ type: "donut", items }, o, ["title", "center", "centerSub"]);
    }
    case "scatter": {
      const list = o.points;
      if (!Array.isArray(list) || list.length === 0) return null;
      const points: Array<[number, number]> = [];
      for (const p of list) {
        if (!Array.isArray(p) || p.length !== 2 || !isFiniteNumber(p[0]) || !isFiniteNumber(p[1])) return null;
        points.push([p[0], p[1]]);
      }
      const spec: ScatterSpec = withOptional<ScatterSpec>({ type: "scatter", points }, o, ["title"]);
      if (o.trend === true) spec.trend = true;
      return spec;
    }
    case "sparks": {
      const list = o.items;
      if (!Array.isArray(list) || list.length === 0) return null;
      const items: Spark[] = [];
      for (const entry of list) {
        if (typeof entry !== "object" || entry === null || Array.isArray(entry)) return null;
        const e = entry as Json;
        const label = text(e.label);
        const val = text(e.value);
        const points = numberList(e.points);
        if (label === undefined || val === undefined || !points) return null;
        const spark: Spark = { label, value: val, points };
        const delta = text(e.delta);
        if (delta !== undefined) spark.delta = delta;
        items.push(spark);
      }
      return withOptional<SparksSpec>({ type: "sparks", items }, o, ["title"]);
    }
    default:
      return null;
  }
}

/** A "chart" fence's text: the chart it describes, or null. */
export function parseChartFence(source: string): ChartSpec | null {
  try {
    return validateChartSpec(JSON.parse(source));
  } catch {
    return null;
  }
}

const NUMBER = /^[-+]?(?:\d+(?:\.\d*)?|\.\d+)(?:[eE][-+]?\d+)?$/;

/** Strict decimal reading: "1.2.3", "", "0x10" are not numbers. */
function readNumber(raw: string): number {
  const t = raw.trim();
  return NUMBER.test(t) ? Number(t) : Number.NaN;
}

const splitLines = (source: string) => source.split(/\r\n|\r|\n/).map((l) => l.trim());

export function pieToDonut(source: string): DonutSpec | null {
  const lines = splitLines(source);
  const first = lines.findIndex((l) => l !== "");
  if (first < 0 || !/^pie(?:\s|$)/.test(lines[first]!)) return null;
  let title: string | undefined;
  const items: Item[] = [];
  for (const line of lines.slice(first)) {
    const t = /^(?:pie\s+)?(?:showData\s+)?title\s+(.*)$/.exec(line);
    if (t) {
      title = t[1]!.trim();
      continue;
    }
    const item = /^"([^"]*)"\s*:\s*(.+)$/.exec(line);
    if (item) {
      const value = readNumber(item[2]!);
      if (!Number.isFinite(value)) return null;
      items.push([item[1]!, value]);
    }
  }
  if (items.length === 0) return null;
  const sum = items.reduce((s, [, v]) => s + v, 0);
  const spec: DonutSpec = { type: "donut", items, center: formatNumber(sum), centerSub: "total" };
  if (title !== undefined) spec.title = title;
  return spec;
}

const NUM = String.raw`[-+]?(?:\d+(?:\.\d*)?|\.\d+)`;
const QUOTED_LABEL = String.raw`(?:\s+"([^"]*)")?`;

export function xyToChart(source: string): LineSpec | ColumnsSpec | null {
  const lines = splitLines(source).filter((l) => l !== "");
  if (lines.length === 0 || !/^xychart(?:-beta)?$/.test(lines[0]!)) return null;
  let title: string | undefined;
  let xLabel: string | undefined;
  let yLabel: string | undefined;
  let categories: Array<string | number> | null = null;
  const series: Array<{ kind: "line" | "bar"; values: number[] }> = [];
  for (const line of lines.slice(1)) {
    let m: RegExpExecArray | null;
    if ((m = /^title(?:\s+(.*))?$/.exec(line))) {
      const raw = (m[1] ?? "").trim();
      const q = /^"([^"]*)"$/.exec(raw);
      title = q ? q[1]! : raw;
    } else if ((m = new RegExp(`^x-axis${QUOTED_LABEL}\\s*\\[(.*)\\]$`).exec(line))) {
      if (m[1] !== undefined) xLabel = m[1];
      const cats = m[2]!
        .split(",")
        .map((c) => c.trim().replace(/^"(.*)"$/, "$1").trim())
        .filter((c) => c !== "");
      if (cats.length === 0) return null;
      categories = cats.map((c) => (Number.isFinite(readNumber(c)) ? readNumber(c) : c));
    } else if ((m = new RegExp(`^x-axis${QUOTED_LABEL}\\s+${NUM}\\s*-->\\s*${NUM}$`).exec(line))) {
      if (m[1] !== undefined) xLabel = m[1];
    } else if ((m = new RegExp(`^y-axis${QUOTED_LABEL}(?:\\s+${NUM}\\s*-->\\s*${NUM})?$`).exec(line))) {
      if (m[1] !== undefined) yLabel = m[1];
    } else if ((m = /^(line|bar)(?:\s+"[^"]*")?\s*\[(.*)\]$/.exec(line))) {
      const values = m[2]!.split(",").map(readNumber);
      if (!values.every(Number.isFinite)) return null;
      series.push({ kind: m[1] as "line" | "bar", values });
    } else {
      return null;
    }
  }
  if (series.length !== 1) return null;
  const { kind, values } = series[0]!;
  const xs: Array<string | number> =
    categories && categories.length === values.length ? categories : values.map((_, i) => i);
  if (kind === "line") {
    const spec: LineSpec = { type: "line", x: xs, y: values };
    if (title !== undefined) spec.title = title;
    if (xLabel !== undefined) spec.xLabel = xLabel;
    if (yLabel !== undefined) spec.yLabel = yLabel;
    return spec;
  }
  const spec: ColumnsSpec = { type: "columns", items: values.map((v, i) => [String(xs[i]), v]) };
  if (title !== undefined) spec.title = title;
  return spec;
}

/** A "mermaid" fence's text as a chart: pie → donut, xychart → line or columns, else null. */
export function convertMermaidChart(source: string): ChartSpec | null {
  return pieToDonut(source) ?? xyToChart(source);
}
