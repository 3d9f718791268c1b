/**
 * The network simplex of Gansner, Koutsofios, North and Vo: values for the variables of an acyclic
 * system of constraints `x[to] − x[from] ≥ gap` that make the weighted sum of the differences
 * `weight · (x[to] − x[from])` as small as it can be. Gaps are whole numbers, and so are the
 * values. It gives the layers (every edge at least one layer long, edges as short as they can be)
 * and the places along them (neighbours kept apart, edges as straight as they can be).
 */

export interface Constraint {
  from: number;
  to: number;
  gap: number;
  weight: number;
}

const MOST_EXCHANGES_PER_VARIABLE = 20;

export function networkSimplex(count: number, constraints: readonly Constraint[]): number[] {
  // Constraints between the same two variables become one: the largest gap, the weights summed.
  const merged = new Map<number, number>();
  const src: number[] = [];
  const dst: number[] = [];
  const gap: number[] = [];
  const weight: number[] = [];
  for (const c of constraints) {
    const k = c.from * count + c.to;
    const e = merged.get(k);
    if (e !== undefined) {
      weight[e]! += c.weight;
      gap[e] = Math.max(gap[e]!, c.gap);
    } else {
      merged.set(k, src.length);
      src.push(c.from);
      dst.push(c.to);
      gap.push(c.gap);
      weight.push(c.weight);
    }
  }
  const edgeCount = src.length;
  // Each variable's constraints, in one array.
  const incStart = new Int32Array(count + 1);
  for (let e = 0; e < edgeCount; e++) {
    incStart[src[e]! + 1]!++;
    incStart[dst[e]! + 1]!++;
  }
  for (let v = 0; v < count; v++) incStart[v + 1]! += incStart[v]!;
  const incEdges = new Int32Array(2 * edgeCount);
  const fill = incStart.slice(0, count);
  for (let e = 0; e < edgeCount; e++) {
    incEdges[fill[src[e]!]!++] = e;
    incEdges[fill[dst[e]!]!++] = e;
  }

  // Longest paths from the variables nothing constrains from below: a feasible start.
  const value = new Array<number>(count).fill(0);
  const waiting = new Int32Array(count);
  for (let e = 0; e < edgeCount; e++) waiting[dst[e]!]!++;
  const topo: number[] = [];
  for (let v = 0; v < count; v++) if (waiting[v] === 0) topo.push(v);
  for (let i = 0; i < topo.length; i++) {
    const v = topo[i]!;
    for (let k = incStart[v]!; k < incStart[v + 1]!; k++) {
      const e = incEdges[k]!;
      if (src[e] !== v) continue;
      const t = dst[e]!;
      value[t] = Math.max(value[t]!, value[v]! + gap[e]!);
      if (--waiting[t]! === 0) topo.push(t);
    }
  }
  const slack = (e: number) => value[dst[e]!]! - value[src[e]!]! - gap[e]!;

  // A spanning tree of tight constraints for each connected part, shifting the tree to tighten
  // the nearest constraint whenever it cannot grow.
  const inTree = new Uint8Array(count);
  const treeEdge = new Uint8Array(edgeCount);
  const roots: number[] = [];
  for (let root = 0; root < count; root++) {
    if (inTree[root]) continue;
    roots.push(root);
    inTree[root] = 1;
    const members = [root];
    const grow = (from: number) => {
      const stack = [from];
      while (stack.length > 0) {
        const v = stack.pop()!;
        for (let k = incStart[v]!; k < incStart[v + 1]!; k++) {
          const e = incEdges[k]!;
          const other = src[e] === v ? dst[e]! : src[e]!;
          if (inTree[other] || slack(e) !== 0) continue;
          inTree[other] = 1;
          treeEdge[e] = 1;
          members.push(other);
          stack.push(other);
        }
      }
    };
    grow(root);
    for (;;) {
      let best = -1;
      let bestSlack = Infinity;
      for (const v of members) {
        for (let k = incStart[v]!; k < incStart[v + 1]!; k++) {
          const e = incEdges[k]!;
          if (inTree[src[e]!] === inTree[dst[e]!]) continue;
          const sl = slack(e);
          if (sl < bestSlack) {
            best = e;
            bestSlack = sl;
          }
        }
      }
      if (best === -1) break;
      const delta = inTree[src[best]!] ? bestSlack : -bestSlack;
      for (const v of members) value[v]! += delta;
      const outside = inTree[src[best]!] ? dst[best]! : src[best]!;
      inTree[outside] = 1;
      treeEdge[best] = 1;
      members.push(outside);
      grow(outside);
    }
  }

  const parent = new Int32Array(count).fill(-1);
  const parentEdge = new Int32Array(count).fill(-1);
  const low = new Int32Array(count);
  const lim = new Int32Array(count);
  const cut = new Float64Array(edgeCount);
  const treeAdj: number[][] = Array.from({ length: count }, () => []);
  for (let e = 0; e < edgeCount; e++) {
    if (!treeEdge[e]) continue;
    treeAdj[src[e]!]!.push(e);
    treeAdj[dst[e]!]!.push(e);
  }
  /** Variables by postorder number less one. */
  const byLim = new Int32Array(count);
  const stackNode = new Int32Array(count);
  const stackNext = new Int32Array(count);
  // Numbers the subtree under `top` in postorder from `next` (`lim`), with the least number below
  // each variable (`low`) and the parents; answers the next free number.
  const number = (top: number, next: number): number => {
    low[top] = next;
    let depth = 0;
    stackNode[0] = top;
    stackNext[0] = 0;
    while (depth >= 0) {
      const v = stackNode[depth]!;
      const k = stackNext[depth]!;
      const adj = treeAdj[v]!;
      if (k < adj.length) {
        stackNext[depth] = k + 1;
        const e = adj[k]!;
        if (e === parentEdge[v]) continue;
        const child = src[e] === v ? dst[e]! : src[e]!;
        parent[child] = v;
        parentEdge[child] = e;
        low[child] = next;
        depth++;
        stackNode[depth] = child;
        stackNext[depth] = 0;
      } else {
        lim[v] = next;
        byLim[next - 1] = v;
        next++;
        depth--;
      }
    }
    return next;
  };
  // The cut value of the tree edge above `child`, from its other constraints and the cut values
  // of the tree edges below it.
  const cutAbove = (child: number) => {
    const up = parentEdge[child]!;
    const childIsTail = src[up] === child;
    let total = weight[up]!;
    for (let k = incStart[child]!; k < incStart[child + 1]!; k++) {
      const e = incEdges[k]!;
      if (e === up) continue;
      const isOut = src[e] === child;
      const other = isOut ? dst[e]! : src[e]!;
      const pointsToHead = isOut === childIsTail;
      total += pointsToHead ? weight[e]! : -weight[e]!;
      if (treeEdge[e] && parent[other] === child) total += pointsToHead ? -cut[e]! : cut[e]!;
    }
    cut[up] = total;
  };
  let numbered = 1;
  for (const root of roots) numbered = number(root, numbered);
  for (let n = 1; n < numbered; n++) if (parentEdge[byLim[n - 1]!] !== -1) cutAbove(byLim[n - 1]!);

  let from = 0;
  for (let exchange = 0; exchange < MOST_EXCHANGES_PER_VARIABLE * count + 100; exchange++) {
    // The first tree edge with a negative cut value, searching on from the last one found.
    let leave = -1;
    for (let n = 0; n < edgeCount; n++) {
      const e = (from + n) % edgeCount;
      if (treeEdge[e] && cut[e]! < 0) {
        leave = e;
        break;
      }
    }
    if (leave === -1) break;
    from = leave + 1;
    // The edge to enter crosses the cut the leaving edge makes, the other way, with least slack.
    const flip = lim[src[leave]!]! > lim[dst[leave]!]!;
    const below = flip ? dst[leave]! : src[leave]!;
    const lo = low[below]!;
    const hi = lim[below]!;
    let enter = -1;
    let least = Infinity;
    for (let e = 0; e < edgeCount; e++) {
      const s = lim[src[e]!]!;
      const d = lim[dst[e]!]!;
      if (flip !== (lo <= s && s <= hi) || flip === (lo <= d && d <= hi)) continue;
      const sl = slack(e);
      if (sl < least) {
        enter = e;
        least = sl;
      }
    }
    if (enter === -1) break;
    // The part below the leaving edge moves to make the entering edge tight.
    const d = lim[dst[enter]!]!;
    const shift = lo <= d && d <= hi ? -least : least;
    for (let n = lo; n <= hi; n++) value[byLim[n - 1]!]! += shift;
    // The cycle the entering edge closes tops out at the least common ancestor of its ends.
    let top = src[enter]!;
    while (!(low[top]! <= d && d <= lim[top]!)) top = parent[top]!;
    treeEdge[leave] = 0;
    treeEdge[enter] = 1;
    for (const v of [src[leave]!, dst[leave]!]) {
      const adj = treeAdj[v]!;
      adj.splice(adj.indexOf(leave), 1);
    }
    treeAdj[src[enter]!]!.push(enter);
    treeAdj[dst[enter]!]!.push(enter);
    number(top, low[top]!);
    // Only the tree edges on the cycle change their cut values: from each end of the leaving
    // edge up to the top.
    for (const end of [src[leave]!, dst[leave]!]) for (let v = end; v !== top; v = parent[v]!) cutAbove(v);
  }
  return value;
}

/** Layers with the least total edge length: every edge points at least one layer down. */
export function simplexRanks(count: number, edges: ReadonlyArray<readonly [number, number]>): number[] {
  const rank = networkSimplex(
    count,
    edges.map(([from, to]) => ({ from, to, gap: 1, weight: 1 })),
  );
  const least = count > 0 ? Math.min(...rank) : 0;
  return rank.map((r) => r - least);
}
