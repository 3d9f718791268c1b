import { describe, expect, it } from "vitest";
import { layOut } from "./engine";
import type { Box, Direction, EngineAnswer, EngineGraph } from "./graph";

function random(seed: number) {
  let s = seed >>> 0;
  return () => {
    s = (Math.imul(s, 1664525) + 1013904223) >>> 0;
    return s / 2 ** 32;
  };
}

const PADDING = { top: 44, side: 18, bottom: 18 };

/** A nested graph like the flowcharts answers hold: a tree of edges, a few more, groups within groups. */
function nested(seed: number, count: number, direction: Direction = "DOWN"): EngineGraph {
  const r = random(seed);
  const groups = Array.from({ length: Math.max(1, Math.floor(count / 8)) }, (_, i) => ({
    id: `g${i}`,
    parent: i > 0 && r() < 0.4 ? `g${Math.floor(r() * i)}` : null,
  }));
  const nodes = Array.from({ length: count }, (_, i) => ({
    id: `n${i}`,
    width: 80 + Math.floor(r() * 100),
    height: 30 + Math.floor(r() * 30),
    group: r() < 0.6 ? groups[Math.floor(r() * groups.length)]!.id : null,
  }));
  const edges = [];
  for (let i = 1; i < count; i++) edges.push({ source: `n${Math.floor(r() * i)}`, target: `n${i}` });
  for (let i = 0; i < count / 4; i++) edges.push({ source: `n${Math.floor(r() * count)}`, target: `n${Math.floor(r() * count)}` });
  return { nodes, groups, edges, direction, nodeSpacing: 34, layerSpacing: 90, edgeSpacing: 12, padding: 24, groupPadding: PADDING };
}

const overlap = (a: Box, b: Box) => a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
const holds = (outer: Box, inner: Box, pad: { top: number; side: number; bottom: number }, down: boolean) =>
  down
    ? inner.x >= outer.x + pad.side && inner.x + inner.width <= outer.x + outer.width - pad.side && inner.y >= outer.y + pad.top && inner.y + inner.height <= outer.y + outer.height - pad.bottom
    : inner.y >= outer.y + pad.side && inner.y + inner.height <= outer.y + outer.height - pad.side && inner.x >= outer.x + pad.top && inner.x + inner.width <= outer.x + outer.width - pad.bottom;

/** Every group the node sits in, at any depth. */
function ancestry(graph: EngineGraph, group: string | null): Set<string> {
  const out = new Set<string>();
  for (let g = group; g !== null && !out.has(g); g = graph.groups.find((x) => x.id === g)?.parent ?? null) out.add(g);
  return out;
}

function checkDrawing(graph: EngineGraph, out: EngineAnswer) {
  const down = graph.direction === "DOWN";
  const boxes = graph.nodes.map((n) => out.nodes[n.id]!);
  graph.nodes.forEach((n, i) => expect([boxes[i]!.width, boxes[i]!.height], n.id).toEqual([n.width, n.height]));
  for (let i = 0; i < boxes.length; i++) for (let j = i + 1; j < boxes.length; j++) expect(overlap(boxes[i]!, boxes[j]!), `${graph.nodes[i]!.id} on ${graph.nodes[j]!.id}`).toBe(false);
  for (const g of graph.groups) {
    const frame = out.groups[g.id];
    if (!frame) continue;
    graph.nodes.forEach((n, i) => {
      if (ancestry(graph, n.group).has(g.id)) expect(holds(frame, boxes[i]!, graph.groupPadding, down), `${g.id} holds ${n.id}`).toBe(true);
      else expect(overlap(frame, boxes[i]!), `${n.id} inside ${g.id}`).toBe(false);
    });
    for (const h of graph.groups) {
      const other = out.groups[h.id];
      if (h.id === g.id || !other) continue;
      if (ancestry(graph, h.parent).has(g.id)) expect(holds(frame, other, graph.groupPadding, down), `${g.id} holds ${h.id}`).toBe(true);
      else if (!ancestry(graph, g.parent).has(h.id)) expect(overlap(frame, other), `${g.id} on ${h.id}`).toBe(false);
    }
  }
  const all = [...boxes, ...Object.values(out.groups)];
  expect(Math.min(...all.map((b) => b.x))).toBe(graph.padding);
  expect(Math.min(...all.map((b) => b.y))).toBe(graph.padding);
  expect(out.width).toBe(Math.max(...all.map((b) => b.x + b.width)) + graph.padding);
  expect(out.height).toBe(Math.max(...all.map((b) => b.y + b.height)) + graph.padding);
}

