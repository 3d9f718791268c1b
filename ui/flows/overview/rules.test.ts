import { describe, expect, it } from "vitest";
import type { CatalogEntry } from "../graph/catalog";
import type { ActionNode, FlowNode, ModuleNode } from "../graph/flowDoc";
import { modulePlaceholder } from "../graph/rules";
import { modelButton, nextAgent, nextModel, openingMode, planFacts, sheetMeta, stepPreview, tokenEstimate, wordCount } from "./briefRules";
import { costSummary, countUp, segmentDelayMs } from "./costRules";
import { connections, curve, cut38, modelFace, modelState, moduleFace, overviewDepths, overviewLayout, taskLine } from "./overviewLayout";

const entry = (id: string, cost?: number, over: Partial<CatalogEntry> = {}): CatalogEntry => ({ id, code: id.toUpperCase(), name: id, role: "planner", icon: "neuron", c: "#abc", kind: "model", ep: "x", ctx: "—", use: 0, on: true, cost, ...over });
const action = (id: string, models: string[] = [], over: Partial<ActionNode> = {}): ActionNode => ({ id, type: "action", x: 0, y: 0, label: id, models, ...over });

describe("the overview's layout", () => {
  const nodes: FlowNode[] = [
    { id: "t", type: "task", x: 0, y: 0, label: "Task", sub: "describe it", brief: "" },
    action("late", ["m2"]),
    action("early", ["m1", "m2"]),
    { id: "mod", type: "module", x: 0, y: 0, label: "Audit" },
    { id: "o", type: "output", x: 0, y: 0, label: "Result" },
  ];
  const edges: [string, string][] = [
    ["t", "early"],
    ["early", "late"],
    ["t", "mod"],
    ["late", "o"],
  ];

  it("orders items by depth from 0, ties in node order, and spreads them down the column", () => {
    expect(overviewDepths(nodes, edges).get("late")).toBe(2);
    const layout = overviewLayout(nodes, edges);
    expect(layout.items.map((i) => [i.node.id, i.y])).toEqual([
      ["early", 110],
      ["mod", 480],
      ["late", 850],
    ]);
    expect(layout.models).toEqual([
      { id: "m2", y: 100 },
      { id: "m1", y: 870 },
    ]);
  });

  it("centres a single item and a single model", () => {
    const layout = overviewLayout([action("a", ["m"])], []);
    expect([layout.items[0]!.y, layout.models[0]!.y]).toEqual([500, 500]);
  });

  it("joins task to items, steps to their models, modules and models to the result", () => {
    const layout = overviewLayout(nodes, edges);
    const keys = connections(layout, new Map([["m1", entry("m1", 0.01, { c: "#111" })]])).map((c) => [c.key, c.colour]);
    expect(keys).toEqual([
      ["task-early", undefined],
      ["early-m1", "#111"],
      ["early-m2", undefined],
      ["task-mod", undefined],
      ["mod-out", undefined],
      ["task-late", undefined],
      ["late-m2", undefined],
      ["m2-out", undefined],
      ["m1-out", "#111"],
    ]);
    expect(curve(216, 500, 548, 110)).toBe("M 216 500 C 382 500, 382 110, 548 110");
  });

  it.each([
    ["short", "short"],
    ["  many   spaces\n here ", "many spaces here"],
    ["x".repeat(38), "x".repeat(38)],
    ["x".repeat(39), `${"x".repeat(37)}…`],
  ])("cuts %j to %j", (text, shown) => {
    expect(cut38(text)).toBe(shown);
  });

  it("shows the task's brief, else its sub", () => {
    expect(taskLine({ id: "t", type: "task", x: 0, y: 0, brief: " fix\nit ", sub: "s" })).toBe("fix it");
    expect(taskLine({ id: "t", type: "task", x: 0, y: 0, brief: "  ", sub: "describe it" })).toBe("describe it");
  });

  it("faces modules from their sub-flow or their placeholder figures, and models with their price", () => {
    const cheap: ModuleNode = { id: "m", type: "module", x: 0, y: 0, label: "Audit", subflow: { title: "Audit flow", nodes: [action("a", ["m1"])], edges: [] } };
    expect(moduleFace(cheap, [entry("m1", 0.0004)])).toEqual({ title: "Audit flow", line: "▸ 1 step · free" });
    const empty: ModuleNode = { id: "m", type: "module", x: 0, y: 0, label: "Audit" };
    const p = modulePlaceholder("Audit");
    expect(moduleFace(empty, [])).toEqual({ title: "Audit", line: `▸ ${p.steps} steps · $${p.cost.toFixed(3)}` });
    expect(modelFace("m1", entry("m1", 0.012))).toEqual({ code: "M1", line: "planner  ·  $0.012" });
    expect(modelFace("gone", undefined)).toEqual({ code: "gone", line: "" });
  });

  it.each<[string, Record<string, "active" | "done" | "failed" | "wait">, string]>([
    ["active wins", { a: "done", b: "active" }, "active"],
    ["then failed", { a: "done", b: "failed" }, "failed"],
    ["then done", { a: "done" }, "done"],
    ["else waiting", {}, "wait"],
  ])("a model's live state: %s", (_name, states, state) => {
    const items = [{ node: action("a", ["m"]), y: 0 }, { node: action("b", ["m"]), y: 0 }];
    expect(modelState("m", items, new Map(Object.entries(states)))).toBe(state);
  });
});

