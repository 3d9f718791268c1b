import { describe, expect, it } from "vitest";
import { countCrossings, layoutNested, layoutPlain, resolveOverlaps, type PlainRequest } from "./layered";

const box = (x: number, y: number, width = 100, height = 50) => ({ x, y, width, height });

describe("overlap resolution", () => {
  it.each([
    ["pushed left along the smaller overlap", box(-60, 0, 100, 200), -118],
    ["pushed right", box(60, 0, 100, 200), 118],
  ])("a free node overlapping a fixed one is %s", (_, free, x) => {
    const out = resolveOverlaps({ F: box(0, 0), N: free }, new Set(["F"]));
    expect(out.N!.x).toBe(x);
    expect(out.F).toEqual(box(0, 0));
  });

  it("leaves nodes clear of the margin alone", () => {
    const out = resolveOverlaps({ F: box(0, 0), N: box(119, 0) }, new Set(["F"]));
    expect(out.N!.x).toBe(119);
  });
});

describe("edge crossings", () => {
  const boxes = { A: box(0, 0, 0, 0), B: box(10, 10, 0, 0), C: box(0, 10, 0, 0), D: box(10, 0, 0, 0) };
  it.each([
    [[{ source: "A", target: "B" }, { source: "C", target: "D" }], 1],
    [[{ source: "A", target: "B" }, { source: "A", target: "D" }], 0],
    [[{ source: "A", target: "C" }, { source: "D", target: "B" }], 0],
  ])("%j crosses %i times", (edges, n) => {
    expect(countCrossings(boxes, edges)).toBe(n);
  });
});

describe("plain layered layout", () => {
  const req: PlainRequest = {
    kind: "plain",
    nodes: ["A", "B", "C"].map((id) => ({ id, width: 246, height: 100 })),
    edges: [
      { source: "A", target: "B" },
      { source: "B", target: "C" },
    ],
    fixed: {},
    direction: "RIGHT",
    nodeSpacing: 38,
    layerSpacing: 140,
  };

  it("lays a chain out to the right with the padding", async () => {
    const out = await layoutPlain(req);
    expect(out.nodes.A!.x).toBe(24);
    expect(out.nodes.B!.x).toBeGreaterThanOrEqual(24 + 246 + 140);
    expect(out.nodes.C!.x).toBeGreaterThan(out.nodes.B!.x);
  });

  it("puts fixed nodes exactly where asked and keeps others off them", async () => {
    const out = await layoutPlain({ ...req, fixed: { B: { x: 1000, y: 500 } } });
    expect(out.nodes.B).toEqual({ x: 1000, y: 500 });
    for (const id of ["A", "C"]) {
      const p = out.nodes[id]!;
      const clear = p.x + 246 + 18 <= 1000 || p.x >= 1000 + 246 + 18 || p.y + 100 + 18 <= 500 || p.y >= 600 + 18;
      expect(clear).toBe(true);
    }
  });

  it("answers the fixed positions when every node is fixed", async () => {
    const fixed = { A: { x: 0, y: 0 }, B: { x: 0, y: 400 }, C: { x: 400, y: 0 } };
    expect((await layoutPlain({ ...req, fixed })).nodes).toEqual(fixed);
  });
});

describe("nested layered layout", () => {
  it("lays nodes into their groups, even when a node shares a group's id", async () => {
    const out = await layoutNested({
      kind: "nested",
      direction: "DOWN",
      groups: [
        { id: "api", parent: null },
        { id: "inner", parent: "api" },
      ],
      nodes: [
        { id: "api", width: 120, height: 38, group: null },
        { id: "x", width: 120, height: 38, group: "api" },
        { id: "y", width: 120, height: 38, group: "inner" },
      ],
      edges: [
        { source: "api", target: "x" },
        { source: "x", target: "y" },
      ],
    });
    const outer = out.groups.api!;
    const inner = out.groups.inner!;
    const y = out.nodes.y!;
    expect(Object.keys(out.nodes).sort()).toEqual(["api", "x", "y"]);
    expect(inner.x).toBeGreaterThan(outer.x);
    expect(y.x).toBeGreaterThanOrEqual(inner.x);
    expect(y.y + 38).toBeLessThanOrEqual(inner.y + inner.height);
    expect(out.nodes.x!.y).toBeGreaterThan(out.nodes.api!.y);
  });
});
