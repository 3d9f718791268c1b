// The bench graphs: synthetic ERDs and nested flowcharts from a fixed seed, so every run (and every
// setting of the layout) sees the same inputs and crossing counts can be compared.
import type { LayoutRequest, NestedRequest, PlainRequest } from "@kestrow/ui/content/diagrams/layout/layered";

function rng(seed: number) {
  let s = seed >>> 0;
  return () => {
    s = (Math.imul(s, 1664525) + 1013904223) >>> 0;
    return s / 2 ** 32;
  };
}

export function erd(tables: number): PlainRequest {
  const r = rng(tables);
  const nodes = Array.from({ length: tables }, (_, i) => ({ id: `T${i}`, width: 246, height: 42 + 29 * (3 + Math.floor(r() * 10)) }));
  const edges = [];
  for (let i = 1; i < tables; i++) edges.push({ source: `T${i}`, target: `T${Math.floor(r() * i)}` });
  for (let i = 0; i < tables / 3; i++) edges.push({ source: `T${Math.floor(r() * tables)}`, target: `T${Math.floor(r() * tables)}` });
  return { kind: "plain", nodes, edges, fixed: {}, direction: "RIGHT", nodeSpacing: 38, layerSpacing: 140 };
}

export function flowchart(count: number, seed = count * 7): NestedRequest {
  const r = rng(seed);
  const groups = Array.from({ length: Math.max(1, Math.floor(count / 25)) }, (_, i) => ({ id: `g${i}`, parent: i > 0 && r() < 0.3 ? `g${Math.floor(r() * i)}` : null }));
  const nodes = Array.from({ length: count }, (_, i) => ({
    id: `N${i}`,
    width: 110 + Math.floor(r() * 120),
    height: 38,
    group: r() < 0.6 ? groups[Math.floor(r() * groups.length)]!.id : null,
  }));
  const edges = [];
  for (let i = 1; i < count; i++) edges.push({ source: `N${Math.floor(r() * i)}`, target: `N${i}` });
  for (let i = 0; i < count / 5; i++) edges.push({ source: `N${Math.floor(r() * count)}`, target: `N${Math.floor(r() * count)}` });
  return { kind: "nested", nodes, groups, edges, direction: "DOWN" };
}

/**
 * The same graph under other names: the layout client keeps answers by request, so every timed
 * run asks for a graph it has not seen.
 */
export function renamed<R extends LayoutRequest>(req: R, tag: string): R {
  const n = (id: string) => `${id}_${tag}`;
  const edges = req.edges.map((e) => ({ source: n(e.source), target: n(e.target) }));
  if (req.kind === "plain") {
    const fixed = Object.fromEntries(Object.entries(req.fixed).map(([id, p]) => [n(id), p]));
    return { ...req, nodes: req.nodes.map((x) => ({ ...x, id: n(x.id) })), edges, fixed };
  }
  return {
    ...req,
    nodes: req.nodes.map((x) => ({ ...x, id: n(x.id), group: x.group === null ? null : n(x.group) })),
    groups: req.groups.map((g) => ({ id: n(g.id), parent: g.parent === null ? null : n(g.parent) })),
    edges,
  };
}

/** The same flowchart as source text both renderers read: nested subgraphs, labels sized like the request. */
export function flowchartSource(req: NestedRequest): string {
  const lines = ["flowchart TD"];
  const label = (width: number) => "step ".repeat(Math.max(1, Math.round((width - 26) / 7.6 / 5))).trim();
  const emit = (group: string | null, depth: number) => {
    const pad = "  ".repeat(depth);
    for (const n of req.nodes) if (n.group === group) lines.push(`${pad}${n.id}[${label(n.width)}]`);
    for (const g of req.groups) {
      if (g.parent !== group) continue;
      lines.push(`${pad}subgraph ${g.id} [area ${g.id}]`);
      emit(g.id, depth + 1);
      lines.push(`${pad}end`);
    }
  };
  emit(null, 1);
  // Loops are left out: mermaid's layout fails on a loop inside a subgraph, and the view draws none.
  for (const e of req.edges) if (e.source !== e.target) lines.push(`  ${e.source} --> ${e.target}`);
  return lines.join("\n");
}

export type { LayoutRequest };
