import { indexGraph, type Box, type EngineAnswer, type EngineGraph, type Indexed } from "./graph";
import { buildLayers, MARKER, NODE, orderLayers, POINT, type Layered } from "./order";
import { placeAlong } from "./place";
import { breakCycles } from "./ranks";
import { simplexRanks } from "./simplex";

/**
 * The layered layout: cycles broken, layers assigned, layers ordered to cut crossings, then places
 * along and across the layers, with groups drawn as frames around what they hold. Without groups,
 * each connected part is laid out alone and the parts are packed in rows.
 */
export function layOut(graph: EngineGraph): EngineAnswer {
  if (graph.groups.length === 0) {
    const parts = connectedParts(graph);
    if (parts.length > 1) return pack(graph, parts.map((p) => layOutOne(p, 0)));
  }
  return layOutOne(graph, graph.padding);
}

function connectedParts(graph: EngineGraph): EngineGraph[] {
  const index = new Map(graph.nodes.map((n, i) => [n.id, i]));
  const root = graph.nodes.map((_, i) => i);
  const find = (i: number): number => {
    while (root[i] !== i) i = root[i] = root[root[i]!]!;
    return i;
  };
  for (const e of graph.edges) {
    const s = index.get(e.source);
    const t = index.get(e.target);
    if (s !== undefined && t !== undefined) root[find(s)] = find(t);
  }
  const parts = new Map<number, EngineGraph>();
  graph.nodes.forEach((n, i) => {
    const r = find(i);
    if (!parts.has(r)) parts.set(r, { ...graph, nodes: [], edges: [] });
    parts.get(r)!.nodes.push(n);
  });
  for (const e of graph.edges) {
    const s = index.get(e.source);
    if (s !== undefined && index.has(e.target)) parts.get(find(s))!.edges.push(e);
  }
  // The largest first; equal ones in the order their first node came.
  return [...parts.values()].sort((a, b) => b.nodes.length - a.nodes.length);
}

/** Parts side by side in rows about as wide as the whole is tall. */
function pack(graph: EngineGraph, parts: EngineAnswer[]): EngineAnswer {
  const gap = graph.nodeSpacing;
  const area = parts.reduce((sum, p) => sum + (p.width + gap) * (p.height + gap), 0);
  const rowWidth = Math.max(Math.sqrt(area * 1.6), ...parts.map((p) => p.width));
  const out: EngineAnswer = { nodes: {}, groups: {}, width: 1, height: 1 };
  let x = 0;
  let y = 0;
  let rowHeight = 0;
  for (const p of parts) {
    if (x > 0 && x + p.width > rowWidth) {
      x = 0;
      y += rowHeight + gap;
      rowHeight = 0;
    }
    const dx = graph.padding + x;
    const dy = graph.padding + y;
    for (const [id, b] of Object.entries(p.nodes)) out.nodes[id] = { ...b, x: b.x + dx, y: b.y + dy };
    out.width = Math.max(out.width, dx + p.width + graph.padding);
    out.height = Math.max(out.height, dy + p.height + graph.padding);
    x += p.width + gap;
    rowHeight = Math.max(rowHeight, p.height);
  }
  return out;
}

/** First order keys from the nodes' earlier places; an edge's points lie on the line between its ends. */
function hintedStart(ix: Indexed, l: Layered): Float64Array | null {
  if (ix.hints.length === 0 || ix.hints.some((h) => h === null)) return null;
  const key = new Float64Array(l.rank.length).fill(Number.NaN);
  for (let i = 0; i < l.rank.length; i++) {
    if (l.kind[i] === NODE) key[i] = ix.hints[i]!.x;
    else if (l.kind[i] === POINT) {
      const [s, t] = l.ends[i]!;
      const f = (l.rank[i]! - l.rank[s]!) / (l.rank[t]! - l.rank[s]!);
      key[i] = ix.hints[s]!.x + f * (ix.hints[t]!.x - ix.hints[s]!.x);
    }
  }
  return key;
}