describe("the cost panel", () => {
  it("has nothing to estimate without a model, modules included", () => {
    expect(costSummary([action("a")], [])).toBeNull();
    const withModule: FlowNode[] = [{ id: "m", type: "module", x: 0, y: 0, subflow: { nodes: [action("s", ["opus"])], edges: [] } }];
    expect(costSummary(withModule, [entry("opus", 0.5)])?.total).toBe(0.5);
  });

  it("breaks the cost down largest first, with segments of at least 2 % and the top model's share", () => {
    const s = costSummary([action("a", ["cheap", "dear"]), action("b", ["dear"]), action("c", ["free"])], [entry("cheap", 0.001), entry("dear", 0.3), entry("free", 0)])!;
    expect(s.lines.map((l) => [l.code, l.cost, Math.round(l.width * 10) / 10])).toEqual([
      ["DEAR", 0.6, 99.8],
      ["CHEAP", 0.001, 2],
      ["FREE", 0, 2],
    ]);
    expect(s.drives).toBe("DEAR drives 100% of the cost · 3 steps · 3 models");
    const zero = costSummary([action("a", ["free"])], [entry("free", 0)])!;
    expect(zero.drives).toBe("FREE drives 0% of the cost · 1 step · 1 model");
  });

  it("counts up with a cubic ease-out over 750 ms and staggers the segments", () => {
    expect([countUp(1, 0), countUp(1, 375), countUp(1, 750), countUp(1, 2000)]).toEqual([0, 0.875, 1, 1]);
    expect([0, 1, 2].map(segmentDelayMs)).toEqual([120, 210, 300]);
  });
});

describe("the brief sheet's rules", () => {
  it.each([
    ["", 0, 1],
    ["fix the drift", 3, 4],
    ["  one\ttwo\nthree four  ", 4, 5],
  ])("%j has %i words and about %i tokens", (text, words, tokens) => {
    expect(wordCount(text)).toBe(words);
    expect(tokenEstimate(text)).toBe(tokens);
  });

  it("opens on the steps when any has a brief and says how many are planned", () => {
    expect(openingMode([action("a"), action("b", [], { brief: "  " })])).toBe("empty");
    expect(openingMode([action("a", [], { brief: "go" })])).toBe("steps");
    expect(sheetMeta("fix the drift", [action("a", [], { brief: "x" }), action("b", [], { brief: "y" })])).toBe("3 words · ~4 tokens · 2 steps planned");
    expect(sheetMeta("", [action("a")])).toBe("0 words · ~1 tokens · empty brief");
  });

  it("describes a decomposition as the plan says", () => {
    expect(planFacts({ task_type: "B5", task_type_label: "code review", altitude: "ground", classified_by: "llm", planned_by: "llm", allocated_by: "knapsack" })).toBe(
      " · B5 code review · ground · classified by LLM · dynamic route · knapsack-routed",
    );
    expect(planFacts({ task_type: "A1", task_type_label: "design", altitude: "orbit", classified_by: "rules" })).toBe(" · A1 design · orbit");
  });

  it("switches agents and models to the next, wrapping, and flags a model the catalogue lacks", () => {
    const agents = [
      { id: "a", name: "A", c: "#1" },
      { id: "b", name: "B", c: "#2" },
    ];
    expect([nextAgent(agents, "a")?.id, nextAgent(agents, "b")?.id, nextAgent(agents, "zz")?.id, nextAgent([], "a")]).toEqual(["b", "a", "a", undefined]);
    const catalog = [entry("canonry", 0, { kind: "source" }), entry("m1"), entry("m2")];
    expect([nextModel(catalog, "m2")?.id, nextModel(catalog, undefined)?.id, nextModel([], "m1")]).toEqual(["m1", "m1", undefined]);
    expect(modelButton(action("s", ["m1"]), catalog)).toEqual({ text: "M1", missing: false });
    expect(modelButton(action("s", ["gone"]), catalog)).toEqual({ text: "gone · not connected", missing: true });
    expect(modelButton(action("s"), catalog)).toEqual({ text: "pick a model", missing: false });
  });

  it("previews a closed step by its brief, else its cap, else its label", () => {
    expect(stepPreview(action("s", [], { brief: "b", cap: "c" }))).toBe("b");
    expect(stepPreview(action("s", [], { brief: " ", cap: "c" }))).toBe("c");
    expect(stepPreview(action("s"))).toBe("s");
  });
});
