import { describe, expect, it } from "vitest";
import { defaultFlow, type FlowDoc } from "../graph/flowDoc";
import type { CatalogEntry } from "../graph/catalog";
import { arrivalScope, latestFlow, readArrival, titleFromTask } from "./arrival";
import { candidateRun, dismissFollowed, followCandidate, outcomeOf, stepStates } from "./liveRun";
import { buildRunRequest } from "./runRequest";
import { filterSavedFlows, searchPlaceholder, splitMatch, stepsLabel } from "./savedFlows";
import { FLOW_TEMPLATES, templateFlow, templatesDismissed, setTemplatesDismissed } from "./templates";
import type { RunSummary } from "../../runs/records";

const run = (id: string, status: string, flow_title = "F"): RunSummary => ({ id, status, flow_title, step_done: 0, step_total: 1 });

describe("live run", () => {
  it.each([
    ["completed", "completed"],
    ["completed_partial", "completed"],
    ["cancelled", "cancelled"],
    ["aborted", "failed"],
    ["failed", "failed"],
    ["running", null],
    [null, null],
  ])("%s ends as %s", (status, outcome) => expect(outcomeOf(status)).toBe(outcome));

  it("follows the first running candidate, and not again once dismissed", () => {
    const runs = [run("r0", "completed"), run("r1", "running", "Other"), run("r2", "running")];
    expect(candidateRun(runs)).toBe("r1");
    expect(candidateRun(runs, "F")).toBe("r2");
    expect(candidateRun(runs, "None")).toBeNull();
    let f = followCandidate({ followed: null, dismissed: null }, "r1");
    expect(f.followed).toBe("r1");
    expect(followCandidate(f, "r2").followed).toBe("r1");
    f = dismissFollowed(f);
    expect(f).toEqual({ followed: null, dismissed: "r1" });
    expect(followCandidate(f, "r1").followed).toBeNull();
    expect(followCandidate(f, "r2").followed).toBe("r2");
  });

  const ids = ["a", "b", "c"];
  const t = (action: string, status: string | null) => ({ action, status });
  it.each([
    // trace, current node, running, outcome → states
    ["by node id, in another order", [t("flow:c", "running"), t("flow:a", "completed"), t("flow:b", null)], "flow:c", true, null, { a: "done", b: "wait", c: "active" }],
    ["by position without node ids", [t("intake", "done"), t("design", "running"), t("ship", null)], "design", true, null, { a: "done", b: "active", c: "wait" }],
    ["the current node names a trace action", [t("x", "ok"), t("y", null), t("z", null)], "z", true, null, { a: "done", b: "wait", c: "active" }],
    ["a done current node moves to the first not done", [t("flow:a", "done"), t("flow:b", null), t("flow:c", null)], "flow:a", true, null, { a: "done", b: "active", c: "wait" }],
    ["unknown statuses wait", [t("flow:a", "queued")], null, true, null, { a: "active", b: "wait", c: "wait" }],
    ["completed makes every step done", [t("flow:a", "done")], null, false, "completed", { a: "done", b: "done", c: "done" }],
    ["cancelled fails the active step only", [t("flow:a", "done"), t("flow:b", "running"), t("flow:c", null)], null, false, "cancelled", { a: "done", b: "failed", c: "wait" }],
    ["failure statuses", [t("flow:a", "rejected"), t("flow:b", "error"), t("flow:c", "aborted")], null, false, "failed", { a: "failed", b: "failed", c: "failed" }],
  ] as const)("%s", (_name, trace, current, running, outcome, states) => {
    expect(stepStates(ids, trace, current, running, outcome)).toEqual(states);
  });
});

describe("run request", () => {
  const flow: FlowDoc = {
    title: "Ship it",
    nodes: [
      { id: "task", type: "task", x: 0, y: 0, brief: "  do the thing " },
      { id: "s2", type: "action", x: 0, y: 0, label: "Second", models: [], brief: "  " },
      { id: "s1", type: "action", x: 0, y: 0, label: "First", agent: "briefwarden", models: ["gpt-5", "claude-opus-4"], brief: " read ", gate: "repo_write", cap: "c" },
      { id: "loose", type: "action", x: 0, y: 0, label: "Unreached" },
      { id: "out", type: "output", x: 0, y: 0 },
    ],
    edges: [
      ["task", "s1"],
      ["s1", "s2"],
      ["s2", "out"],
    ],
  };

  it("sends the ordered steps as stages naming their nodes", () => {
    const body = buildRunRequest(flow, "flow_1", [], null, null);
    expect(body).toMatchObject({ task: "do the thing", domain: "default", objective: { mode: "balanced", constraints: [] }, flow_title: "Ship it", flow_id: "flow_1", model_id: "gpt-5", agent_id: "briefwarden" });
    expect(body.stages).toEqual([
      { title: "First", agent_id: "briefwarden", model_id: "gpt-5", brief: "read", gate: "repo_write", cap: "c", node_id: "s1" },
      { title: "Second", agent_id: null, model_id: null, brief: null, gate: null, cap: null, node_id: "s2" },
    ]);
    expect(body).not.toHaveProperty("context_bundle");
    expect(body).not.toHaveProperty("epic");
  });

  it("adds context, scope and spec only when there are any, and falls back to the title", () => {
    const item = { ref: "r", kind: "doc", title: "t", locator: "l", content: "c", tokens: 1, score: { raw: 1, normalized: 1 }, produced_by: "docs" };
    const unsaved = defaultFlow();
    const body = buildRunRequest(unsaved, null, [item], { project: "core", epic: null }, null);
    expect(body.task).toBe("New flow");
    expect(body).not.toHaveProperty("flow_id");
    expect(body).not.toHaveProperty("model_id");
    expect(body.context_bundle).toEqual({ items: [{ ref: "r", title: "t", locator: "l", content: "c" }] });
    expect(body.project).toBe("core");
    expect(body).not.toHaveProperty("epic");
  });
});

