// Rules over a flow's graph: what may be connected, step numbering, step
// counts and costs.
import type { ActionNode, Edge, FlowNode } from "./flowDoc";

export type ConnectResult = "ok" | "cycle" | "task" | "dup";

/** Whether the edge from → to may be added to the graph, and why not. */
export function connectRule(nodes: readonly FlowNode[], edges: readonly Edge[], from: string, to: string): ConnectResult {
  const target = nodes.find((n) => n.id === to);
  if (from === to || !target) return "cycle";
  if (target.type === "task") return "task";
  if (edges.some(([a, b]) => a === from && b === to)) return "dup";
  if (reaches(edges, to, from)) return "cycle";
  return "ok";
}

function reaches(edges: readonly Edge[], start: string, goal: string): boolean {
  const next = new Map<string, string[]>();
  for (const [a, b] of edges) next.set(a, [...(next.get(a) ?? []), b]);
  const seen = new Set<string>([start]);
  const queue = [start];
  while (queue.length) {
    const at = queue.pop()!;
    if (at === goal) return true;
    for (const n of next.get(at) ?? []) {
      if (!seen.has(n)) {
        seen.add(n);
        queue.push(n);
      }
    }
  }
  return false;
}

/** Longest-path depth from the task node; nodes it does not reach stay −1. */
export function depths(nodes: readonly FlowNode[], edges: readonly Edge[]): Map<string, number> {
  const depth = new Map<string, number>();
  for (const n of nodes) depth.set(n.id, n.type === "task" ? 0 : -1);
  for (let round = 0; round <= nodes.length; round++) {
    let changed = false;
    for (const [a, b] of edges) {
      const da = depth.get(a);
      const db = depth.get(b);
      if (da === undefined || db === undefined || da < 0) continue;
      if (da + 1 > db) {
        depth.set(b, da + 1);
        changed = true;
      }
    }
    if (!changed) break;
  }
  return depth;
}

/** Two-digit step numbers ("01", "02", …) of the action nodes the task reaches. */
export function stepOrdinals(flow: { nodes: readonly FlowNode[]; edges: readonly Edge[] }): Map<string, string> {
  const out = new Map<string, string>();
  const d = depths(flow.nodes, flow.edges);
  for (const n of flow.nodes) {
    const depth = d.get(n.id) ?? -1;
    if (n.type === "action" && depth > 0) out.set(n.id, String(depth).padStart(2, "0"));
  }
  return out;
}

/** The numbered action nodes in step order. */
export function orderedSteps(flow: { nodes: readonly FlowNode[]; edges: readonly Edge[] }): ActionNode[] {
  const ord = stepOrdinals(flow);
  return flow.nodes
    .filter((n): n is ActionNode => n.type === "action" && ord.has(n.id))
    .sort((a, b) => ord.get(a.id)!.localeCompare(ord.get(b.id)!));
}

/** Action nodes count one; modules count the steps of their sub-flow. */
export function stepCount(nodes: readonly FlowNode[]): number {
  let n = 0;
  for (const node of nodes) {
    if (node.type === "action") n += 1;
    else if (node.type === "module") n += stepCount(node.subflow?.nodes ?? []);
  }
  return n;
}

/** The Java-style string hash over UTF-16 code units, as a signed 32-bit integer. */
export function labelHash(label: string): number {
  let h = 0;
  for (let i = 0; i < label.length; i++) h = (Math.imul(h, 31) + label.charCodeAt(i)) | 0;
  return h;
}

/** Stand-in figures of a module with no steps yet: the same label always gives the same figures. */
export function modulePlaceholder(label: string): { steps: number; cost: number } {
  const h = Math.abs(labelHash(label));
  const steps = 5 + (h % 6);
  return { steps, cost: steps * 0.09 + (h % 30) / 1000 };
}

/** Every model id of every step, first occurrence first, modules included. */
export function modelsUsed(nodes: readonly FlowNode[]): string[] {
  const seen = new Set<string>();
  const walk = (list: readonly FlowNode[]) => {
    for (const n of list) {
      if (n.type === "action") for (const m of n.models ?? []) seen.add(m);
      else if (n.type === "module") walk(n.subflow?.nodes ?? []);
    }
  };
  walk(nodes);
  return [...seen];
}

export interface Priced {
  id: string;
  cost?: number;
}

/** The cost of one run of the steps, split by model id (models without a price count 0). */
export function costByModel(nodes: readonly FlowNode[], catalog: readonly Priced[]): Map<string, number> {
  const price = new Map(catalog.map((e) => [e.id, e.cost ?? 0]));
  const out = new Map<string, number>();
  const walk = (list: readonly FlowNode[]) => {
    for (const n of list) {
      if (n.type === "action") for (const m of n.models ?? []) out.set(m, (out.get(m) ?? 0) + (price.get(m) ?? 0));
      else if (n.type === "module") walk(n.subflow?.nodes ?? []);
    }
  };
  walk(nodes);
  return out;
}

/** "1 step", "3 steps". */
export const plural = (n: number, one: string) => `${n} ${one}${n === 1 ? "" : "s"}`;

/** A cost as the flow's views write it: "free" below half a tenth of a cent, else dollars with three decimals. */
export const costText = (cost: number) => (cost < 0.0005 ? "free" : `$${cost.toFixed(3)}`);

/** The cost of one run of the steps. */
export function flowCost(nodes: readonly FlowNode[], catalog: readonly Priced[]): number {
  let total = 0;
  for (const v of costByModel(nodes, catalog).values()) total += v;
  return total;
}
