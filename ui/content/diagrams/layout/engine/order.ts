import { commonGroup, type Indexed } from "./graph";

/** A node of the graph. */
export const NODE = 0;
/** A point where a long edge passes through a layer. */
export const POINT = 1;
/** Holds a group's place in a layer it spans but has nothing in. */
export const MARKER = 2;

/**
 * The graph cut into layers. Items are the nodes (by their number), then the points of long edges,
 * then the markers; each belongs to a chain of groups, and a layer's items stay together by group.
 */
export interface Layered {
  layers: number[][];
  rank: number[];
  kind: number[];
  chain: number[][];
  /** Neighbours one layer up and one layer down; parallel edges repeat. */
  up: number[][];
  down: number[][];
  /** For an edge's point, the two nodes the edge joins. */
  ends: Array<readonly [number, number] | null>;
  /** Each group's first and last layer; -1 for a group without nodes. */
  spanTop: number[];
  spanBottom: number[];
  /** How many groups each group sits in, itself included. */
  groupDepth: number[];
}

export function buildLayers(ix: Indexed, dag: ReadonlyArray<readonly [number, number]>, ranks: readonly number[]): Layered {
  const nodes = ranks.length;
  const groups = ix.groupParent.length;
  const rank = [...ranks];
  const kind: number[] = new Array<number>(nodes).fill(NODE);
  const chain: number[][] = [...ix.chains];
  const up: number[][] = Array.from({ length: nodes }, () => []);
  const down: number[][] = Array.from({ length: nodes }, () => []);
  const ends: Array<readonly [number, number] | null> = new Array<null>(nodes).fill(null);
  const add = (r: number, k: number, c: number[], e: readonly [number, number] | null) => {
    rank.push(r);
    kind.push(k);
    chain.push(c);
    up.push([]);
    down.push([]);
    ends.push(e);
    return rank.length - 1;
  };
  for (const edge of dag) {
    const [s, t] = edge;
    const shared = commonGroup(ix.chains[s]!, ix.chains[t]!);
    const c = shared === -1 ? [] : ix.groupChains[shared]!;
    let prev = s;
    for (let r = rank[s]! + 1; r < rank[t]!; r++) {
      const p = add(r, POINT, c, edge);
      down[prev]!.push(p);
      up[p]!.push(prev);
      prev = p;
    }
    down[prev]!.push(t);
    up[t]!.push(prev);
  }
  const spanTop = new Array<number>(groups).fill(-1);
  const spanBottom = new Array<number>(groups).fill(-1);
  for (let v = 0; v < nodes; v++) {
    for (const g of chain[v]!) {
      if (spanTop[g] === -1 || rank[v]! < spanTop[g]!) spanTop[g] = rank[v]!;
      spanBottom[g] = Math.max(spanBottom[g]!, rank[v]!);
    }
  }
  const present = new Set<number>();
  const height = Math.max(0, ...rank) + 1;
  for (let i = 0; i < rank.length; i++) for (const g of chain[i]!) present.add(g * height + rank[i]!);
  for (let g = 0; g < groups; g++) {
    if (spanTop[g] === -1) continue;
    for (let r = spanTop[g]!; r <= spanBottom[g]!; r++) if (!present.has(g * height + r)) add(r, MARKER, ix.groupChains[g]!, null);
  }
  const layers: number[][] = Array.from({ length: rank.length > 0 ? height : 0 }, () => []);
  for (let i = 0; i < rank.length; i++) layers[rank[i]!]!.push(i);
  return { layers, rank, kind, chain, up, down, ends, spanTop, spanBottom, groupDepth: ix.groupChains.map((c) => c.length) };
}

/**
 * Sorts one layer by key, keeping groups together: within each group (and at the top level) the
 * entries are sorted by key, a group's key being the mean of its items'; entries without a key keep
 * their slot. Sibling groups then take their slots in `groupRank` order, the same in every layer,
 * so two groups never swap sides from one layer to the next.
 */
