import { NODE, POINT, type Layered } from "./order";
import { networkSimplex, type Constraint } from "./simplex";

export interface Spacing {
  /** Between two nodes, and between a node and a group's frame. */
  node: number;
  /** Wherever an edge's point is one of the two. */
  edge: number;
  /** Between a group's frame and what it holds. */
  side: number;
}

export interface Along {
  /** Each item's centre along its layer. */
  centre: Float64Array;
  /** Each group's frame along the layers (the same in every layer it spans). */
  left: Float64Array;
  right: Float64Array;
}

interface Constraints {
  /** For each variable: variables that must lie at least `gap` before it, and after it. */
  before: Array<Array<[number, number]>>;
  after: Array<Array<[number, number]>>;
}

/**
 * The order of every layer as separation constraints. Variables are the items' centres, then each
 * group's left and right side; a group's sides are shared by all its layers, so what is outside a
 * group in one layer stays outside its frame in all of them.
 */
function constraints(l: Layered, breadth: ArrayLike<number>, groupCount: number, space: Spacing): Constraints {
  const items = l.rank.length;
  const count = items + 2 * groupCount;
  const gaps = new Map<number, number>();
  const link = (from: number, to: number, gap: number) => {
    const k = from * count + to;
    gaps.set(k, Math.max(gaps.get(k) ?? -Infinity, gap));
  };
  const leftOf = (g: number) => items + 2 * g;
  const rightOf = (g: number) => items + 2 * g + 1;
  for (const layer of l.layers) {
    const open: number[] = [];
    // What comes last so far: its variable, how far its far side is from it, and what it is.
    let last: { v: number; reach: number; what: "open" | "close" | "item" } | null = null;
    const close = () => {
      const g = open.pop()!;
      if (last) link(last.v, rightOf(g), last.reach + space.side);
      last = { v: rightOf(g), reach: 0, what: "close" };
    };
    for (const i of layer) {
      const chain = l.chain[i]!;
      let shared = 0;
      while (shared < open.length && shared < chain.length && open[shared] === chain[shared]) shared++;
      while (open.length > shared) close();
      for (let j = shared; j < chain.length; j++) {
        const g = chain[j]!;
        if (last) link(last.v, leftOf(g), last.what === "open" ? space.side : last.reach + space.node);
        open.push(g);
        last = { v: leftOf(g), reach: 0, what: "open" };
      }
      const half = breadth[i]! / 2;
      if (last) {
        const between =
          last.what === "open" ? space.side : l.kind[i] === NODE && (last.what === "close" || l.kind[last.v] === NODE) ? space.node : space.edge;
        link(last.v, i, last.reach + between + half);
      }
      last = { v: i, reach: half, what: "item" };
    }
    while (open.length > 0) close();
  }
  const before: Array<Array<[number, number]>> = Array.from({ length: count }, () => []);
  const after: Array<Array<[number, number]>> = Array.from({ length: count }, () => []);
  for (const [k, gap] of gaps) {
    const from = Math.floor(k / count);
    const to = k % count;
    before[to]!.push([from, gap]);
    after[from]!.push([to, gap]);
  }
  return { before, after };
}

/** Edges between two nodes weigh 1; the pieces of a long edge weigh 8, so long edges run straight. */
const weight = (a: number, b: number) => (a === POINT || b === POINT ? 8 : 1);

/**
 * Centres along the layers that keep every gap and make the weighted sum of the edges' slants as
 * small as it can be, by the network simplex on the auxiliary graph: each edge gets a variable
 * below both its ends, so its cost is its slant. Group sides then close in on what they hold.
 */
export function placeAlong(l: Layered, breadth: ArrayLike<number>, groupCount: number, space: Spacing): Along {
  const items = l.rank.length;
  const c = constraints(l, breadth, groupCount, space);
  const variables = items + 2 * groupCount;
  const system: Constraint[] = [];
  c.after.forEach((next, from) => {
    for (const [to, gap] of next) system.push({ from, to, gap: Math.ceil(gap), weight: 0 });
  });
  let extra = variables;
  for (let i = 0; i < items; i++) {
    for (const n of l.down[i]!) {
      const w = weight(l.kind[i]!, l.kind[n]!);
      system.push({ from: extra, to: i, gap: 0, weight: w }, { from: extra, to: n, gap: 0, weight: w });
      extra++;
    }
  }
  const x = networkSimplex(extra, system);
  const lowest = (v: number) => {
    let lo = -Infinity;
    for (const [u, gap] of c.before[v]!) lo = Math.max(lo, x[u]! + Math.ceil(gap));
    return lo;
  };
  const highest = (v: number) => {
    let hi = Infinity;
    for (const [u, gap] of c.after[v]!) hi = Math.min(hi, x[u]! - Math.ceil(gap));
    return hi;
  };
  // Frames close in on what they hold: right sides as far left as they may, then left sides as far
  // right. Frames nest, so inner ones go first on each side.
  const byDepth = [...Array(groupCount).keys()].sort((a, b) => l.groupDepth[b]! - l.groupDepth[a]!);
  for (const g of byDepth) {
    const v = items + 2 * g + 1;
    if (Number.isFinite(lowest(v))) x[v] = lowest(v);
  }
  for (const g of byDepth) {
    const v = items + 2 * g;
    if (Number.isFinite(highest(v))) x[v] = highest(v);
  }
  const left = new Float64Array(groupCount);
  const right = new Float64Array(groupCount);
  for (let g = 0; g < groupCount; g++) {
    left[g] = x[items + 2 * g]!;
    right[g] = x[items + 2 * g + 1]!;
  }
  return { centre: Float64Array.from(x.slice(0, items)), left, right };
}
