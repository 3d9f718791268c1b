import { describe, expect, it } from "vitest";
import { applyRunEvent, emptyTranscript, type AssistantItem, type StepItem, type ToolItem } from "./transcript";
import { ev, fold } from "./testing/events";

const keys = (t: ReturnType<typeof fold>) => t.items.map((i) => i.key);

describe("step items", () => {
  it.each([
    ["started", [ev("step.started", { step_id: "s1", action: "plan", action_label: "Plan it" })], { action: "plan", label: "Plan it", status: "running" }],
    ["label falls back to the action", [ev("step.started", { step_id: "s1", action: "plan" })], { label: "plan" }],
    ["completed with succeeded", [ev("step.started", { step_id: "s1", action: "a" }), ev("step.completed", { step_id: "s1", status: "succeeded", latency_ms: 12, cost_usd: 0.5 })], { status: "completed", latencyMs: 12, costUsd: 0.5 }],
    ["completed with blocked", [ev("step.completed", { step_id: "s1", status: "blocked" })], { status: "blocked", action: "s1", label: "s1" }],
    ["completed with failed", [ev("step.completed", { step_id: "s1", status: "failed" })], { status: "failed" }],
    ["completed without a start takes the step id", [ev("step.completed", { step_id: "s1" })], { action: "s1", label: "s1", status: "completed" }],
    ["blocked keeps an earlier reason when the new one is empty", [ev("step.blocked", { step_id: "s1", reason: "needs keys" }), ev("step.blocked", { step_id: "s1", reason: "" })], { status: "blocked", reason: "needs keys" }],
    ["restarted with another action", [ev("step.started", { step_id: "s1", action: "a" }), ev("step.completed", { step_id: "s1" }), ev("step.started", { step_id: "s1", action: "b", action_label: "B" })], { action: "b", label: "B", status: "running" }],
  ])("%s", (_name, events, fields) => {
    const t = fold(events);
    expect(t.items).toHaveLength(1);
    expect(t.items[0]).toMatchObject({ kind: "step", key: "step:s1", stepId: "s1", ...fields });
  });

  it("returns the same transcript for a start that changes nothing", () => {
    const t = fold([ev("step.started", { step_id: "s1", action: "a" })]);
    expect(applyRunEvent(t, ev("step.started", { step_id: "s1", action: "a" }))).toBe(t);
    const done = fold([ev("step.completed", { step_id: "s1", latency_ms: 3 })], t);
    expect(applyRunEvent(done, ev("step.completed", { step_id: "s1", latency_ms: 3 }))).toBe(done);
  });
});

describe("streamed text", () => {
  it("grows one item for consecutive deltas and alternates segments for interleaved streams", () => {
    const t = fold([
      ev("step.output", { step_id: "A", delta: "a1" }),
      ev("step.output", { step_id: "A", delta: "a2" }),
      ev("step.output", { step_id: "B", delta: "b" }),
      ev("step.output", { step_id: "A", delta: "a3" }),
      ev("step.output", { step_id: "A", delta: "" }),
    ]);
    expect(keys(t)).toEqual(["out:A#0", "out:B#1", "out:A#2"]);
    expect(t.items.map((i) => ("text" in i ? i.text : ""))).toEqual(["a1a2", "b", "a3"]);
    expect(t.seq).toBe(3);
    expect(t.tail.get("out:A")).toBe("out:A#2");
  });

  it("ignores an empty delta without a new transcript", () => {
    const t = fold([ev("conv.delta", { step_id: "s", turn: 1, delta: "hi" })]);
    expect(applyRunEvent(t, ev("conv.delta", { step_id: "s", turn: 1, delta: "" }))).toBe(t);
    expect(applyRunEvent(t, ev("step.output", { step_id: "s", delta: "" }))).toBe(t);
  });

  it("marks the right assistant segment done even after an unrelated item was appended", () => {
    const t = fold([
      ev("conv.delta", { step_id: "s", turn: 2, delta: "Thinking" }),
      ev("tool.use", { step_id: "s", tool_id: "t1", name: "Read", input: { file_path: "/a" } }),
      ev("conv.done", { step_id: "s", turn: 2, latency_ms: 900, cost_usd: 0.01 }),
    ]);
    expect(t.items[0]).toMatchObject({ kind: "assistant", key: "ast:s:2#0", text: "Thinking", done: true, latencyMs: 900, costUsd: 0.01 });
    expect((t.items[1] as ToolItem).done).toBe(false);
  });

  it("starts new assistant segments not done, with no latency and cost 0", () => {
    const t = fold([ev("conv.delta", { step_id: "s", turn: 1, delta: "x" })]);
    expect(t.items[0]).toEqual({ kind: "assistant", key: "ast:s:1#0", seq: 0, stepId: "s", turn: 1, text: "x", done: false, latencyMs: null, costUsd: 0 });
  });

  it("appends an empty finished segment for a done without deltas; deltas after it start a new segment", () => {
    const t = fold([
      ev("conv.done", { step_id: "s", turn: 1, latency_ms: 5 }),
      ev("step.output", { step_id: "s", delta: "o" }),
      ev("conv.delta", { step_id: "s", turn: 1, delta: "late" }),
    ]);
    expect(t.items[0]).toMatchObject({ key: "ast:s:1#0", text: "", done: true, latencyMs: 5 });
    expect(t.items[2]).toMatchObject({ key: "ast:s:1#2", text: "late", done: false });
    const again = applyRunEvent(t, ev("conv.done", { step_id: "s", turn: 1, latency_ms: 5, cost_usd: 0 }));
    expect((again.items[2] as AssistantItem).done).toBe(true);
  });
});

