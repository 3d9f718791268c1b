import { describe, expect, it } from "vitest";
import { agentForActionType, planToFlow, prettifyAction, type PlanStep } from "./planToFlow";

describe("prettifyAction", () => {
  it.each([
    ["api_contract_review / v2", "API contract review"],
    ["render html (final)", "Render HTML"],
    ["  draft_C4_context  ", "Draft C4 context"],
    ["write SQL  migration", "Write SQL migration"],
    ["ui", "UI"],
    ["review_The_Code", "Review the code"],
    ["/only a path", ""],
    ["", ""],
  ])("%j → %j", (action, pretty) => {
    expect(prettifyAction(action)).toBe(pretty);
  });
});

describe("agentForActionType", () => {
  it.each([
    ["D10", "go-code-reviewer"],
    ["B5", "go-code-reviewer"],
    ["F4", "chain-data-engineer"],
    ["D9", "frontend-engineer"],
    ["E6", "qa-backend"],
    ["D7", "head-of-architecture"],
    ["B1", "specwarden"],
    ["E2", "qa-backend"],
    ["F1", "chain-infra-engineer"],
    ["G3", "head-of-architecture"],
    ["Z9", "head-of-architecture"],
    ["", "head-of-architecture"],
    [null, "head-of-architecture"],
    ["toString", "head-of-architecture"],
  ])("%j → %s", (type, agent) => {
    expect(agentForActionType(type)).toBe(agent);
  });
});

describe("planToFlow", () => {
  const steps = (n: number): PlanStep[] =>
    Array.from({ length: n }, (_, i) => ({ idx: i + 1, action: `step_${i + 1}`, action_type: "B6", model_id: i === 0 ? "  gpt-5 " : "" }));

  it("lays seven steps in two rows with the task and output halfway between", () => {
    const flow = planToFlow(steps(7), "Plan", "Do it");
    const byId = new Map(flow.nodes.map((n) => [n.id, n]));
    expect(flow.title).toBe("Plan");
    expect(byId.get("task")).toMatchObject({ type: "task", x: 200, y: 310, brief: "Do it" });
    expect(byId.get("out")).toMatchObject({ type: "output", x: 540 + 6 * 300 + 40, y: 310, sub: "✓ done" });
    expect(byId.get("s6")).toMatchObject({ x: 540 + 5 * 300, y: 200 });
    expect(byId.get("s7")).toMatchObject({ x: 540, y: 420 });
    expect(byId.get("s1")).toMatchObject({ label: "Step 1", brief: "Step 1", cap: "step_1", agent: "chain-data-engineer", models: ["gpt-5"] });
    expect(byId.get("s2")).toMatchObject({ models: [] });
    expect(flow.edges).toEqual([["task", "s1"], ["s1", "s2"], ["s2", "s3"], ["s3", "s4"], ["s4", "s5"], ["s5", "s6"], ["s6", "s7"], ["s7", "out"]]);
  });

  it.each([
    [0, 200, 540 + 300 + 40],
    [1, 200, 540 + 300 + 40],
    [3, 200, 540 + 900 + 40],
    [13, 420, 540 + 1800 + 40],
  ])("a plan of %i steps puts the task at y %i and the output at x %i", (n, taskY, outX) => {
    const flow = planToFlow(steps(n), "t", "b");
    expect(flow.nodes.find((x) => x.id === "task")!.y).toBe(taskY);
    expect(flow.nodes.find((x) => x.id === "out")!.x).toBe(outX);
    expect(flow.edges).toHaveLength(n + 1);
  });
});
