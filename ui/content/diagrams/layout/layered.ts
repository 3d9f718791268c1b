import { layOut } from "./engine/engine";
import type { Box, Direction, EngineGraph, Point } from "./engine/graph";

/** The layered layout: plain (with optional fixed positions) for tables, nested for flowcharts. */

export type { Box, Direction, Point };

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

const PADDING = 24;

type Sized = Record<string, Box>;

// The engine leaves out edges whose ends are not among the nodes.
function runPlain(req: PlainRequest, hints: Record<string, Point> | null): Sized {
  const graph: EngineGraph = {
    nodes: req.nodes.map((n) => ({ id: n.id, width: n.width, height: n.height, group: null, ...(hints?.[n.id] ? { hint: hints[n.id] } : {}) })),
    groups: [],
    edges: req.edges,
    direction: req.direction,
    nodeSpacing: req.nodeSpacing,
    layerSpacing: req.layerSpacing,
    edgeSpacing: 14,
    padding: PADDING,
    groupPadding: { top: 0, side: 0, bottom: 0 },
  };
  return layOut(graph).nodes;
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
export function layoutPlain(req: PlainRequest): LayoutAnswer {
  const free = runPlain(req, null);
  const fixedIds = new Set(Object.keys(req.fixed).filter((id) => free[id]));
  if (fixedIds.size === 0) return toAnswer(free);
  const moved: Sized = {};
  for (const [id, b] of Object.entries(free)) moved[id] = fixedIds.has(id) ? { ...b, ...req.fixed[id]! } : b;
  const a = resolveOverlaps(moved, fixedIds);
  if (fixedIds.size === Object.keys(free).length) return toAnswer(a);
  const hints: Record<string, Point> = {};
  for (const [id, box] of Object.entries(a)) hints[id] = { x: box.x, y: box.y };
  const second = runPlain(req, hints);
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

/** Groups become frames around what they hold, nested in their parents. */
export function layoutNested(req: NestedRequest): LayoutAnswer {
  const out = layOut({
    nodes: req.nodes.map((n) => ({ id: n.id, width: n.width, height: n.height, group: n.group })),
    groups: req.groups,
    edges: req.edges,
    direction: req.direction,
    nodeSpacing: 34,
    layerSpacing: 90,
    edgeSpacing: 12,
    padding: PADDING,
    groupPadding: { top: 44, side: 18, bottom: 18 },
  });
  const nodes: Record<string, Point> = {};
  for (const [id, b] of Object.entries(out.nodes)) nodes[id] = { x: b.x, y: b.y };
  return { nodes, groups: out.groups, width: out.width, height: out.height };
}

export function runLayout(req: LayoutRequest): LayoutAnswer {
  return req.kind === "plain" ? layoutPlain(req) : layoutNested(req);
}
