import { describe, expect, it } from "vitest";
import type { FlowRecord } from "../../flows/flowRecord";
import type { RunSummary } from "../../runs/records";
import { taskCards } from "./taskCards";

const flow = (id: string, actions: (string | undefined)[]): FlowRecord => ({
  flow_id: id,
  title: `Flow ${id}`,
  updated_at: "2026-12-15T10:00:00Z",
  graph: { nodes: [{ id: "t", type: "task" }, ...actions.map((label, i) => ({ id: `a${i}`, type: "action", label }))], edges: [] },
});
const run = (id: string, more: Partial<RunSummary> = {}): RunSummary => ({ id, status: "running", flow_title: "", step_done: 0, step_total: 0, ...more });

describe("task cards", () => {
  it("puts lone runs first (once per flow id), then each flow with its first run", () => {
    const cards = taskCards(
      [flow("f1", ["Plan", "Build"])],
      [run("r1", { flow_id: "f1" }), run("r2", { flow_id: "gone" }), run("r3", { flow_id: "gone" }), run("r4"), run("r5", { flow_id: "f1" })],
    );
    expect(cards.map((c) => [c.key, c.run?.id ?? null])).toEqual([
      ["run:r2", "r2"],
      ["run:r4", "r4"],
      ["flow:f1", "r1"],
    ]);
  });

  it.each([
    { status: "running", done: 1, label: "running", card: "active", meta: "running · 1/2 steps" },
    { status: "completed", done: 2, label: "done", card: "done", meta: "done · 2 steps" },
    { status: "blocked", done: 1, label: "paused", card: "blocked", meta: "blocked · 1/2 steps" },
    { status: "failed", done: 9, label: "failed", card: "blocked", meta: "failed · 2/2 steps" },
    { status: "cancelled", done: -3, label: "cancelled", card: "blocked", meta: "cancelled · 0/2 steps" },
    { status: "queued", done: 0, label: "queued", card: "queued", meta: "queued · 2 steps" },
  ])("a $status run: $label, $meta", ({ status, done, label, card, meta }) => {
    const [c] = taskCards([flow("f", ["Plan", "Build"])], [run("r", { flow_id: "f", status, step_done: done })]);
    expect([c.label, c.status, c.meta]).toEqual([label, card, meta]);
    expect(c.done).toBeLessThanOrEqual(c.stages);
    expect(c.done).toBeGreaterThanOrEqual(0);
  });

  it("captions flows by their action labels, else a step count; lone runs by kind", () => {
    expect(taskCards([flow("f", ["Plan", "Build"])], [])[0].caption).toBe("Plan → Build");
    expect(taskCards([flow("f", [undefined])], [])[0]).toMatchObject({ caption: "1 step", meta: "queued · 1 step", label: "queued" });
    const [withFlow, adHoc] = taskCards([], [run("a", { flow_id: "x", flow_title: "Nightly", step_total: 4 }), run("b")]);
    expect([withFlow.name, withFlow.caption, withFlow.stages]).toEqual(["Nightly", "flow run", 4]);
    expect([adHoc.name, adHoc.caption]).toEqual(["Task", "ad-hoc task"]);
  });
});
