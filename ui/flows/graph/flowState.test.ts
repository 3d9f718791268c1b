import { describe, expect, it } from "vitest";
import { defaultFlow, type FlowDoc } from "./flowDoc";
import * as F from "./flowState";

const withFlow = (doc: FlowDoc = defaultFlow()) => F.loadFlow(F.initialFlowState(), doc, "flow_1");

describe("editing nodes", () => {
  it("adds a step and a module at the pointer, drawing ids again on collision", () => {
    const draws = [0, 0, 0, 0, 0, 0, 0, 0, 0.5, 0, 0, 0];
    const s0 = withFlow();
    const taken = F.addStep(s0, 0, 0, () => 0)[0];
    const [s1, id] = F.addStep(taken, 409.6, 250.4, () => draws.shift()!);
    expect(id).toBe("stepi000");
    expect(s1.flow.nodes.at(-1)).toEqual({ id, type: "action", x: 301, y: 200, label: "New step", cap: "describe this step", agent: "protocol-engineer", models: [] });
    const [s2, mod] = F.addModule(s1, 109, 50, "Review", null, () => 0.99);
    expect(mod).toBe("modzzzz");
    expect(s2.flow.nodes.at(-1)).toEqual({ id: mod, type: "module", x: 0, y: 0, label: "Review", cap: "sub-flow" });
  });

  it("deletes only steps and modules, with their edges and the selection", () => {
    const s = F.select(withFlow(), "run");
    const gone = F.deleteStep(s, "run");
    expect(gone.flow.nodes.map((n) => n.id)).toEqual(["task", "out"]);
    expect(gone.flow.edges).toEqual([]);
    expect(gone.selected).toBeNull();
    for (const kept of ["task", "out", "nothing"]) expect(F.deleteStep(s, kept)).toBe(s);
  });

  it.each([
    [[], "m1", "added", ["m1"]],
    [["m1"], "m2", "added", ["m1", "m2"]],
    [["m1", "m2"], "m1", "removed", ["m2"]],
    [["m1"], "m1", "min", ["m1"]],
  ])("toggling on %j the model %s is %s", (models, model, result, after) => {
    const doc = defaultFlow();
    (doc.nodes[1] as { models: string[] }).models = models;
    const [s, r] = F.toggleModel(withFlow(doc), "run", model);
    expect(r).toBe(result);
    expect(s.flow.nodes[1]).toMatchObject({ models: after });
  });

  it("answers min for a missing node, sets one model, cycles iterations and rounds moves", () => {
    expect(F.toggleModel(withFlow(), "ghost", "m")[1]).toBe("min");
    const one = F.setModel(withFlow(), "run", "gpt-5");
    expect(one.flow.nodes[1]).toMatchObject({ models: ["gpt-5"] });
    let s = one;
    const seen: number[] = [];
    for (let i = 0; i < 4; i++) {
      s = F.cycleIters(s, "run");
      seen.push((s.flow.nodes[1] as { iters: number }).iters);
    }
    expect(seen).toEqual([2, 3, 4, 1]);
    expect(F.moveNode(s, "out", 10.5, -3.4).flow.nodes[2]).toMatchObject({ x: 11, y: -3 });
  });

  it("connects by the rules and leaves the flow alone when refused", () => {
    const s = withFlow();
    expect(F.connect(s, "run", "task")).toEqual([s, "task"]);
    const [joined, ok] = F.connect(s, "task", "out");
    expect(ok).toBe("ok");
    expect(joined.flow.edges.at(-1)).toEqual(["task", "out"]);
    expect(F.disconnect(joined, 0).flow.edges).toEqual([["run", "out"], ["task", "out"]]);
  });
});

describe("modules", () => {
  const root: FlowDoc = {
    title: "Root",
    nodes: [...defaultFlow().nodes, { id: "mod1", type: "module", x: 0, y: 0, label: "Checks", cap: "sub-flow" }],
    edges: [],
  };

  it("opens an empty module on the default flow titled by its label and keeps edits after drilling up", () => {
    let s = F.drillInto(withFlow(root), "mod1");
    expect(s.flow.title).toBe("Checks");
    expect(s.flow.nodes.map((n) => n.id)).toEqual(["task", "run", "out"]);
    s = F.setLabel(s, "run", "Inner step");
    expect(F.rootFlow(s).nodes.find((n) => n.id === "mod1")).toMatchObject({ subflow: { title: "Checks", nodes: [{}, { label: "Inner step" }, {}] } });
    expect(s.drillStack).toHaveLength(1);
    s = F.drillUp(s);
    expect(s.flow.title).toBe("Root");
    expect(s.drillStack).toEqual([]);
    expect(s.flow.nodes.find((n) => n.id === "mod1")).toMatchObject({ subflow: { nodes: [{}, { label: "Inner step" }, {}] } });
  });

  it("keeps a sub-flow's own title, drills to a depth and resets on load", () => {
    const nested: FlowDoc = {
      ...root,
      nodes: root.nodes.map((n) => (n.id === "mod1" ? { ...n, subflow: { title: "Own", nodes: [{ id: "deep", type: "module", x: 0, y: 0, label: "Deep" }], edges: [] } } : n)),
    };
    let s = F.drillInto(F.drillInto(withFlow(nested), "mod1"), "deep");
    expect(s.drillStack.map((l) => l.title)).toEqual(["Root", "Own"]);
    s = F.setTitle(s, "Renamed inside");
    s = F.drillTo(s, 0);
    const mod = s.flow.nodes.find((n) => n.id === "mod1")!;
    expect(mod).toMatchObject({ subflow: { title: "Own", nodes: [{ id: "deep", subflow: { title: "Renamed inside" } }] } });
    const reset = F.loadFlow(F.select(F.drillInto(s, "mod1"), "deep"), defaultFlow(), null);
    expect([reset.drillStack, reset.selected, reset.currentFlowId]).toEqual([[], null, null]);
  });

  it("keeps loaded flows apart from the caller's document", () => {
    const doc = defaultFlow();
    const s = F.setLabel(F.loadFlow(F.initialFlowState(), doc, null), "run", "Changed");
    expect(doc.nodes[1].label).toBe("Execute");
    expect(F.rootFlow(s).nodes[1].label).toBe("Changed");
  });
});
