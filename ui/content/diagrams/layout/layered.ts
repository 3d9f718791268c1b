import type { ElkNode, LayoutOptions } from "elkjs/lib/elk-api";

/** The layered layout: plain (with optional fixed positions) for tables, nested for flowcharts. */

export interface Point {
  x: number;
  y: number;
}
export interface Box extends Point {
  width: number;
  height: number;
}

export interface LayoutEngine {
  layout(graph: ElkNode): Promise<ElkNode>;
}

export type Direction = "RIGHT" | "DOWN";

export interface LayoutEdge {
  source: string;
  target: string;
}

export interface PlainRequest {
  kind: "plain";
  nodes: Array<{ id: string; width: number; height: number }>;
  edges: LayoutEdge[];
  fixed: Record<string, Point>;
  direction: Direction;
  nodeSpacing: number;
  layerSpacing: number;
}

export interface NestedRequest {
  kind: "nested";
  nodes: Array<{ id: string; width: number; height: number; group: string | null }>;
  groups: Array<{ id: string; parent: string | null }>;
  edges: LayoutEdge[];
  direction: Direction;
}

export type LayoutRequest = PlainRequest | NestedRequest;

export interface LayoutAnswer {
  nodes: Record<string, Point>;
  groups: Record<string, Box>;
  width: number;
  height: number;
}

export function layeredOptions(direction: Direction, nodeSpacing: number, layerSpacing: number, edgeSpacing = 14): LayoutOptions {
  return {
    "elk.algorithm": "layered",
    "elk.direction": direction,
    "elk.layered.crossingMinimization.strategy": "LAYER_SWEEP",
    "elk.layered.crossingMinimization.semiInteractive": "true",
    "elk.layered.nodePlacement.strategy": "NETWORK_SIMPLEX",
    "elk.layered.nodePlacement.favorStraightEdges": "true",
    "elk.edgeRouting": "POLYLINE",
    "elk.spacing.nodeNode": String(nodeSpacing),
    "elk.layered.spacing.nodeNodeBetweenLayers": String(layerSpacing),
    "elk.layered.spacing.edgeNodeBetweenLayers": String(Math.round(layerSpacing * 0.4)),
    "elk.spacing.edgeEdge": String(edgeSpacing),
    "elk.separateConnectedComponents": "true",
    "elk.padding": "[top=24,left=24,bottom=24,right=24]",
  };
}

const INTERACTIVE: LayoutOptions = {
  "elk.layered.cycleBreaking.strategy": "INTERACTIVE",
  "elk.layered.layering.strategy": "INTERACTIVE",
};

type Sized = Record<string, Box>;

async function runPlain(engine: LayoutEngine, req: PlainRequest, hints: Record<string, Point> | null): Promise<Sized> {
  const ids = new Set(req.nodes.map((n) => n.id));
  const graph: ElkNode = {
    id: "root",
    layoutOptions: { ...layeredOptions(req.direction, req.nodeSpacing, req.layerSpacing), ...(hints ? INTERACTIVE : {}) },
    children: req.nodes.map((n) => ({
      id: n.id,
      width: n.width,
      height: n.height,
      ...(hints?.[n.id] ? { x: hints[n.id]!.x, y: hints[n.id]!.y } : {}),
    })),
    edges: req.edges
      .filter((e) => ids.has(e.source) && ids.has(e.target))
      .map((e, i) => ({ id: `e${i}`, sources: [e.source], targets: [e.target] })),
  };
  const out = await engine.layout(graph);
  const boxes: Sized = {};
  for (const c of out.children ?? []) boxes[c.id] = { x: c.x ?? 0, y: c.y ?? 0, width: c.width ?? 0, height: c.height ?? 0 };
  return boxes;
}

const OVERLAP_MARGIN = 18;

/** Pushes free nodes off fixed ones (18-unit margin), up to four passes. */
export function resolveOverlaps(boxes: Sized, fixed: ReadonlySet<string>): Sized {
  const out: Sized = {};
  for (const [id, b] of Object.entries(boxes)) out[id] = { ...b };
  for (let pass = 0; pass < 4; pass++) {
    let moved = false;
    for (const [id, f] of Object.entries(out)) {
      if (fixed.has(id)) continue;
      for (const fid of fixed) {
        const x = out[fid];
        if (!x) continue;
        const ox = Math.min(f.x + f.width, x.x + x.width + OVERLAP_MARGIN) - Math.max(f.x, x.x - OVERLAP_MARGIN);
        const oy = Math.min(f.y + f.height, x.y + x.height + OVERLAP_MARGIN) - Math.max(f.y, x.y - OVERLAP_MARGIN);
        if (ox <= 0 || oy <= 0) continue;
        if (ox < oy) f.x += f.x + f.width / 2 < x.x + x.width / 2 ? -ox : ox;
        else f.y += f.y + f.height / 2 < x.y + x.height / 2 ? -oy : oy;
        moved = true;
      }
    }
    if (!moved) break;
  }
  return out;
}

const centre = (b: Box): Point => ({ x: b.x + b.width / 2, y: b.y + b.height / 2 });

function properlyCross(a: Point, b: Point, c: Point, d: Point): boolean {
  const orient = (p: Point, q: Point, r: Point) => (q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x);
  const d1 = orient(c, d, a);
  const d2 = orient(c, d, b);
  const d3 = orient(a, b, c);
  const d4 = orient(a, b, d);
  return d1 * d2 < 0 && d3 * d4 < 0;
}

