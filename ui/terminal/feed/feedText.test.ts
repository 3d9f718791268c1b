import { describe, expect, it } from "vitest";
import type { RouteItem } from "./feedItems";
import { busyLine, contextMeter, diffRows, elapsedText, errorTime, fixTurn, limitsMeter, moreRowsText, planRows, routeHeader, todoRows, tokenCountText, userPieces } from "./feedText";

describe("user turns with uploads", () => {
  it.each<[string, string, unknown[], string[]]>([
    ["plain text", "hello there", [{ kind: "text", text: "hello there" }], []],
    ["a trailing run of paths is listed apart", "look at these uploads/a b.png uploads/c.pdf", [{ kind: "text", text: "look at these" }], ["uploads/a b.png", "uploads/c.pdf"]],
    ["a path inside the text is a chip", "see uploads/x.log then fix", [{ kind: "text", text: "see " }, { kind: "file", path: "uploads/x.log" }, { kind: "text", text: " then fix" }], []],
    ["a path stops at the end of its line", "uploads/a.txt\nmore", [{ kind: "file", path: "uploads/a.txt" }, { kind: "text", text: "\nmore" }], []],
  ])("%s", (_name, text, pieces, attached) => {
    expect(userPieces(text)).toEqual({ pieces, attached });
  });
});

describe("plans, todos and diffs", () => {
  it("reads todos by state, with their labels", () => {
    const rows = todoRows({
      todos: [
        { status: "completed", content: "Read", activeForm: "Reading" },
        { status: "in_progress", content: "Fix", activeForm: " Fixing " },
        { status: "pending", content: "", activeForm: "Testing" },
        { status: "pending", content: " ", activeForm: "" },
      ],
    });
    expect(rows).toEqual([
      { label: "Read", state: "done" },
      { label: "Fixing", state: "now" },
      { label: "Testing", state: "pend" },
    ]);
    expect(todoRows({})).toEqual([]);
  });

  it("reads a proposed plan's list items outside code fences", () => {
    const plan = ["# Plan", "- [x] read the diff", "* [ ] write tests", "```", "- not a step", "```", "1. ship", "2) tell", "plain prose"].join("\n");
    expect(planRows(plan)).toEqual([
      { label: "read the diff", state: "done" },
      { label: "write tests", state: "pend" },
      { label: "ship", state: "pend" },
      { label: "tell", state: "pend" },
    ]);
  });

  it("makes diff rows of edits and writes", () => {
    expect(diffRows("Edit", { old_string: "a\nb", new_string: "c" })).toEqual([
      { sign: "−", text: "a" },
      { sign: "−", text: "b" },
      { sign: "+", text: "c" },
    ]);
    expect(diffRows("Write", { content: "x" })).toEqual([{ sign: "+", text: "x" }]);
    expect(diffRows("Edit", { new_string: "c" })).toBeNull();
    expect(diffRows("Read", { content: "x" })).toBeNull();
    expect([moreRowsText(1), moreRowsText(7)]).toEqual(["… +1 row (click to expand)", "… +7 rows (click to expand)"]);
  });
});

describe("routes, errors and the busy line", () => {
  const route = (over: Partial<RouteItem>): RouteItem => ({ kind: "route", id: "r", routeId: "r", steps: [{ id: "a", label: "A" }, { id: "b", label: "B" }], status: "proposed", stepStatus: {}, ...over });
  it.each<[string, Partial<RouteItem>, object]>([
    ["proposed with an estimate", { estCostUsd: 0.456 }, { glyph: "◆", title: "proposed route", meta: "· 2 steps · est $0.46 · not running yet" }],
    ["running at its next step", { status: "running", stepStatus: { a: "done" } }, { glyph: "●", title: "route running", meta: "· step 2/2" }],
    ["running with every step done stays at the last", { status: "running", stepStatus: { a: "done", b: "done" } }, { meta: "· step 2/2" }],
    ["done", { status: "done", steps: [{ id: "a", label: "A" }] }, { glyph: "✓", title: "route complete", meta: "· 1 step" }],
    ["failed", { status: "failed" }, { glyph: "✕", title: "route failed" }],
    ["discarded", { status: "discarded" }, { glyph: "◆", title: "route discarded" }],
  ])("%s", (_name, over, header) => {
    expect(routeHeader(route(over))).toMatchObject(header);
  });

  it("writes error times and the fix request", () => {
    expect(errorTime("2026-12-15T10:20:30Z")).toBe("2026-12-15 10:20:30 UTC");
    expect(fixTurn("boom")).toBe("Fix this error:\nboom");
    expect(fixTurn("x".repeat(2001))).toBe(`Fix this error:\n${"x".repeat(2000)}…`);
  });

  it.each([
    [0, "0s"],
    [59_999, "59s"],
    [61_000, "1m 1s"],
    [3_725_000, "62m 5s"],
  ])("elapsed %i ms reads %s", (ms, text) => {
    expect(elapsedText(ms)).toBe(text);
  });

  it("counts tokens in thousands from 1000, approximate ones with a tilde", () => {
    expect([tokenCountText(999), tokenCountText(1200), tokenCountText(15_049)]).toEqual(["999", "1.2k", "15.0k"]);
    expect(busyLine("Doodling", 3500, 1200, true)).toBe("Doodling… (3s · ↓ ~1.2k tokens)");
    expect(busyLine("Routing", 0, 0, false)).toBe("Routing… (0s)");
  });
});

describe("meters", () => {
  it.each([
    [{ used: 1000, budget: 200000, compaction: false }, { text: "1%", width: 2, level: "ok" }],
    [{ used: 150000, budget: 200000, compaction: false }, { text: "75%", width: 75, level: "warn" }],
    [{ used: 190000, budget: 200000, compaction: true }, { text: "95%", level: "critical", title: "context 190k / 200k · 95% · last reset: context compaction — click for the breakdown" }],
    [{ used: 300000, budget: 200000, compaction: false }, { text: "100%", width: 100 }],
  ])("context %j", (context, face) => {
    expect(contextMeter(context, null)).toMatchObject(face);
  });

  it("shows a reset after a compaction and nothing without a figure", () => {
    expect(contextMeter({ used: 1, budget: 2, compaction: false }, "compaction")).toMatchObject({ text: "reset", title: "context reset after compaction; waiting for the next usage frame" });
    expect(contextMeter(null, null)).toBeNull();
  });

  it("lights a tenth per ten percent and names the local reset time", () => {
    const reset = Math.floor(new Date(2026, 11, 15, 9, 5).getTime() / 1000);
    expect(limitsMeter({ pct: 44, resetsAt: reset }, { pct: 86, resetsAt: reset })).toEqual([
      { label: "5h", lit: 4, pct: "44%", reset: "↻ 09:05" },
      { label: "7d", lit: 9, pct: "86%", reset: "↻ Dec 15, 09:05" },
    ]);
    expect(limitsMeter(null, null)).toEqual([]);
  });
});
