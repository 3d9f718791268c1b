import { describe, expect, it } from "vitest";
import { breakCycles } from "./ranks";

/** True when the edges, followed from any node, never come back to it. */
function acyclic(count: number, edges: ReadonlyArray<readonly [number, number]>): boolean {
  const waiting = new Array<number>(count).fill(0);
  for (const [, t] of edges) waiting[t]!++;
  const ready = [...Array(count).keys()].filter((v) => waiting[v] === 0);
  let seen = 0;
  while (ready.length > 0) {
    const v = ready.pop()!;
    seen++;
    for (const [s, t] of edges) if (s === v && --waiting[t]! === 0) ready.push(t);
  }
  return seen === count;
}

const none = (count: number) => new Array<null>(count).fill(null);

describe("cycle breaking", () => {
  it.each<[string, number, Array<[number, number]>, Array<[number, number]>]>([
    ["a chain keeps its direction", 3, [[0, 1], [1, 2]], [[0, 1], [1, 2]]],
    ["a triangle turns the edge that closes it", 3, [[0, 1], [1, 2], [2, 0]], [[0, 1], [1, 2], [0, 2]]],
    ["two edges between the same nodes both run one way", 2, [[0, 1], [1, 0]], [[0, 1], [0, 1]]],
    ["edges written upwards stay so when nothing forces them round", 3, [[2, 1], [1, 0]], [[2, 1], [1, 0]]],
  ])("%s", (_, count, edges, expected) => {
    expect(breakCycles(count, edges, none(count))).toEqual(expected);
  });

  it("leaves no cycle in a dense graph full of them", () => {
    const edges: Array<[number, number]> = [];
    for (let a = 0; a < 12; a++) for (let b = 0; b < 12; b++) if (a !== b && (a * 7 + b * 3) % 5 < 2) edges.push([a, b]);
    const out = breakCycles(12, edges, none(12));
    expect(out).toHaveLength(edges.length);
    expect(acyclic(12, out)).toBe(true);
  });

  it("follows the given places when every node has one: edges run from the higher node down", () => {
    const hints = [{ x: 0, y: 300 }, { x: 0, y: 100 }, { x: 0, y: 200 }];
    expect(breakCycles(3, [[0, 1], [1, 2], [2, 0]], hints)).toEqual([[1, 0], [1, 2], [2, 0]]);
  });
});