export function sortLayer(items: readonly number[], key: ArrayLike<number>, chain: readonly number[][], groupRank: ArrayLike<number>): number[] {
  const lists = new Map<number, number[]>([[-1, []]]);
  const sums = new Map<number, { total: number; count: number }>();
  for (const i of items) {
    let parent = -1;
    for (const g of chain[i]!) {
      if (!lists.has(g)) {
        lists.set(g, []);
        lists.get(parent)!.push(-(g + 1));
        sums.set(g, { total: 0, count: 0 });
      }
      if (!Number.isNaN(key[i]!)) {
        const s = sums.get(g)!;
        s.total += key[i]!;
        s.count++;
      }
      parent = g;
    }
    lists.get(parent)!.push(i);
  }
  const keyOf = (entry: number): number => {
    if (entry >= 0) return key[entry]!;
    const s = sums.get(-entry - 1)!;
    return s.count > 0 ? s.total / s.count : Number.NaN;
  };
  const out: number[] = [];
  const flatten = (parent: number) => {
    const list = lists.get(parent)!;
    const keyed = list.filter((e) => !Number.isNaN(keyOf(e))).sort((a, b) => keyOf(a) - keyOf(b));
    const sorted: number[] = [];
    let next = 0;
    for (const e of list) sorted.push(Number.isNaN(keyOf(e)) ? e : keyed[next++]!);
    const slots = sorted.flatMap((e, i) => (e < 0 ? [i] : []));
    const inRank = slots.map((i) => sorted[i]!).sort((a, b) => groupRank[-a - 1]! - groupRank[-b - 1]! || b - a);
    slots.forEach((slot, i) => (sorted[slot] = inRank[i]!));
    for (const e of sorted) {
      if (e >= 0) out.push(e);
      else flatten(-e - 1);
    }
  };
  flatten(-1);
  return out;
}

/** Edges crossing between a layer and the next, counted by the inversions of their lower ends. */
export function crossingsBelow(upper: readonly number[], lowerSize: number, down: readonly number[][], pos: ArrayLike<number>): number {
  const tree = new Int32Array(lowerSize + 1);
  let seen = 0;
  let count = 0;
  const lower: number[] = [];
  for (const u of upper) {
    lower.length = 0;
    for (const v of down[u]!) lower.push(pos[v]!);
    lower.sort((a, b) => a - b);
    for (const p of lower) {
      // Earlier edges ending to the right of p cross this one.
      let atMost = 0;
      for (let i = p + 1; i > 0; i -= i & -i) atMost += tree[i]!;
      count += seen - atMost;
      for (let i = p + 1; i <= lowerSize; i += i & -i) tree[i]!++;
      seen++;
    }
  }
  return count;
}

const SWEEPS = 24;
const PATIENCE = 4;
/** Orders tried besides the first: each starts from a shuffle and is swept like it. */
const RESTARTS = 6;

function random(seed: number) {
  let s = seed >>> 0;
  return () => {
    s = (Math.imul(s, 1664525) + 1013904223) >>> 0;
    return s / 2 ** 32;
  };
}

/** The first order's keys: a depth-first walk down from the top layer's items, in their order. */
function walkedKeys(l: Layered): Float64Array {
  const key = new Float64Array(l.rank.length).fill(Number.NaN);
  let next = 0;
  for (const root of l.layers.flat()) {
    if (l.kind[root] === MARKER || !Number.isNaN(key[root]!)) continue;
    const stack = [root];
    while (stack.length > 0) {
      const v = stack.pop()!;
      if (!Number.isNaN(key[v]!)) continue;
      key[v] = next++;
      for (let i = l.down[v]!.length - 1; i >= 0; i--) stack.push(l.down[v]![i]!);
    }
  }
  return key;
}

const sameGroup = (a: readonly number[], b: readonly number[]) => a.length === b.length && (a.length === 0 || a[a.length - 1] === b[b.length - 1]);

/**
 * Sweeps from one first order: layer by layer down and up, each item keyed by the mean place of
 * its neighbours in the layer just ordered, then neighbours in the same group swapped wherever
 * that cuts crossings. Answers the best order seen and its crossings.
 */
