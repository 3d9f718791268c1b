// The estimated cost of one run of a flow, by model.
import type { CatalogEntry } from "../graph/catalog";
import type { FlowNode } from "../graph/flowDoc";
import { costByModel, plural, stepCount } from "../graph/rules";

export interface CostLine {
  id: string;
  code: string;
  cost: number;
  c: string;
  /** Width of its bar segment, in percent: its share, at least 2. */
  width: number;
}

export interface CostSummary {
  lines: CostLine[];
  total: number;
  /** "{top code} drives {p}% of the cost · {s} step(s) · {m} model(s)". */
  drives: string;
}

/** Nothing when the flow uses no model (modules included), else the breakdown, largest first. */
export function costSummary(nodes: readonly FlowNode[], catalog: readonly CatalogEntry[]): CostSummary | null {
  const byModel = costByModel(nodes, catalog);
  if (byModel.size === 0) return null;
  const total = [...byModel.values()].reduce((a, b) => a + b, 0);
  const lines = [...byModel.entries()]
    .map(([id, cost]) => {
      const entry = catalog.find((e) => e.id === id);
      return { id, code: entry?.code ?? id, cost, c: entry?.c ?? "#71BEFD", width: Math.max(2, total > 0 ? (cost / total) * 100 : 0) };
    })
    .sort((a, b) => b.cost - a.cost);
  const top = lines[0]!;
  const share = total > 0 ? Math.round((top.cost / total) * 100) : 0;
  return { lines, total, drives: `${top.code} drives ${share}% of the cost · ${plural(stepCount(nodes), "step")} · ${plural(lines.length, "model")}` };
}

/** The counted-up total at time t of a 750 ms cubic ease-out from 0. */
export function countUp(total: number, elapsedMs: number): number {
  const t = Math.min(1, Math.max(0, elapsedMs / 750));
  return total * (1 - (1 - t) ** 3);
}

/** When the i-th bar segment appears: the first after 120 ms, each next 90 ms later. */
export const segmentDelayMs = (i: number) => 120 + 90 * i;
