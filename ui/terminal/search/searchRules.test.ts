import { describe, expect, it } from "vitest";
import type { FeedItem } from "../feed/feedItems";
import { hitFromService, marked, queryFor, searchInView, snippet } from "./searchRules";

describe("the query sent", () => {
  it.each([
    ["  login  ", "exact", "all", "login"],
    ["login", "exact", "files", "f:login"],
    ["f:login", "exact", "files", "f:login"],
    ["c:make", "exact", "files", "c:make"],
    ["login", "semantic", "files", "login"],
    ["login", "in view", "errors", "login"],
    ["   ", "exact", "tools", ""],
  ] as const)("%j in %s mode, scope %s → %j", (text, mode, scope, sent) => expect(queryFor(text, mode, scope)).toBe(sent));
});

describe("service hits", () => {
  const base = { seq_from: 40, seq_to: 44, ts_from: "2026-12-15T10:04:00Z", snippet: "ran the tests", lexeme_overflow: 0, matched: "facets" };
  it.each([
    [{ tools: ["Bash", "Read"], files: ["a.ts", "b.ts"], agents: [], error_count: 2 }, ["Bash", "Read", "a.ts"]],
    [{ tools: ["Bash"], files: [], agents: ["reviewer"], error_count: 1 }, ["Bash", "reviewer", "1 error"]],
    [{ tools: [], files: [], agents: [], error_count: 0 }, []],
  ])("chips from %j", (facets, chips) => expect(hitFromService({ ...base, facets }, 0).chips).toEqual(chips));

  it.each([
    ["dialogue", "said"],
    ["facets", "did"],
    ["semantic", "meaning"],
    ["other", null],
  ])("lane of %s is %s, and it jumps to the first seq", (matched, lane) => {
    const hit = hitFromService({ ...base, matched, facets: { tools: [], files: [], agents: [], error_count: 0 } }, 0);
    expect(hit.lane).toBe(lane);
    expect(hit.jump).toEqual({ seq: 40 });
  });
});

describe("in-view search", () => {
  const long = `${"a".repeat(200)}NEEDLE${"b".repeat(200)}`;
  it.each([
    ["short", "short text", "text", "short text"],
    ["not found", long, "zzz", "a".repeat(140)],
    ["at the start", `NEEDLE${"b".repeat(200)}`, "needle", `NEEDLE${"b".repeat(134)}…`],
    ["in the middle", long, "needle", `…${"a".repeat(67)}NEEDLE${"b".repeat(67)}…`],
  ])("snippet %s", (_name, text, query, expected) => expect(snippet(text, query)).toBe(expected));

  it("finds newest first among texts, tool names and results, nested ones too, at most 25", () => {
    const tool: FeedItem = { kind: "tool", id: "t:1", toolId: "1", name: "Bash", input: {}, result: "deploy ok", error: false, done: true, children: [{ kind: "assistant", id: "a:n", text: "nested deploy", done: true }] };
    const items: FeedItem[] = [{ kind: "user", id: "u:1", text: "please Deploy" }, tool, { kind: "checklist", id: "c:1", checklistId: "1", items: [{ id: "x", label: "deploy", state: "done" }] }, { kind: "note", id: "n:1", text: "nothing" }];
    expect(searchInView(items, "deploy").map((h) => h.jump)).toEqual([{ item: "a:n" }, { item: "t:1" }, { item: "u:1" }]);
    const many: FeedItem[] = Array.from({ length: 30 }, (_, i) => ({ kind: "note", id: `n:${i}`, text: `hit ${i}` }));
    const hits = searchInView(many, "HIT");
    expect(hits).toHaveLength(25);
    expect(hits[0]!.jump).toEqual({ item: "n:29" });
  });

  it("marks every occurrence in any case", () => {
    expect(marked("Log in, then LOG out", "log")).toEqual([
      { text: "Log", hit: true },
      { text: " in, then ", hit: false },
      { text: "LOG", hit: true },
      { text: " out", hit: false },
    ]);
  });
});
