import { describe, expect, it } from "vitest";
import { applyRunEvent, emptyTranscript, type AssistantItem, type StepItem, type ToolItem } from "./transcript";
import type { RunEvent, RunEventType } from "./events";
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

describe("a long stream", () => {
  // A deterministic stream with the awkward orders real runs produce: two steps writing output in
  // turn, conversation turns that interleave, tool results that arrive after later items, orphan
  // results, done markers for turns without deltas, and steps that complete long after they start.
  function recordedRun(events: number): RunEvent[] {
    let seed = 7;
    const rand = (n: number) => {
      // mulberry32
      seed = (seed + 0x6d2b79f5) | 0;
      let x = Math.imul(seed ^ (seed >>> 15), seed | 1);
      x ^= x + Math.imul(x ^ (x >>> 7), x | 61);
      return ((x ^ (x >>> 14)) >>> 0) % n;
    };
    const out: RunEvent[] = [];
    const openTools: string[] = [];
    let tools = 0;
    for (let stage = 0; out.length < events; stage++) {
      const steps = [`s${stage}a`, `s${stage}b`];
      for (const step_id of steps) out.push(ev("step.started", { step_id, action: `act-${step_id}` }, out.length + 1));
      for (let k = 0; k < 60; k++) {
        const step_id = steps[rand(2)]!;
        const turn = 1 + rand(3);
        const next = (type: RunEventType, data: Record<string, unknown>) => out.push(ev(type, data, out.length + 1));
        switch (rand(8)) {
          case 0:
          case 1:
            next("step.output", { step_id, delta: `o${k} ` });
            break;
          case 2:
          case 3:
            next("conv.delta", { step_id, turn, delta: `w${k} ` });
            break;
          case 4:
            next("conv.done", { step_id, turn, latency_ms: k, cost_usd: 0.001 });
            break;
          case 5:
            next("conv.user", { step_id, turn, text: `ask ${k}` });
            break;
          case 6: {
            const tool_id = `t${tools++}`;
            openTools.push(tool_id);
            next("tool.use", { step_id, tool_id, name: "Bash", input: { n: k } });
            break;
          }
          default: {
            const tool_id = rand(4) === 0 || openTools.length === 0 ? `orphan${tools++}` : openTools.splice(rand(openTools.length), 1)[0]!;
            next("tool.result", { tool_id, output: `r${k}`, is_error: rand(5) === 0 });
          }
        }
      }
      for (const step_id of steps) out.push(ev("step.completed", { step_id, status: "completed", latency_ms: stage, cost_usd: 0.01 }, out.length + 1));
    }
    return out;
  }

  /** The fold's meaning written the plain way, over a mutable array: the oracle. */
  function referenceFold(events: RunEvent[]) {
    const items: Array<Record<string, unknown> & { key: string }> = [];
    const tail = new Map<string, string>();
    const positions = new Map<string, number>();
    const at = (key: string) => positions.get(key) ?? -1;
    const add = (item: Record<string, unknown> & { key: string }) => {
      positions.set(item.key, items.length);
      items.push({ ...item, seq: items.length });
    };
    const stream = (streamKey: string, delta: string, fields: Record<string, unknown>) => {
      const last = items[items.length - 1];
      if (last && tail.get(streamKey) === last.key) last.text = `${last.text as string}${delta}`;
      else {
        tail.set(streamKey, `${streamKey}#${items.length}`);
        add({ ...fields, key: `${streamKey}#${items.length}`, text: delta });
      }
    };
    for (const { type, data } of events) {
      const d = data as Record<string, any>; // eslint-disable-line @typescript-eslint/no-explicit-any
      if (type === "step.started") add({ kind: "step", key: `step:${d.step_id}`, stepId: d.step_id, action: d.action, label: d.action, status: "running", latencyMs: null, costUsd: null, reason: null });
      if (type === "step.completed") Object.assign(items[at(`step:${d.step_id}`)]!, { status: "completed", latencyMs: d.latency_ms, costUsd: d.cost_usd });
      if (type === "step.output") stream(`out:${d.step_id}`, d.delta, { kind: "output", stepId: d.step_id });
      if (type === "conv.delta") stream(`ast:${d.step_id}:${d.turn}`, d.delta, { kind: "assistant", stepId: d.step_id, turn: d.turn, done: false, latencyMs: null, costUsd: 0 });
      if (type === "conv.user" && at(`usr:${d.step_id}:${d.turn}`) === -1) add({ kind: "user", key: `usr:${d.step_id}:${d.turn}`, stepId: d.step_id, turn: d.turn, text: d.text });
      if (type === "conv.done") {
        const streamKey = `ast:${d.step_id}:${d.turn}`;
        const done = { done: true, latencyMs: d.latency_ms, costUsd: d.cost_usd };
        if (tail.has(streamKey)) Object.assign(items[at(tail.get(streamKey)!)]!, done);
        else {
          tail.set(streamKey, `${streamKey}#${items.length}`);
          add({ kind: "assistant", key: `${streamKey}#${items.length}`, stepId: d.step_id, turn: d.turn, text: "", ...done });
        }
      }
      if (type === "tool.use") add({ kind: "tool", key: `tool:${d.tool_id}`, stepId: d.step_id, toolId: d.tool_id, name: d.name, input: d.input, result: "", isError: false, done: false });
      if (type === "tool.result") {
        const settled = { result: d.output, isError: d.is_error === true, done: true };
        if (at(`tool:${d.tool_id}`) === -1) add({ kind: "tool", key: `tool:${d.tool_id}`, stepId: "", toolId: d.tool_id, name: "tool", input: {}, ...settled });
        else Object.assign(items[at(`tool:${d.tool_id}`)]!, settled);
      }
    }
    return { items: structuredClone(items), tail: new Map(tail) };
  }

  function expectSame(t: ReturnType<typeof fold>, events: RunEvent[]) {
    const reference = referenceFold(events);
    expect(t.items).toEqual(reference.items);
    expect(t.seq).toBe(reference.items.length);
    expect(new Map(t.tail)).toEqual(reference.tail);
    expect(t.index.size).toBe(reference.items.length);
    reference.items.forEach((item, i) => expect(t.index.get(item.key)).toBe(i));
  }

  const stream = recordedRun(6_000);

  it("folds to the reference item by item, and every earlier version stays as it was", () => {
    const versions: Array<[ReturnType<typeof fold>, number]> = [];
    let t = emptyTranscript;
    stream.forEach((event, i) => {
      t = applyRunEvent(t, event);
      if (i % 3000 === 0) versions.push([t, i + 1]);
    });
    expect(t.items.length).toBeGreaterThan(1100); // the item tree has grown past its first level
    expectSame(t, stream);
    for (const [version, upTo] of versions) expectSame(version, stream.slice(0, upTo));
  });

  it("keeps two transcripts folded on from one version apart", () => {
    const cut = 2500;
    const base = fold(stream.slice(0, cut));
    const on = fold(stream.slice(cut, cut + 200), base);
    const other = [
      ev("step.output", { step_id: "elsewhere", delta: "x" }),
      ev("conv.done", { step_id: "s0a", turn: 1, latency_ms: 1, cost_usd: 0 }),
      ev("tool.result", { tool_id: "late", output: "y" }),
    ];
    const branch = fold(other, base);
    expectSame(on, stream.slice(0, cut + 200));
    expectSame(branch, [...stream.slice(0, cut), ...other]);
    expectSame(base, stream.slice(0, cut));
    // And the first line folds on correctly after the branch forked from under it.
    expectSame(fold(stream.slice(cut + 200, cut + 400), on), stream.slice(0, cut + 400));
  });
});