/** Pairs of edges, as straight segments between node centres, that properly cross; shared nodes excluded. */
export function countCrossings(boxes: Sized, edges: readonly LayoutEdge[]): number {
  const segs = edges
    .filter((e) => boxes[e.source] && boxes[e.target])
    .map((e) => ({ e, a: centre(boxes[e.source]!), b: centre(boxes[e.target]!) }));
  let count = 0;
  for (let i = 0; i < segs.length; i++) {
    for (let j = i + 1; j < segs.length; j++) {
      const s = segs[i]!;
      const t = segs[j]!;
      if (s.e.source === t.e.source || s.e.source === t.e.target || s.e.target === t.e.source || s.e.target === t.e.target) continue;
      if (properlyCross(s.a, s.b, t.a, t.b)) count++;
    }
  }
  return count;
}

function toAnswer(boxes: Sized): LayoutAnswer {
  const nodes: Record<string, Point> = {};
  let width = 1;
  let height = 1;
  for (const [id, b] of Object.entries(boxes)) {
    nodes[id] = { x: b.x, y: b.y };
    width = Math.max(width, b.x + b.width);
    height = Math.max(height, b.y + b.height);
  }
  return { nodes, groups: {}, width, height };
}

/** Free layout, then (with fixed nodes) the better of "free layout, fixed moved" and an interactive second run. */
export async function layoutPlain(engine: LayoutEngine, req: PlainRequest): Promise<LayoutAnswer> {
  const free = await runPlain(engine, req, null);
  const fixedIds = new Set(Object.keys(req.fixed).filter((id) => free[id]));
  if (fixedIds.size === 0) return toAnswer(free);
  const moved: Sized = {};
  for (const [id, b] of Object.entries(free)) moved[id] = fixedIds.has(id) ? { ...b, ...req.fixed[id]! } : b;
  const a = resolveOverlaps(moved, fixedIds);
  if (fixedIds.size === Object.keys(free).length) return toAnswer(a);
  const hints: Record<string, Point> = {};
  for (const [id, box] of Object.entries(a)) hints[id] = { x: box.x, y: box.y };
  const second = await runPlain(engine, req, hints);
  let dx = 0;
  let dy = 0;
  for (const id of fixedIds) {
    dx += req.fixed[id]!.x - (second[id]?.x ?? 0);
    dy += req.fixed[id]!.y - (second[id]?.y ?? 0);
  }
  dx = Math.round(dx / fixedIds.size);
  dy = Math.round(dy / fixedIds.size);
  const shifted: Sized = {};
  for (const [id, box] of Object.entries(second)) {
    shifted[id] = fixedIds.has(id) ? { ...box, ...req.fixed[id]! } : { ...box, x: box.x + dx, y: box.y + dy };
  }
  const b = resolveOverlaps(shifted, fixedIds);
  return toAnswer(countCrossings(b, req.edges) < countCrossings(a, req.edges) ? b : a);
}

const NODE = "n:";
const GROUP = "g:";

/** Groups become containers; ids are namespaced so a node and a group may share a name. */
export async function layoutNested(engine: LayoutEngine, req: NestedRequest): Promise<LayoutAnswer> {
  const containers = new Map<string, ElkNode>();
  for (const g of req.groups) {
    containers.set(g.id, {
      id: GROUP + g.id,
      layoutOptions: {
        "elk.padding": "[top=44,left=18,bottom=18,right=18]",
        "elk.spacing.nodeNode": "34",
      },
      children: [],
    });
  }
  const root: ElkNode = {
    id: "root",
    layoutOptions: { ...layeredOptions(req.direction, 34, 90, 12), "elk.hierarchyHandling": "INCLUDE_CHILDREN" },
    children: [],
    edges: [],
  };
  for (const g of req.groups) {
    const parent = g.parent !== null ? containers.get(g.parent) : undefined;
    (parent ?? root).children!.push(containers.get(g.id)!);
  }
  for (const n of req.nodes) {
    const parent = n.group !== null ? containers.get(n.group) : undefined;
    (parent ?? root).children!.push({ id: NODE + n.id, width: n.width, height: n.height });
  }
  const known = new Set(req.nodes.map((n) => n.id));
  root.edges = req.edges
    .filter((e) => known.has(e.source) && known.has(e.target))
    .map((e, i) => ({ id: `e${i}`, sources: [NODE + e.source], targets: [NODE + e.target] }));
  const out = await engine.layout(root);
  const answer: LayoutAnswer = { nodes: {}, groups: {}, width: out.width ?? 1, height: out.height ?? 1 };
  const walk = (node: ElkNode, ox: number, oy: number) => {
    for (const c of node.children ?? []) {
      const x = ox + (c.x ?? 0);
      const y = oy + (c.y ?? 0);
      if (c.id.startsWith(NODE)) answer.nodes[c.id.slice(NODE.length)] = { x, y };
      else if (c.id.startsWith(GROUP)) {
        answer.groups[c.id.slice(GROUP.length)] = { x, y, width: c.width ?? 0, height: c.height ?? 0 };
        walk(c, x, y);
      }
    }
  };
  walk(out, 0, 0);
  return answer;
}

export function runLayout(engine: LayoutEngine, req: LayoutRequest): Promise<LayoutAnswer> {
  return req.kind === "plain" ? layoutPlain(engine, req) : layoutNested(engine, req);
}