describe("once-only items", () => {
  it("keeps the first user turn and the first tool use under a key", () => {
    const t = fold([
      ev("conv.user", { step_id: "s", turn: 1, text: "first" }),
      ev("tool.use", { step_id: "s", tool_id: "t", name: "Bash", input: { command: "ls" } }),
    ]);
    expect(applyRunEvent(t, ev("conv.user", { step_id: "s", turn: 1, text: "second" }))).toBe(t);
    expect(applyRunEvent(t, ev("tool.use", { step_id: "s", tool_id: "t", name: "Other" }))).toBe(t);
    expect(t.items[0]).toMatchObject({ kind: "user", key: "usr:s:1", text: "first" });
    expect(t.items[1]).toMatchObject({ kind: "tool", key: "tool:t", name: "Bash", input: { command: "ls" }, result: "", isError: false, done: false });
  });

  it("settles a tool with its result, error flag and done", () => {
    const t = fold([
      ev("tool.use", { step_id: "s", tool_id: "t", name: "Bash", input: "not an object" }),
      ev("tool.result", { tool_id: "t", output: "boom", is_error: true }),
    ]);
    expect(t.items[0]).toMatchObject({ input: {}, result: "boom", isError: true, done: true, stepId: "s" });
  });

  it("makes an orphan result a tool named tool with no step, and ignores an empty tool id", () => {
    const t = fold([ev("tool.result", { tool_id: "x", output: "r" })]);
    expect(t.items[0]).toEqual({ kind: "tool", key: "tool:x", seq: 0, stepId: "", toolId: "x", name: "tool", input: {}, result: "r", isError: false, done: true });
    expect(applyRunEvent(t, ev("tool.result", { tool_id: "", output: "r" }))).toBe(t);
  });
});

describe("lifecycle lines", () => {
  it.each([
    [ev("run.paused", {}, 10), "life:paused:10", "paused", "Run paused — a stage needs your input."],
    [ev("run.paused_for_approval", { node_id: "n3", risk_class: "repo_write" }, 11), "life:approval:11", "approval", "Approval required — n3 (repo_write)."],
    [ev("run.cancelled", {}, 12), "life:cancelled:12", "cancelled", "Run cancelled."],
    [ev("run.completed", { status: "completed_partial", final_quality_score: 0.8567 }, 13), "life:completed:13", "completed", "Run completed_partial · quality 0.86."],
    [ev("run.completed", { status: "completed" }, 14), "life:completed:14", "completed", "Run completed."],
    [ev("run.completed", { status: "completed", final_quality_score: "0.9" }, 15), "life:completed:15", "completed", "Run completed."],
    [ev("run.completed", { status: "completed", final_quality_score: null }, 16), "life:completed:16", "completed", "Run completed."],
  ])("%#: %s", (event, key, variant, text) => {
    expect(fold([event]).items).toEqual([{ kind: "lifecycle", key, seq: 0, variant, text }]);
  });

  it("leaves a non-finite quality score out instead of throwing", () => {
    // JSON cannot carry NaN, but a payload object built elsewhere can.
    for (const score of [NaN, Infinity, { v: 1 }]) {
      expect(fold([ev("run.completed", { status: "failed", final_quality_score: score })]).items[0]).toMatchObject({ text: "Run failed." });
    }
  });

  it.each(["access.sandbox.applied", "access.tool.audit", "run.failed"] as const)("%s changes nothing", (type) => {
    expect(applyRunEvent(emptyTranscript, ev(type, { step_id: "s" }))).toBe(emptyTranscript);
  });
});

describe("immutability", () => {
  it("never changes an earlier transcript", () => {
    const a = fold([ev("step.output", { step_id: "s", delta: "one" })]);
    const snapshot = JSON.stringify({ items: a.items, index: [...a.index], tail: [...a.tail], seq: a.seq });
    const b = fold([ev("step.output", { step_id: "s", delta: " two" }), ev("step.started", { step_id: "s", action: "x" })], a);
    expect(JSON.stringify({ items: a.items, index: [...a.index], tail: [...a.tail], seq: a.seq })).toBe(snapshot);
    expect((b.items[1] as StepItem).stepId).toBe("s");
    expect(b.index.get("step:s")).toBe(1);
  });
});
