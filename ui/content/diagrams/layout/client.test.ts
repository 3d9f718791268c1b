import { beforeEach, describe, expect, it, vi } from "vitest";
import type { EngineGraph } from "./engine/graph";
import type { PlainRequest } from "./layered";

// The engine stands in for the layered layout: it places every node at the origin, counts its
// runs and fails while told to.
const engine = vi.hoisted(() => ({ runs: 0, failing: false }));
vi.mock("./engine/engine", () => ({
  layOut(graph: EngineGraph) {
    engine.runs++;
    if (engine.failing) throw new Error("engine down");
    return { nodes: Object.fromEntries(graph.nodes.map((n) => [n.id, { x: 0, y: 0, width: n.width, height: n.height }])), groups: {}, width: 1, height: 1 };
  },
}));

const { requestLayout } = await import("./client");

const chart = (name: string): PlainRequest => ({
  kind: "plain",
  nodes: [{ id: name, width: 100, height: 40 }],
  edges: [],
  fixed: {},
  direction: "RIGHT",
  nodeSpacing: 38,
  layerSpacing: 140,
});

describe("layout answers kept by request", () => {
  beforeEach(() => {
    engine.runs = 0;
    engine.failing = false;
  });

  it("answers an equal request from the kept answer, and a running one from the same run", async () => {
    const [a, b] = await Promise.all([requestLayout(chart("kept-a")), requestLayout(chart("kept-a"))]);
    expect(engine.runs).toBe(1);
    expect(await requestLayout(chart("kept-a"))).toBe(a);
    expect(b).toBe(a);
    expect(engine.runs).toBe(1);
  });

  it("lays out again when anything in the request differs", async () => {
    await requestLayout(chart("differs"));
    await requestLayout({ ...chart("differs"), fixed: { differs: { x: 5, y: 5 } } });
    await requestLayout({ ...chart("differs"), direction: "DOWN" });
    expect(engine.runs).toBe(3);
  });

  it("does not keep a failure: the same request tries again", async () => {
    engine.failing = true;
    await expect(requestLayout(chart("fails"))).rejects.toThrow("engine down");
    engine.failing = false;
    const answer = await requestLayout(chart("fails"));
    expect(answer.nodes.fails).toEqual({ x: 0, y: 0 });
    expect(engine.runs).toBe(2);
  });

  it("lets the least recently used answer go once sixteen are kept", async () => {
    await requestLayout(chart("used"));
    await requestLayout(chart("old"));
    for (let i = 0; i < 14; i++) await requestLayout(chart(`filler${i}`));
    await requestLayout(chart("used")); // kept, and now the most recent
    await requestLayout(chart("new")); // the seventeenth: "old" is the least recently used
    const before = engine.runs;
    await requestLayout(chart("used"));
    expect(engine.runs).toBe(before);
    await requestLayout(chart("old"));
    expect(engine.runs).toBe(before + 1);
  });
});
