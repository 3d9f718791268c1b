import { describe, expect, it } from "vitest";
import { freshNodeId, type Edge, type FlowNode } from "./flowDoc";
import { connectRule, costByModel, flowCost, labelHash, modelsUsed, modulePlaceholder, orderedSteps, stepCount, stepOrdinals } from "./rules";

const node = (id: string, type: FlowNode["type"] = "action", extra: object = {}): FlowNode => ({ id, type, x: 0, y: 0, ...extra }) as FlowNode;

describe("connectRule", () => {
  const nodes = [node("task", "task"), node("a"), node("b"), node("c"), node("out", "output")];
  const edges: Edge[] = [
    ["task", "a"],
    ["a", "b"],
    ["b", "c"],
  ];
  it.each([
    ["a", "a", "cycle", "to itself"],
    ["a", "ghost", "cycle", "to a missing node"],
    ["c", "task", "task", "into the task"],
    ["a", "b", "dup", "an existing edge"],
    ["c", "a", "cycle", "closing a loop through b"],
    ["b", "a", "cycle", "straight back"],
    ["c", "out", "ok", "forward"],
    ["task", "c", "ok", "a shortcut"],
  ])("%s → %s is %s (%s)", (from, to, result) => {
    expect(connectRule(nodes, edges, from, to)).toBe(result);
  });
});

describe("stepOrdinals and orderedSteps", () => {
  it("numbers each reached step by its longest path and leaves the rest out", () => {
    const flow = {
      nodes: [node("task", "task"), node("late"), node("a"), node("b"), node("lonely"), node("m", "module"), node("out", "output")],
      edges: [
        ["task", "a"],
        ["a", "b"],
        ["b", "late"],
        ["task", "late"],
        ["late", "m"],
        ["m", "out"],
      ] as Edge[],
    };
    expect(Object.fromEntries(stepOrdinals(flow))).toEqual({ a: "01", b: "02", late: "03" });
    expect(orderedSteps(flow).map((n) => n.id)).toEqual(["a", "b", "late"]);
  });

  it("counts past nine with two digits and survives a loop read from the wire", () => {
    const ids = Array.from({ length: 11 }, (_, i) => `s${i}`);
    const chain = ["task", ...ids];
    const flow = {
      nodes: [node("task", "task"), ...ids.map((id) => node(id))],
      edges: [...chain.slice(1).map((to, i) => [chain[i], to] as Edge), ["s10", "s9"] as Edge],
    };
    const ord = stepOrdinals(flow);
    expect(ord.get("s0")).toBe("01");
    expect(Number(ord.get("s10"))).toBeGreaterThanOrEqual(11);
  });
});

describe("counts and costs", () => {
  const catalog = [
    { id: "m1", cost: 0.5 },
    { id: "m2", cost: 0.25 },
    { id: "free" },
  ];
  const nodes = [
    node("task", "task"),
    node("a", "action", { models: ["m1", "m2"] }),
    node("b", "action", { models: ["free", "m1"] }),
    node("mod", "module", { subflow: { nodes: [node("x", "action", { models: ["m2", "unknown"] }), node("y", "action")], edges: [] } }),
    node("empty", "module"),
    node("out", "output"),
  ];

  it("counts steps inside modules", () => {
    expect(stepCount(nodes)).toBe(4);
  });

  it("lists models in first-use order, modules included", () => {
    expect(modelsUsed(nodes)).toEqual(["m1", "m2", "free", "unknown"]);
  });

  it("sums step costs by model with unpriced models at zero", () => {
    expect(Object.fromEntries(costByModel(nodes, catalog))).toEqual({ m1: 1, m2: 0.5, free: 0, unknown: 0 });
    expect(flowCost(nodes, catalog)).toBeCloseTo(1.5);
  });
});

describe("module placeholder figures", () => {
  it.each([
    ["", 0, 5, 0.45],
    ["a", 97, 6, 6 * 0.09 + 7 / 1000],
    // Wraps around 32 bits: the hash is negative and its magnitude is used.
    ["polygenelubricants", -2147483648, 5 + (2147483648 % 6), (5 + (2147483648 % 6)) * 0.09 + (2147483648 % 30) / 1000],
  ])("%j hashes to %i", (label, hash, steps, cost) => {
    expect(labelHash(label)).toBe(hash);
    const figures = modulePlaceholder(label);
    expect(figures.steps).toBe(steps);
    expect(figures.cost).toBeCloseTo(cost, 10);
  });
});

describe("freshNodeId", () => {
  it("draws again while the id is taken", () => {
    const draws = [0, 0, 0, 0, 0, 0, 0, 0, 1 / 36, 0, 0, 0];
    const random = () => draws.shift()!;
    expect(freshNodeId("step", ["step0000", "step0001"], random)).toBe("step1000");
  });
});
