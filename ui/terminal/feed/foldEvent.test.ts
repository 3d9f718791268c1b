import { describe, expect, it } from "vitest";
import type { FeedItem, ToolItem } from "./feedItems";
import { foldEvent, foldEvents, type FeedInput, type FoldOptions } from "./foldEvent";

const LIVE: FoldOptions = { stored: true, dropOrphans: false };
const WINDOW: FoldOptions = { stored: true, dropOrphans: true };

/** Folds the events in order, numbering them from 1. */
function fold(events: unknown[], options = LIVE, start: FeedItem[] = []): FeedItem[] {
  return events.reduce<FeedItem[]>((tree, e, i) => foldEvent(tree, isControl(e) ? { control: e.control } : { event: e }, i + 1, options), start);
}
const isControl = (e: unknown): e is { control: Record<string, unknown> } => typeof e === "object" && e !== null && "control" in e;

const toolUse = (id: string, name = "Bash", input: object = { command: "ls" }, parent?: string) => ({
  type: "assistant",
  ...(parent ? { parent_tool_use_id: parent } : {}),
  message: { content: [{ type: "tool_use", id, name, input }] },
});
const toolResult = (id: string, content: unknown, is_error = false) => ({ type: "user", message: { content: [{ type: "tool_result", tool_use_id: id, content, is_error }] } });
const say = (text: string, parent?: string) => ({ type: "assistant", ...(parent ? { parent_tool_use_id: parent } : {}), message: { content: [{ type: "text", text }] } });
const kinds = (tree: FeedItem[]) => tree.map((i) => i.kind);