function sweepFrom(l: Layered, groupCount: number, start: Float64Array): { layers: number[][]; crossings: number } {
  const items = l.rank.length;
  const pos = new Float64Array(items);
  const key = Float64Array.from(start);
  const groupRank = new Float64Array(groupCount);
  // Groups ranked by the mean of a measure over their items: first the start keys, then the
  // items' places across each layer.
  const rankGroups = (measure: (item: number, p: number, size: number) => number) => {
    const total = new Float64Array(groupCount);
    const count = new Float64Array(groupCount);
    for (const layer of l.layers) {
      layer.forEach((i, p) => {
        const m = measure(i, p, layer.length);
        if (Number.isNaN(m)) return;
        for (const g of l.chain[i]!) {
          total[g]! += m;
          count[g]!++;
        }
      });
    }
    for (let g = 0; g < groupCount; g++) groupRank[g] = count[g]! > 0 ? total[g]! / count[g]! : 0;
  };
  const byPlace = (_: number, p: number, size: number) => (p + 0.5) / size;
  const layers = l.layers.map((x) => [...x]);
  const place = (r: number) => layers[r]!.forEach((i, p) => (pos[i] = p));
  rankGroups((i) => key[i]!);
  layers.forEach((layer, r) => {
    layers[r] = sortLayer(layer, key, l.chain, groupRank);
    place(r);
  });
  const crossings = () => {
    let total = 0;
    for (let r = 0; r + 1 < layers.length; r++) total += crossingsBelow(layers[r]!, layers[r + 1]!.length, l.down, pos);
    return total;
  };
  // Crossings between the edges of u and of v towards one side, with u before v.
  const between = (u: number, v: number, near: readonly number[][]) => {
    let c = 0;
    for (const a of near[u]!) for (const b of near[v]!) if (pos[b]! < pos[a]!) c++;
    return c;
  };
  const transpose = () => {
    for (let round = 0; round < 4; round++) {
      let swapped = false;
      for (const layer of layers) {
        for (let k = 0; k + 1 < layer.length; k++) {
          const u = layer[k]!;
          const v = layer[k + 1]!;
          if (!sameGroup(l.chain[u]!, l.chain[v]!)) continue;
          const kept = between(u, v, l.up) + between(u, v, l.down);
          if (kept === 0) continue;
          if (between(v, u, l.up) + between(v, u, l.down) < kept) {
            layer[k] = v;
            layer[k + 1] = u;
            pos[v] = k;
            pos[u] = k + 1;
            swapped = true;
          }
        }
      }
      if (!swapped) break;
    }
  };
  const sweep = (downwards: boolean) => {
    rankGroups(byPlace);
    const last = layers.length - 1;
    for (let step = 1; step <= last; step++) {
      const r = downwards ? step : last - step;
      const layer = layers[r]!;
      for (const i of layer) {
        const near = downwards ? l.up[i]! : l.down[i]!;
        if (near.length === 0) key[i] = Number.NaN;
        else {
          let sum = 0;
          for (const n of near) sum += pos[n]!;
          key[i] = sum / near.length;
        }
      }
      layers[r] = sortLayer(layer, key, l.chain, groupRank);
      place(r);
    }
    transpose();
  };
  let best = crossings();
  let bestLayers = layers.map((x) => [...x]);
  let stale = 0;
  for (let s = 0; s < SWEEPS && best > 0 && stale < PATIENCE; s++) {
    sweep(s % 2 === 0);
    const now = crossings();
    if (now < best) {
      best = now;
      bestLayers = layers.map((x) => [...x]);
      stale = 0;
    } else stale++;
  }
  bestLayers.forEach((layer, r) => {
    layers[r] = layer;
    place(r);
  });
  const cut = sift(l, layers, pos, between);
  return { layers, crossings: best - cut };
}

const SIFTING_ROUNDS = 8;

/**
 * Sifting: each item in turn tries every place in its run of neighbours of the same group and
 * takes the one with fewest crossings with both next layers. Answers how many crossings went.
 */
function sift(l: Layered, layers: number[][], pos: Float64Array, between: (u: number, v: number, near: readonly number[][]) => number): number {
  const cost = (u: number, v: number) => between(u, v, l.up) + between(u, v, l.down);
  let total = 0;
  for (let round = 0; round < SIFTING_ROUNDS; round++) {
    let gained = 0;
    for (const layer of layers) {
      for (const u of [...layer]) {
        const at = pos[u]!;
        let from = at;
        while (from > 0 && sameGroup(l.chain[layer[from - 1]!]!, l.chain[u]!)) from--;
        let to = at;
        while (to + 1 < layer.length && sameGroup(l.chain[layer[to + 1]!]!, l.chain[u]!)) to++;
        if (from === to) continue;
        // Crossings against u standing first in the run, for each slot among the others.
        let here = 0;
        let slot = 0;
        let best = 0;
        let bestSlot = 0;
        let now = 0;
        for (let k = from; k <= to; k++) {
          if (k === at) {
            now = here;
            continue;
          }
          here += cost(layer[k]!, u) - cost(u, layer[k]!);
          slot++;
          if (here < best) {
            best = here;
            bestSlot = slot;
          }
        }
        if (best >= now) continue;
        gained += now - best;
        layer.splice(at, 1);
        layer.splice(from + bestSlot, 0, u);
        for (let k = from; k <= to; k++) pos[layer[k]!] = k;
      }
    }
    total += gained;
    if (gained === 0) break;
  }
  return total;
}

/**
 * Orders every layer to cut crossings. `start` gives the first order (NaN where there is none);
 * without it, a depth-first walk from the top. Shuffled orders are swept as well, from a fixed
 * seed so the same graph always gets the same drawing, and the order with fewest crossings wins.
 */
export function orderLayers(l: Layered, groupCount: number, start: Float64Array | null): void {
  let best = sweepFrom(l, groupCount, start ?? walkedKeys(l));
  const next = random(l.rank.length);
  for (let k = 0; k < RESTARTS && best.crossings > 0; k++) {
    const key = new Float64Array(l.rank.length);
    for (let i = 0; i < key.length; i++) key[i] = l.kind[i] === MARKER ? Number.NaN : next();
    const tried = sweepFrom(l, groupCount, key);
    if (tried.crossings < best.crossings) best = tried;
  }
  l.layers = best.layers;
}
