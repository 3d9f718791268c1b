// The client's flow document: nodes of a task, steps, modules and an output,
// joined by [from, to] edges.
import type { FlowRecord } from "../flowRecord";

export interface Chip {
  c: string;
  v: string;
}

interface NodeBase {
  id: string;
  x: number;
  y: number;
  label?: string;
}

export interface TaskNode extends NodeBase {
  type: "task";
  sub?: string;
  brief?: string;
  attach?: Chip[];
}

export interface ActionNode extends NodeBase {
  type: "action";
  cap?: string;
  agent?: string;
  models?: string[];
  brief?: string;
  review?: string | null;
  iters?: number;
  gate?: unknown;
}

export interface SubFlow {
  title?: string;
  nodes: FlowNode[];
  edges: Edge[];
}

export interface ModuleNode extends NodeBase {
  type: "module";
  cap?: string;
  subflow?: SubFlow;
}

export interface OutputNode extends NodeBase {
  type: "output";
  sub?: string;
}

export type FlowNode = TaskNode | ActionNode | ModuleNode | OutputNode;
export type Edge = [string, string];

export interface FlowDoc {
  title: string;
  nodes: FlowNode[];
  edges: Edge[];
}

/**
 * The flow of a wire record: its title, nodes (none when absent) and the first two ends of each
 * edge. A node stored without a place (a flow written by another client) is set in a row, in
 * node order, so every node can be drawn and reached.
 */
export function toFlowDoc(record: Pick<FlowRecord, "title" | "graph">): FlowDoc {
  const graph = record.graph as { nodes?: unknown[]; edges?: unknown[][] } | undefined;
  const nodes = structuredClone((graph?.nodes ?? []) as FlowNode[]).map((n, i) =>
    Number.isFinite(n.x) && Number.isFinite(n.y) ? n : { ...n, x: 220 + i * 300, y: 520 },
  );
  return {
    title: record.title,
    nodes,
    edges: (graph?.edges ?? []).map((e) => [String(e[0]), String(e[1])] as Edge),
  };
}

/** The flow "New flow" starts from, and what an empty module opens to. */
export function defaultFlow(): FlowDoc {
  return {
    title: "New flow",
    nodes: [
      { id: "task", type: "task", x: 220, y: 520, label: "Task", sub: "describe it", brief: "" },
      { id: "run", type: "action", x: 700, y: 520, label: "Execute", cap: "run on a model", agent: "head-of-architecture", models: [] },
      { id: "out", type: "output", x: 1180, y: 520, label: "Result", sub: "not run yet" },
    ],
    edges: [
      ["task", "run"],
      ["run", "out"],
    ],
  };
}

/** Four random base-36 characters. */
export function randomSuffix(random: () => number = Math.random): string {
  let out = "";
  for (let i = 0; i < 4; i++) out += Math.floor(random() * 36).toString(36);
  return out;
}

/** A new node id: the prefix and a random suffix, drawn again while it names a node already in the flow. */
export function freshNodeId(prefix: string, taken: Iterable<string>, random: () => number = Math.random): string {
  const used = new Set(taken);
  for (;;) {
    const id = prefix + randomSuffix(random);
    if (!used.has(id)) return id;
  }
}