function layOutOne(graph: EngineGraph, padding: number): EngineAnswer {
  const ix = indexGraph(graph);
  const count = graph.nodes.length;
  const groupCount = graph.groups.length;
  const dag = breakCycles(count, ix.edges, ix.hints);
  const l = buildLayers(ix, dag, simplexRanks(count, dag));
  orderLayers(l, groupCount, hintedStart(ix, l));
  const breadth = l.rank.map((_, i) => (i < count ? ix.breadth[i]! : 0));
  const { top, side, bottom } = graph.groupPadding;
  const along = placeAlong(l, breadth, groupCount, { node: graph.nodeSpacing, edge: graph.edgeSpacing, side });

  // Across the layers: each layer as deep as its deepest node, with room above for the frames of
  // groups starting in it and below for those ending in it.
  const layerCount = l.layers.length;
  const deepest = new Array<number>(layerCount).fill(0);
  const opening = new Array<number>(layerCount).fill(0);
  const closing = new Array<number>(layerCount).fill(0);
  for (let i = 0; i < l.rank.length; i++) {
    if (l.kind[i] === MARKER) continue;
    const r = l.rank[i]!;
    if (i < count) deepest[r] = Math.max(deepest[r]!, ix.depth[i]!);
    opening[r] = Math.max(opening[r]!, l.chain[i]!.filter((g) => l.spanTop[g] === r).length);
    closing[r] = Math.max(closing[r]!, l.chain[i]!.filter((g) => l.spanBottom[g] === r).length);
  }
  const layerAt: number[] = [];
  let at = padding + (opening[0] ?? 0) * top;
  for (let r = 0; r < layerCount; r++) {
    if (r > 0) at += Math.max(graph.layerSpacing, closing[r - 1]! * bottom + opening[r]! * top + 2 * graph.edgeSpacing);
    layerAt.push(at);
    at += deepest[r]!;
  }

  let least = Infinity;
  for (let i = 0; i < count; i++) least = Math.min(least, along.centre[i]! - ix.breadth[i]! / 2);
  for (let g = 0; g < groupCount; g++) if (l.spanTop[g] !== -1) least = Math.min(least, along.left[g]!);
  const shift = padding - (Number.isFinite(least) ? least : 0);

  // In layer terms: `a` along the layers, `c` across them.
  const boxes: Array<{ a: number; c: number; breadth: number; depth: number }> = [];
  for (let i = 0; i < count; i++) {
    const r = l.rank[i]!;
    boxes.push({ a: along.centre[i]! - ix.breadth[i]! / 2 + shift, c: layerAt[r]! + (deepest[r]! - ix.depth[i]!) / 2, breadth: ix.breadth[i]!, depth: ix.depth[i]! });
  }
  // Frames from the innermost out: each reaches past what it holds by the group's padding.
  const reach = Array.from({ length: groupCount }, () => ({ first: Infinity, last: -Infinity }));
  const byDepth = [...Array(groupCount).keys()].sort((a, b) => ix.groupChains[b]!.length - ix.groupChains[a]!.length);
  for (let i = 0; i < count; i++) {
    const g = ix.nodeGroup[i]!;
    if (g === -1) continue;
    reach[g]!.first = Math.min(reach[g]!.first, boxes[i]!.c);
    reach[g]!.last = Math.max(reach[g]!.last, boxes[i]!.c + boxes[i]!.depth);
  }
  const frames: Array<{ a: number; c: number; breadth: number; depth: number } | null> = new Array<null>(groupCount).fill(null);
  for (const g of byDepth) {
    if (l.spanTop[g] === -1) continue;
    const first = reach[g]!.first - top;
    const last = reach[g]!.last + bottom;
    frames[g] = { a: along.left[g]! + shift, c: first, breadth: along.right[g]! - along.left[g]!, depth: last - first };
    const p = ix.groupParent[g]!;
    if (p !== -1) {
      reach[p]!.first = Math.min(reach[p]!.first, first);
      reach[p]!.last = Math.max(reach[p]!.last, last);
    }
  }

  const down = graph.direction === "DOWN";
  const toBox = (b: { a: number; c: number; breadth: number; depth: number }): Box =>
    down ? { x: b.a, y: b.c, width: b.breadth, height: b.depth } : { x: b.c, y: b.a, width: b.depth, height: b.breadth };
  const out: EngineAnswer = { nodes: {}, groups: {}, width: 1, height: 1 };
  const grow = (b: Box) => {
    out.width = Math.max(out.width, b.x + b.width + padding);
    out.height = Math.max(out.height, b.y + b.height + padding);
  };
  graph.nodes.forEach((n, i) => {
    const b = toBox(boxes[i]!);
    out.nodes[n.id] = b;
    grow(b);
  });
  graph.groups.forEach((g, i) => {
    const f = frames[i];
    if (!f || out.groups[g.id]) return;
    const b = toBox(f);
    out.groups[g.id] = b;
    grow(b);
  });
  return out;
}
