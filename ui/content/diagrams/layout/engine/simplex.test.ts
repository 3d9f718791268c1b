import { describe, expect, it } from "vitest";
import { networkSimplex, simplexRanks, type Constraint } from "./simplex";

function random(seed: number) {
  let s = seed >>> 0;
  return () => {
    s = (Math.imul(s, 1664525) + 1013904223) >>> 0;
    return s / 2 ** 32;
  };
}

const cost = (x: readonly number[], cs: readonly Constraint[]) => cs.reduce((sum, c) => sum + c.weight * (x[c.to]! - x[c.from]!), 0);
const feasible = (x: readonly number[], cs: readonly Constraint[]) => cs.every((c) => x[c.to]! - x[c.from]! >= c.gap);

/** The least cost over every assignment of values 0…top to the variables (small systems only). */
function bruteForce(count: number, cs: readonly Constraint[], top: number): number {
  let best = Infinity;
  const x = new Array<number>(count).fill(0);
  const visit = (i: number) => {
    if (i === count) {
      if (feasible(x, cs)) best = Math.min(best, cost(x, cs));
      return;
    }
    for (let v = 0; v <= top; v++) {
      x[i] = v;
      visit(i + 1);
    }
  };
  visit(0);
  return best;
}

/** A random acyclic system: constraints only from lower to higher numbers. */
function system(seed: number, count: number, density: number, gaps: number): Constraint[] {
  const r = random(seed);
  const cs: Constraint[] = [];
  for (let a = 0; a < count; a++) {
    for (let b = a + 1; b < count; b++) {
      if (r() < density) cs.push({ from: a, to: b, gap: Math.floor(r() * (gaps + 1)), weight: Math.floor(r() * 4) });
    }
  }
  return cs;
}

describe("network simplex", () => {
  it.each([1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12])("finds the least cost of a random system (seed %i), every constraint kept", (seed) => {
    const cs = system(seed, 5, 0.6, 2);
    const x = networkSimplex(5, cs);
    expect(feasible(x, cs)).toBe(true);
    const shifted = x.map((v) => v - Math.min(...x));
    expect(cost(shifted, cs)).toBe(bruteForce(5, cs, 8));
  });

  it("keeps parts that share no constraint apart and answers each its own optimum", () => {
    const cs: Constraint[] = [
      { from: 0, to: 1, gap: 2, weight: 1 },
      { from: 2, to: 3, gap: 5, weight: 3 },
    ];
    const x = networkSimplex(4, cs);
    expect(x[1]! - x[0]!).toBe(2);
    expect(x[3]! - x[2]!).toBe(5);
  });

  it("merges constraints between the same variables: the largest gap, the weights summed", () => {
    const x = networkSimplex(2, [
      { from: 0, to: 1, gap: 1, weight: 1 },
      { from: 0, to: 1, gap: 4, weight: 1 },
    ]);
    expect(x[1]! - x[0]!).toBe(4);
  });
});

describe("layers by network simplex", () => {
  it.each<[string, number, Array<[number, number]>, number[]]>([
    ["a chain, one layer per node", 3, [[0, 1], [1, 2]], [0, 1, 2]],
    ["a short cut pulls nothing up", 3, [[0, 1], [1, 2], [0, 2]], [0, 1, 2]],
    ["a leaf sits just above what it feeds, not at the top", 4, [[0, 1], [1, 2], [3, 2]], [0, 1, 2, 1]],
    ["a node fed twice and feeding once sits next to its feeders", 4, [[0, 2], [1, 2], [2, 3], [0, 3]], [0, 0, 1, 2]],
  ])("%s", (_, count, edges, expected) => {
    expect(simplexRanks(count, edges)).toEqual(expected);
  });

  it("gives random acyclic graphs the least total edge length", () => {
    for (let seed = 1; seed <= 8; seed++) {
      const r = random(seed * 31);
      const edges: Array<[number, number]> = [];
      for (let a = 0; a < 6; a++) for (let b = a + 1; b < 6; b++) if (r() < 0.45) edges.push([a, b]);
      const ranks = simplexRanks(6, edges);
      const cs = edges.map(([from, to]) => ({ from, to, gap: 1, weight: 1 }));
      expect(feasible(ranks, cs)).toBe(true);
      expect(cost(ranks, cs)).toBe(bruteForce(6, cs, 5));
    }
  });
});
