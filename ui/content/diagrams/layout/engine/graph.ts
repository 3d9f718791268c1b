/**
 * The layered engine's input, read once into index form: nodes and groups by number, each group's
 * parent and depth, each node's chain of groups from the outermost in.
 */

export type Direction = "RIGHT" | "DOWN";

export interface Point {
  x: number;
  y: number;
}

export interface Box extends Point {
  width: number;
  height: number;
}

export interface EngineNode {
  id: string;
  width: number;
  height: number;
  /** The innermost group holding the node, or null at the top level. */
  group: string | null;
  /** Where the node was before: cycles are broken and layers ordered to keep its place. */
  hint?: Point;
}

export interface EngineGraph {
  nodes: EngineNode[];
  groups: Array<{ id: string; parent: string | null }>;
  edges: Array<{ source: string; target: string }>;
  direction: Direction;
  /** Between neighbours in a layer. */
  nodeSpacing: number;
  /** Between layers. */
  layerSpacing: number;
  /** Between edges, and between an edge and a node, where they pass each other in a layer. */
  edgeSpacing: number;
  /** Around the whole drawing. */
  padding: number;
  /** Inside a group's frame: the top leaves room for its title. */
  groupPadding: { top: number; side: number; bottom: number };
}

export interface EngineAnswer {
  nodes: Record<string, Box>;
  groups: Record<string, Box>;
  width: number;
  height: number;
}

export interface Indexed {
  /** Along the layer (width when the drawing runs down), and across it. */
  breadth: number[];
  depth: number[];
  /** Innermost group of each node, -1 at the top level. */
  nodeGroup: number[];
  groupParent: number[];
  /** Groups from the outermost to the node's own. */
  chains: number[][];
  /** Each group's chain: its ancestors from the outermost, then itself. */
  groupChains: number[][];
  /** Edges as node numbers, loops and edges to unknown nodes left out. */
  edges: Array<[number, number]>;
  hints: Array<Point | null>;
}

/** Groups whose parent is unknown, or which sit in their own descendants, go to the top level. */
function groupParents(graph: EngineGraph, groupIndex: Map<string, number>): number[] {
  const parent = graph.groups.map((g) => (g.parent !== null ? (groupIndex.get(g.parent) ?? -1) : -1));
  for (let g = 0; g < parent.length; g++) {
    const seen = new Set<number>([g]);
    for (let p = parent[g]!; p !== -1; p = parent[p]!) {
      if (seen.has(p)) {
        parent[g] = -1;
        break;
      }
      seen.add(p);
    }
  }
  return parent;
}

export function indexGraph(graph: EngineGraph): Indexed {
  const down = graph.direction === "DOWN";
  const groupIndex = new Map<string, number>();
  graph.groups.forEach((g, i) => {
    if (!groupIndex.has(g.id)) groupIndex.set(g.id, i);
  });
  const groupParent = groupParents(graph, groupIndex);
  const groupChain: number[][] = [];
  const chainOf = (g: number): number[] => {
    if (g === -1) return [];
    return (groupChain[g] ??= [...chainOf(groupParent[g]!), g]);
  };
  const nodeIndex = new Map<string, number>();
  graph.nodes.forEach((n, i) => nodeIndex.set(n.id, i));
  const nodeGroup = graph.nodes.map((n) => (n.group !== null ? (groupIndex.get(n.group) ?? -1) : -1));
  const edges: Array<[number, number]> = [];
  for (const e of graph.edges) {
    const s = nodeIndex.get(e.source);
    const t = nodeIndex.get(e.target);
    if (s !== undefined && t !== undefined && s !== t) edges.push([s, t]);
  }
  return {
    breadth: graph.nodes.map((n) => (down ? n.width : n.height)),
    depth: graph.nodes.map((n) => (down ? n.height : n.width)),
    nodeGroup,
    groupParent,
    chains: nodeGroup.map(chainOf),
    groupChains: groupParent.map((_, g) => chainOf(g)),
    edges,
    hints: graph.nodes.map((n) => (n.hint ? (down ? n.hint : { x: n.hint.y, y: n.hint.x }) : null)),
  };
}

/** The innermost group two chains share, -1 for none. */
export function commonGroup(a: readonly number[], b: readonly number[]): number {
  let g = -1;
  for (let i = 0; i < a.length && i < b.length && a[i] === b[i]; i++) g = a[i]!;
  return g;
}
