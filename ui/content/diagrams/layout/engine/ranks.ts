import type { Point } from "./graph";

/**
 * Edges turned so the graph has no cycle. With a place for every node, an edge runs from the node
 * nearer the top (along the layers) to the other. Otherwise a depth-first walk from each node in
 * input order turns the edges that lead back into the path being walked: edges keep the direction
 * they were written in wherever they can, which is the direction the reader expects. Parallel
 * edges stay: they weigh more.
 */
export function breakCycles(count: number, edges: ReadonlyArray<readonly [number, number]>, hints: ReadonlyArray<Point | null>): Array<[number, number]> {
  if (count > 0 && hints.every((h) => h !== null)) {
    const before = (a: number, b: number) => hints[a]!.y < hints[b]!.y || (hints[a]!.y === hints[b]!.y && a < b);
    return edges.map(([s, t]) => (before(s, t) ? [s, t] : [t, s]));
  }
  const out: number[][] = Array.from({ length: count }, () => []);
  edges.forEach(([s], i) => out[s]!.push(i));
  const state = new Uint8Array(count); // 0 unseen, 1 on the path, 2 done
  const turned = new Uint8Array(edges.length);
  for (let root = 0; root < count; root++) {
    if (state[root] !== 0) continue;
    const stack: Array<[number, number]> = [[root, 0]];
    state[root] = 1;
    while (stack.length > 0) {
      const top = stack[stack.length - 1]!;
      const [node, next] = top;
      if (next === out[node]!.length) {
        state[node] = 2;
        stack.pop();
        continue;
      }
      top[1]++;
      const e = out[node]![next]!;
      const target = edges[e]![1];
      if (state[target] === 1) turned[e] = 1;
      else if (state[target] === 0) {
        state[target] = 1;
        stack.push([target, 0]);
      }
    }
  }
  return edges.map(([s, t], i) => (turned[i] ? [t, s] : [s, t]));
}
