import { describe, expect, it } from "vitest";
import { indexGraph, type EngineGraph } from "./graph";
import { buildLayers, crossingsBelow, MARKER, orderLayers, POINT, sortLayer } from "./order";

const graph = (nodes: EngineGraph["nodes"], edges: EngineGraph["edges"], groups: EngineGraph["groups"] = []): EngineGraph => ({
  nodes,
  groups,
  edges,
  direction: "DOWN",
  nodeSpacing: 30,
  layerSpacing: 60,
  edgeSpacing: 10,
  padding: 0,
  groupPadding: { top: 30, side: 10, bottom: 10 },
});
const node = (id: string, group: string | null = null) => ({ id, width: 50, height: 20, group });

describe("crossings between two layers", () => {
  // Upper items 0 and 1, lower items 2 and 3; `down` lists each upper item's lower neighbours.
  it.each<[string, number[][], number]>([
    ["straight pairs", [[2], [3]], 0],
    ["one pair swapped", [[3], [2]], 1],
    ["a fan against a fan", [[2, 3], [2, 3]], 1],
    ["parallel edges count twice", [[3, 3], [2]], 2],
  ])("%s", (_, down, expected) => {
    const pos = [0, 1, 0, 1];
    expect(crossingsBelow([0, 1], 2, [...down, [], []], pos)).toBe(expected);
  });
});

describe("sorting a layer", () => {
  const chain = [[], [0], [0], [], [1], [1]];
  it("sorts by key and keeps each group's items together, groups placed by their rank", () => {
    // Items 1, 2 in group 0 (mean key 5) and 4, 5 in group 1 (mean key 4).
    const key = [6, 1, 9, 3, 2, 6];
    expect(sortLayer([0, 1, 2, 3, 4, 5], key, chain, [0, 1])).toEqual([3, 1, 2, 4, 5, 0]);
    // The groups' slots go by their rank, the same in every layer, whatever the keys say.
    expect(sortLayer([0, 1, 2, 3, 4, 5], key, chain, [1, 0])).toEqual([3, 4, 5, 1, 2, 0]);
  });

  it("leaves items without a key in their slot", () => {
    expect(sortLayer([0, 1, 2], [Number.NaN, 2, 1], [[], [], []], [])).toEqual([0, 2, 1]);
  });
});

describe("building and ordering layers", () => {
  it("cuts a long edge into one point per layer it passes, inside the group both ends share", () => {
    const ix = indexGraph(graph([node("a", "g"), node("b", "g"), node("c", "g")], [], [{ id: "g", parent: null }]));
    const l = buildLayers(ix, [[0, 2], [0, 1]], [0, 1, 3]);
    const points = l.rank.flatMap((_, i) => (l.kind[i] === POINT ? [i] : []));
    expect(points.map((p) => l.rank[p])).toEqual([1, 2]);
    expect(points.every((p) => l.chain[p]!.join() === "0")).toBe(true);
    // Layer 2 holds only the edge's point; the group spans layers 0 to 3 without a marker there.
    expect(l.kind.filter((k) => k === MARKER)).toHaveLength(0);
    expect([l.spanTop[0], l.spanBottom[0]]).toEqual([0, 3]);
  });

  it("marks a group's place in a layer it spans but holds nothing in", () => {
    const ix = indexGraph(graph([node("a", "g"), node("b"), node("c"), node("d", "g")], [], [{ id: "g", parent: null }]));
    const l = buildLayers(ix, [[1, 2]], [0, 0, 1, 2]);
    const markers = l.rank.flatMap((r, i) => (l.kind[i] === MARKER ? [r] : []));
    expect(markers).toEqual([1]);
  });

  it("untangles two crossed pairs", () => {
    const ix = indexGraph(graph([node("a"), node("b"), node("c"), node("d")], []));
    const l = buildLayers(ix, [[0, 3], [1, 2]], [0, 0, 1, 1]);
    orderLayers(l, 0, Float64Array.from([0, 1, 2, 3]));
    const pos = new Float64Array(4);
    l.layers.forEach((layer) => layer.forEach((i, p) => (pos[i] = p)));
    expect(crossingsBelow(l.layers[0]!, 2, l.down, pos)).toBe(0);
  });

  it("keeps sibling groups on the same sides of each other in every layer", () => {
    const groups = [
      { id: "g", parent: null },
      { id: "h", parent: null },
    ];
    // Edges pull g's lower node right and h's lower node left: the groups must not swap.
    const nodes = [node("g1", "g"), node("h1", "h"), node("g2", "g"), node("h2", "h"), node("x"), node("y")];
    const ix = indexGraph(graph(nodes, [], groups));
    const l = buildLayers(ix, [[4, 3], [5, 2], [0, 2], [1, 3]], [1, 1, 2, 2, 0, 0]);
    orderLayers(l, 2, null);
    const side = (layer: number[]) => Math.sign(layer.indexOf(layer.find((i) => ix.chains[i]?.[0] === 0)!) - layer.indexOf(layer.find((i) => ix.chains[i]?.[0] === 1)!));
    expect(side(l.layers[1]!)).toBe(side(l.layers[2]!));
  });
});