describe("arrival", () => {
  it("reads the parameters", () => {
    expect(readArrival(new URLSearchParams("task=fix%20it&gather=0&quiet=1&skip_planning=1&epic=E"))).toEqual({
      flow: null,
      task: "fix it",
      project: "",
      epic: "E",
      gather: false,
      quiet: true,
      skipPlanning: true,
    });
    expect(readArrival(new URLSearchParams("flow=f1&gather=1")).gather).toBe(true);
    expect(arrivalScope({ project: "", epic: "" })).toBeNull();
    expect(arrivalScope({ project: "p", epic: "" })).toEqual({ project: "p", epic: null });
  });

  it.each([
    ["  one two three four five six seven eight ", "one two three four five six seven"],
    ["fix\tthe\nlogin", "fix the login"],
    ["   ", "New flow"],
  ])("titles %j as %j", (task, title) => expect(titleFromTask(task)).toBe(title));

  it("picks the latest flow, those without a date last", () => {
    expect(latestFlow([{ id: 1 }, { id: 2, updated_at: "2026-01-02" }, { id: 3, updated_at: "2026-01-10" }])?.id).toBe(3);
    expect(latestFlow([{ id: 1, updated_at: null }, { id: 2 }])?.id).toBe(1);
    expect(latestFlow([])).toBeNull();
  });
});

describe("saved flows", () => {
  const lib = [
    { flow_id: "1", title: "beta Review", graph: { nodes: [{ type: "action" }, { type: "module" }, { type: "task" }] } },
    { flow_id: "2", title: "Alpha review", graph: { nodes: [{ type: "action" }] } },
    { flow_id: "3", title: "Gamma", graph: {} },
  ];
  it("filters by title, case-insensitively, sorted", () => {
    expect(filterSavedFlows(lib, "REVIEW").map((f) => f.flow_id)).toEqual(["2", "1"]);
    expect(filterSavedFlows(lib, "").map((f) => f.flow_id)).toEqual(["2", "1", "3"]);
    expect(filterSavedFlows(lib, "zzz")).toEqual([]);
  });
  it.each([
    [lib[0].graph, "2 steps"],
    [lib[1].graph, "1 step"],
    [lib[2].graph, "0 steps"],
  ])("counts %j as %s", (graph, label) => expect(stepsLabel(graph)).toBe(label));
  it("marks the match and counts in the placeholder", () => {
    expect(splitMatch("Alpha review", "REV")).toEqual(["Alpha ", "rev", "iew"]);
    expect(splitMatch("Alpha", "x")).toEqual(["Alpha", "", ""]);
    expect(searchPlaceholder(1)).toBe("Search 1 saved flow…");
    expect(searchPlaceholder(3)).toBe("Search 3 saved flows…");
  });
});

describe("templates", () => {
  const model = { id: "gpt-5", kind: "model" } as CatalogEntry;
  const source = { id: "repo", kind: "source" } as CatalogEntry;
  it("become a three-node flow on the first model target", () => {
    const flow = templateFlow(FLOW_TEMPLATES[0], [source, model]);
    expect(flow.title).toBe("Ревью merge request");
    expect(flow.nodes.map((n) => [n.id, n.x, n.y])).toEqual([
      ["task", 220, 520],
      ["run", 700, 520],
      ["out", 1180, 520],
    ]);
    expect(flow.nodes[1]).toMatchObject({ models: ["gpt-5"], agent: "head-of-architecture", cap: "run on a model", brief: FLOW_TEMPLATES[0].stepBrief });
    expect(flow.nodes[0]).toMatchObject({ sub: "Вставьте URL или !номер merge request", brief: "" });
    expect(templateFlow(FLOW_TEMPLATES[1], [source]).nodes[1]).toMatchObject({ models: [] });
  });
  it("remember being dismissed", () => {
    const data = new Map<string, string>();
    const storage = { getItem: (k: string) => data.get(k) ?? null, setItem: (k: string, v: string) => void data.set(k, v), removeItem: (k: string) => void data.delete(k) };
    expect(templatesDismissed(storage)).toBe(false);
    setTemplatesDismissed(storage, true);
    expect(templatesDismissed(storage)).toBe(true);
    setTemplatesDismissed(storage, false);
    expect(templatesDismissed(storage)).toBe(false);
    expect(templatesDismissed(null)).toBe(false);
  });
});