describe("folding engine events", () => {
  it.each<[string, unknown[], object[]]>([
    ["ignores what is not an object", [null, 3, "x", []], []],
    ["exit 0 adds nothing", [{ control: { t: "exit", code: 0 } }, { control: { t: "exit" } }, { control: { t: "replay_done" } }], []],
    ["exit 137 says so", [{ control: { t: "exit", code: 137 } }], [{ kind: "error", text: "agent exited (code 137)", source: "agent exit" }]],
    ["stderr is an error line", [{ type: "stderr", text: "warn: x" }], [{ kind: "error", source: "stderr", text: "warn: x" }]],
    ["two identical notes show once", [{ type: "meta", text: "compacting" }, { type: "meta", text: "compacting" }], [{ kind: "note", text: "compacting" }]],
    ["an interrupted turn is a note", [{ type: "system", subtype: "turn_interrupted" }], [{ kind: "note", text: "turn interrupted" }]],
    ["an engine error keeps source, time and hint", [{ type: "engine_error", text: "boom", at: "2026-12-15T10:00:00Z", hint: "retry" }], [{ kind: "error", source: "engine", at: "2026-12-15T10:00:00Z", hint: "retry" }]],
    ["a bare error event is an engine error", [{ type: "error", text: "lost" }], [{ kind: "error", source: "engine", text: "lost" }]],
    ["a bare tracker object shows no assistant text", [say('{"goal":"ship it","plan":{"steps":[]}}'), say("```halcyr:session\n{}\n```"), say('```json\n{"goal":"g"}\n```')], []],
    ["blank text blocks are skipped", [say("  "), say("hello")], [{ kind: "assistant", text: "hello", done: true }]],
    ["user text turns keep the stored seq", [{ type: "user", message: { content: [{ type: "text", text: "go" }] } }], [{ kind: "user", text: "go", seq: 1, id: "u:1:0" }]],
    ["session tracker frames change nothing", [{ type: "session_tracker", section: "x" }, { type: "session_tracker_fence" }, { type: "whatever" }], []],
  ])("%s", (_name, events, expected) => {
    const tree = fold(events);
    expect(tree).toHaveLength(expected.length);
    expected.forEach((e, i) => expect(tree[i]).toMatchObject(e));
  });

  it("completes a tool by its result; a result before its call changes nothing and the call stays running", () => {
    const early = fold([toolResult("t1", "ok"), toolUse("t1")]);
    expect(early[0]).toMatchObject({ kind: "tool", toolId: "t1", done: false, result: "" });
    const tree = fold([toolResult("t1", [{ text: "a" }, { image: 1 }, { text: "b" }], true)], LIVE, early);
    expect(tree[0]).toMatchObject({ done: true, error: true, result: "a\nb" });
  });

  it("nests under the parent tool depth-first; an orphan is dropped in window mode and kept at the top otherwise", () => {
    const tree = fold([toolUse("outer", "Task", { subagent_type: "qa" }), toolUse("inner", "Read", {}, "outer"), say("deep", "inner"), { type: "stderr", text: "x", parent_tool_use_id: "inner" }]);
    const outer = tree[0] as ToolItem;
    const inner = outer.children[0] as ToolItem;
    expect(kinds(tree)).toEqual(["tool"]);
    expect(kinds(inner.children)).toEqual(["assistant", "error"]);
    expect(fold([say("lost", "gone")], WINDOW)).toEqual([]);
    expect(kinds(fold([say("kept", "gone")]))).toEqual(["assistant"]);
  });

  it("keeps unchanged items' identity when another part of the tree changes", () => {
    const before = fold([say("first"), toolUse("a"), toolUse("b")]);
    const after = foldEvent(before, { event: toolResult("b", "done") }, 9, LIVE);
    expect(after[0]).toBe(before[0]);
    expect(after[1]).toBe(before[1]);
    expect(after[2]).not.toBe(before[2]);
  });

  it("replaces a checklist or route of the same id wherever it is", () => {
    const list = (label: string) => ({ type: "checklist", checklist_id: "c1", title: "Plan", items: [{ id: "1", label, state: "now", note: "" }, { id: 2, label: "bad" }] });
    const tree = fold([toolUse("t"), { ...list("one"), parent_tool_use_id: "t" }, list("two")]);
    const nested = (tree[0] as ToolItem).children;
    expect(tree).toHaveLength(1);
    expect(nested).toEqual([{ kind: "checklist", id: "c:c1", checklistId: "c1", title: "Plan", items: [{ id: "1", label: "two", state: "now" }] }]);

    const route = (task: string) => ({ type: "route_proposal", route_id: "r1", task, est_cost_usd: 0.42, steps: [{ id: "s1", label: "Plan", agent: "qa", model: "" }] });
    const routes = fold([route("a"), route("b")]);
    expect(routes).toEqual([{ kind: "route", id: "r:r1", routeId: "r1", task: "b", estCostUsd: 0.42, steps: [{ id: "s1", label: "Plan", agent: "qa" }], status: "proposed", stepStatus: {} }]);
  });

  it("updates routes by status, step status and decision", () => {
    const base = [{ type: "route_proposal", route_id: "r1", steps: [{ id: "s1", label: "A" }, { id: "s2", label: "B" }] }];
    const tree = fold([...base, { type: "route_update", route_id: "r1", status: "running", step_id: "s1", step_status: "done" }, { type: "route_update", route_id: "r1", status: "bogus" }]);
    expect(tree[0]).toMatchObject({ status: "running", stepStatus: { s1: "done" } });
    expect(fold([...base, { type: "route_decision", route_id: "r1", decision: "discard" }])[0]).toMatchObject({ status: "discarded", decision: "discard" });
    expect(fold([...base, { type: "route_decision", route_id: "r1", decision: "maybe" }])[0]).not.toHaveProperty("decision");
  });

  it("annotates a tool's origin", () => {
    expect(fold([toolUse("t"), { type: "tool_annotation", tool_use_id: "t", exec_origin: "background" }])[0]).toMatchObject({ origin: "background" });
    expect(fold([toolUse("t"), { type: "tool_annotation", tool_use_id: "t", exec_origin: "elsewhere" }])[0]).not.toHaveProperty("origin");
  });

  it("streams the item dialect: deltas, completion, tools with output and failure", () => {
    const tree = fold([
      { type: "assistant_delta", item_id: "m1", text: "Hel" },
      { type: "assistant_delta", item_id: "m1", text: "lo" },
      { type: "item_started", item_id: "c1", item_type: "commandExecution", item: { type: "commandExecution", command: "make", cwd: "/w" } },
      { type: "tool_output_delta", item_id: "c1", text: "building\n" },
      { type: "item_completed", item_id: "c1", item_type: "commandExecution", item: { type: "commandExecution", command: "make", exitCode: 2, aggregatedOutput: "" } },
      { type: "item_completed", item_id: "m1", item_type: "agentMessage" },
      { type: "item_started", item_id: "r1", item_type: "reasoning" },
      { type: "item_completed", item_id: "w1", item_type: "webSearch", item: { type: "webSearch", query: "q", status: "failed" } },
    ]);
    expect(tree).toEqual([
      { kind: "assistant", id: "a:m1", itemId: "m1", text: "Hello", done: true },
      { kind: "tool", id: "t:c1", toolId: "c1", name: "shell", input: { command: "make" }, result: "building\n", error: true, done: true, children: [] },
      { kind: "tool", id: "t:w1", toolId: "w1", name: "search", input: { query: "q" }, result: "", error: true, done: true, children: [] },
    ]);
  });

  it("ends a turn: every streaming assistant item is done", () => {
    const tree = fold([{ type: "assistant_delta", text: "a" }, { type: "assistant_delta", item_id: "x", text: "b" }, { type: "turn_completed" }]);
    expect(tree.map((i) => i.kind === "assistant" && i.done)).toEqual([true, true]);
  });

  it("keeps the newest 2000 items", () => {
    const events = Array.from({ length: 2005 }, (_, i) => ({ type: "meta", text: `n${i}` }));
    const tree = fold(events);
    expect(tree).toHaveLength(2000);
    expect(tree[0]).toMatchObject({ text: "n5" });
  });
});

