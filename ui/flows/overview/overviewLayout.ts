// Where the read-only overview draws a flow: the task on the left, the steps and modules in a
// column, the models they route to in the next, the result on the right; and what each shows.
import type { CatalogEntry } from "../graph/catalog";
import type { ActionNode, Edge, FlowNode, ModuleNode } from "../graph/flowDoc";
import { costText, flowCost, modulePlaceholder, plural, stepCount } from "../graph/rules";

export const CANVAS = { w: 1600, h: 1000 };
const MID = 500;

export type LiveState = "active" | "done" | "failed" | "wait";

/** Depth of each node: all start at 0, each edge raises its target past its source. */
export function overviewDepths(nodes: readonly FlowNode[], edges: readonly Edge[]): Map<string, number> {
  const depth = new Map(nodes.map((n) => [n.id, 0]));
  for (let round = 0; round <= nodes.length; round++) {
    for (const [a, b] of edges) {
      const da = depth.get(a);
      const db = depth.get(b);
      if (da !== undefined && db !== undefined && da + 1 > db) depth.set(b, da + 1);
    }
  }
  return depth;
}

export interface Placed<T> {
  node: T;
  y: number;
}

export interface OverviewLayout {
  items: Placed<ActionNode | ModuleNode>[];
  models: { id: string; y: number }[];
  task: FlowNode | undefined;
  output: FlowNode | undefined;
}

const spread = (i: number, n: number, top: number, span: number) => (n === 1 ? MID : top + (i * span) / (n - 1));

export function overviewLayout(nodes: readonly FlowNode[], edges: readonly Edge[]): OverviewLayout {
  const depth = overviewDepths(nodes, edges);
  const items = nodes
    .map((node, order) => ({ node, order }))
    .filter((x): x is { node: ActionNode | ModuleNode; order: number } => x.node.type === "action" || x.node.type === "module")
    .sort((a, b) => (depth.get(a.node.id) ?? 0) - (depth.get(b.node.id) ?? 0) || a.order - b.order)
    .map((x) => x.node);
  const modelIds: string[] = [];
  for (const n of nodes) if (n.type === "action") for (const m of n.models ?? []) if (!modelIds.includes(m)) modelIds.push(m);
  return {
    items: items.map((node, i) => ({ node, y: spread(i, items.length, 110, 740) })),
    models: modelIds.map((id, j) => ({ id, y: spread(j, modelIds.length, 100, 770) })),
    task: nodes.find((n) => n.type === "task"),
    output: nodes.find((n) => n.type === "output"),
  };
}

export const COLUMN = { task: 170, items: 560, models: 1135, output: 1440 };

/** A cubic curve leaving and entering horizontally, its control points half the run in from each end. */
export function curve(x1: number, y1: number, x2: number, y2: number): string {
  const h = (x2 - x1) / 2;
  return `M ${x1} ${y1} C ${x1 + h} ${y1}, ${x2 - h} ${y2}, ${x2} ${y2}`;
}

export interface Connection {
  key: string;
  d: string;
  /** The item whose state the connection takes, if any. */
  item?: string;
  model?: string;
  colour?: string;
}

export function connections(layout: OverviewLayout, catalog: ReadonlyMap<string, CatalogEntry>): Connection[] {
  const out: Connection[] = [];
  const modelY = new Map(layout.models.map((m) => [m.id, m.y]));
  for (const { node, y } of layout.items) {
    out.push({ key: `task-${node.id}`, d: curve(216, MID, 548, y), item: node.id });
    if (node.type === "action") {
      for (const m of new Set(node.models ?? [])) out.push({ key: `${node.id}-${m}`, d: curve(652, y, 1123, modelY.get(m) ?? MID), item: node.id, model: m, colour: catalog.get(m)?.c });
    } else {
      out.push({ key: `${node.id}-out`, d: curve(708, y, 1410, MID), item: node.id });
    }
  }
  for (const m of layout.models) out.push({ key: `${m.id}-out`, d: curve(1147, m.y, 1410, MID), model: m.id, colour: catalog.get(m.id)?.c });
  return out;
}

/** White space collapsed, cut to 38 characters with an ellipsis. */
export function cut38(text: string): string {
  const flat = text.replace(/\s+/g, " ").trim();
  return flat.length > 38 ? `${flat.slice(0, 37)}…` : flat;
}


/** The task terminal's second line: its brief, else its sub. */
export const taskLine = (task: FlowNode | undefined) => cut38((task?.type === "task" && task.brief?.trim() ? task.brief : (task as { sub?: string } | undefined)?.sub) ?? "");

/** A module's title and "▸ {n} step(s) · {cost}" from its sub-flow or its placeholder figures. */
export function moduleFace(node: ModuleNode, catalog: readonly CatalogEntry[]): { title: string; line: string } {
  const nodes = node.subflow?.nodes ?? [];
  const figures = nodes.length > 0 ? { steps: stepCount(nodes), cost: flowCost(nodes, catalog) } : modulePlaceholder(node.label ?? "");
  return { title: node.subflow?.title || node.label || "", line: `▸ ${plural(figures.steps, "step")} · ${costText(figures.cost)}` };
}

/** A model's code (else its id) and its role with its cost when the catalogue prices it. */
export function modelFace(id: string, entry: CatalogEntry | undefined): { code: string; line: string } {
  const role = entry?.role ?? "";
  return { code: entry?.code ?? id, line: entry?.cost !== undefined ? `${role}  ·  ${costText(entry.cost)}` : role };
}

/** A model is active when any step using it is, else failed, else done, else waiting. */
export function modelState(id: string, items: readonly Placed<ActionNode | ModuleNode>[], live: ReadonlyMap<string, LiveState>): LiveState {
  const states = items.filter(({ node }) => node.type === "action" && (node.models ?? []).includes(id)).map(({ node }) => live.get(node.id) ?? "wait");
  for (const s of ["active", "failed", "done"] as const) if (states.includes(s)) return s;
  return "wait";
}