describe("the layered engine", () => {
  it.each([
    [1, 40, "DOWN"],
    [2, 60, "DOWN"],
    [3, 25, "RIGHT"],
    [4, 80, "DOWN"],
    [5, 50, "RIGHT"],
  ] as const)("draws nested graph %i (%i nodes, %s) without overlaps, each group framing exactly what it holds", (seed, count, direction) => {
    const graph = nested(seed, count, direction);
    checkDrawing(graph, layOut(graph));
  });

  it("points edges down the layers, or to the right, where no cycle forces otherwise", () => {
    for (const direction of ["DOWN", "RIGHT"] as const) {
      const graph = nested(9, 40, direction);
      graph.edges = graph.edges.filter((e) => Number(e.source.slice(1)) < Number(e.target.slice(1)));
      const out = layOut(graph);
      const along = (id: string) => (direction === "DOWN" ? out.nodes[id]!.y : out.nodes[id]!.x);
      for (const e of graph.edges) expect(along(e.source), `${e.source} → ${e.target}`).toBeLessThan(along(e.target));
    }
  });

  it("answers the same drawing for the same graph", () => {
    expect(layOut(nested(11, 50))).toEqual(layOut(nested(11, 50)));
  });

  it("packs parts that share no edge side by side, none on another", () => {
    const graph: EngineGraph = {
      nodes: Array.from({ length: 9 }, (_, i) => ({ id: `t${i}`, width: 246, height: 100 + 10 * i, group: null })),
      groups: [],
      edges: [
        { source: "t0", target: "t1" },
        { source: "t1", target: "t2" },
        { source: "t3", target: "t4" },
      ],
      direction: "RIGHT",
      nodeSpacing: 38,
      layerSpacing: 140,
      edgeSpacing: 14,
      padding: 24,
      groupPadding: { top: 0, side: 0, bottom: 0 },
    };
    const out = layOut(graph);
    checkDrawing(graph, out);
    // The largest part first, at the left; a chain reads left to right.
    expect(out.nodes.t0!.x).toBe(24);
    expect(out.nodes.t1!.x).toBeGreaterThan(out.nodes.t0!.x);
  });

  it("keeps a node's earlier place in the layer order when every node has one", () => {
    const graph: EngineGraph = {
      nodes: ["a", "b", "c"].map((id, i) => ({ id, width: 50, height: 20, group: null, hint: { x: [300, 0, 150][i]!, y: 0 } })),
      groups: [],
      edges: [],
      direction: "DOWN",
      nodeSpacing: 10,
      layerSpacing: 40,
      edgeSpacing: 10,
      padding: 0,
      groupPadding: { top: 0, side: 0, bottom: 0 },
    };
    const linked = layOut({ ...graph, nodes: [...graph.nodes, { id: "top", width: 50, height: 20, group: null, hint: { x: 150, y: -100 } }], edges: ["a", "b", "c"].map((t) => ({ source: "top", target: t })) });
    const order = ["a", "b", "c"].sort((p, q) => linked.nodes[p]!.x - linked.nodes[q]!.x);
    expect(order).toEqual(["b", "c", "a"]);
  });

  it("draws an empty graph as an empty drawing with its padding", () => {
    const out = layOut({ ...nested(1, 1), nodes: [], edges: [], groups: [] });
    expect(out).toEqual({ nodes: {}, groups: {}, width: 1, height: 1 });
  });
});