describe("folding a batch", () => {
  const turn = (n: number) => [
    say(`turn ${n}`),
    toolUse(`t${n}`),
    say("nested", `t${n}`),
    toolResult(`t${n}`, "ok"),
    { type: "assistant_delta", item_id: `m${n}`, text: "a" },
    { type: "assistant_delta", item_id: `m${n}`, text: "b" },
    { type: "item_started", item_id: `c${n}`, item_type: "commandExecution", item: { type: "commandExecution", command: "ls" } },
    { type: "tool_output_delta", item_id: `c${n}`, text: "x\n" },
    { type: "tool_output_delta", item_id: `c${n}`, text: "y\n" },
    { type: "turn_completed" },
    { control: { t: "exit", code: n % 3 } },
  ];
  const inputs = (events: unknown[], from = 1) => events.map((e, i) => ({ input: (isControl(e) ? { control: e.control } : { event: e }) as FeedInput, seq: from + i }));

  it.each<[string, unknown[], unknown[]]>([
    ["onto an empty feed", [], [1, 2, 3].flatMap(turn)],
    ["onto a feed folded before", [1, 2].flatMap(turn), [3, 4].flatMap(turn)],
    ["across the cap", Array.from({ length: 1995 }, (_, i) => ({ type: "meta", text: `n${i}` })), [1, 2, 3].flatMap(turn)],
  ])("%s: gives what folding one by one gives, and leaves the tree it was given alone", (_name, before, batch) => {
    const start = fold(before);
    const snapshot = structuredClone(start);
    const batched = foldEvents(start, inputs(batch, before.length + 1), LIVE);
    const oneByOne = inputs(batch, before.length + 1).reduce((tree, { input, seq }) => foldEvent(tree, input, seq, LIVE), start);
    expect(batched).toEqual(oneByOne);
    expect(start).toEqual(snapshot);
  });

  it("changes nothing it was given when the next batch starts from its result; untouched items keep their identity", () => {
    const first = foldEvents([], inputs(turn(1)), LIVE);
    const kept = structuredClone(first);
    const next = foldEvents(first, inputs(turn(2), 20), LIVE);
    expect(first).toEqual(kept);
    expect(next[0]).toBe(first[0]);
  });
});

describe("inputs of other shapes", () => {
  it("a control frame is told from an event by its wrapper", () => {
    const asEvent: FeedInput = { event: { t: "exit", code: 3 } };
    expect(foldEvent([], asEvent, 1, LIVE)).toEqual([]);
  });
});
