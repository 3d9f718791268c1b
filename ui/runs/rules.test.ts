import { describe, expect, it } from "vitest";
import { agentRoster, stepModelLabel } from "./agentRoster";
import { downloadName } from "./download";
import { groupTranscriptBySteps, stepOutputText } from "./grouping";
import { detailPollInterval, listPollInterval, runKeys } from "./keys";
import { normaliseArtifacts, type RunSummary, type TraceStep } from "./records";
import { runStatusPill, stepState } from "./status";
import { toolArg } from "./toolArg";
import { ev, fold } from "./testing/events";

const trace = (idx: number, over: Partial<TraceStep> = {}): TraceStep => ({
  idx,
  action: `act${idx}`,
  action_label: "",
  routed_to: "",
  model_id: null,
  status: null,
  latency_ms: null,
  tokens: null,
  ...over,
});

describe("groupTranscriptBySteps", () => {
  it("orders groups by first mention, then trace steps, with headers made from the trace", () => {
    const t = fold([ev("step.output", { step_id: "step-1", delta: "x" }), ev("run.cancelled"), ev("tool.result", { tool_id: "orphan", output: "o" })]);
    const groups = groupTranscriptBySteps(t.items, [trace(0, { status: "Done", latency_ms: 40 }), trace(1), trace(2, { action_label: "Two", status: "paused" })]);
    expect(groups.map((g) => g.stepId)).toEqual(["step-1", "step-0", "step-2"]);
    expect(groups[0]!.header).toMatchObject({ key: "trace-step-1", seq: 1, action: "act1", label: "act1", status: "running" });
    expect(groups[1]!.header).toMatchObject({ key: "trace-step-0", status: "completed", latencyMs: 40, costUsd: null, reason: null });
    expect(groups[2]!.header).toMatchObject({ label: "Two", status: "blocked" });
    expect(groups.flatMap((g) => g.items).some((i) => i.kind === "tool")).toBe(false);
  });

  it.each([
    ["completed", "completed"],
    ["succeeded", "completed"],
    ["ERROR", "failed"],
    ["failed", "failed"],
    ["blocked", "blocked"],
    ["queued", "running"],
    [null, "running"],
  ])("trace status %s reads %s", (status, expected) => {
    expect(groupTranscriptBySteps([], [trace(0, { status })])[0]!.header!.status).toBe(expected);
  });

  it("keeps a streamed step header over the trace's and joins the output text", () => {
    const t = fold([
      ev("step.started", { step_id: "step-0", action: "live" }),
      ev("step.output", { step_id: "step-0", delta: "a" }),
      ev("conv.delta", { step_id: "step-0", turn: 1, delta: "chat" }),
      ev("step.output", { step_id: "step-0", delta: "b" }),
    ]);
    const [g] = groupTranscriptBySteps(t.items, [trace(0)]);
    expect(g!.header!.key).toBe("step:step-0");
    expect(g!.items.map((i) => i.kind)).toEqual(["output", "assistant", "output"]);
    expect(stepOutputText(g!)).toBe("ab");
  });
});

describe("toolArg", () => {
  it.each([
    [{ file_path: "/a/b/c.ts", command: "ls" }, "c.ts"],
    [{ notebook_path: "x/nb.ipynb" }, "nb.ipynb"],
    [{ file_path: "dir/" }, "dir/"],
    [{ pattern: "**/*.ts", command: "x" }, "**/*.ts"],
    [{ command: "npm test" }, "npm test"],
    [{ path: "/srv/logs" }, "logs"],
    [{ description: "scan", subagent_type: "qa-backend" }, "qa-backend: scan"],
    [{ description: "scan", subagent_type: "" }, "scan"],
    [{ description: "", skill: "pdf" }, "pdf"],
    [{ query: "runs api" }, "runs api"],
    [{ subagent_type: "qa-backend" }, "qa-backend"],
    [{ prompt: "first line\nsecond" }, "first line"],
    [{ prompt: "p".repeat(100) }, "p".repeat(80)],
    [{ url: "https://x.test" }, "https://x.test"],
    [{ file_path: 3, other: "x" }, ""],
    [{}, ""],
  ])("%j gives %s", (input, expected) => {
    expect(toolArg(input)).toBe(expected);
  });
});

describe("downloadName", () => {
  it.each([
    ["reports/out", ".md", "out.md"],
    ["reports/out.json", ".md", "out.json"],
    ["", "", "download"],
    ["", ".txt", "download.txt"],
    ["a/b/ ", ".txt", "b.txt"],
    ["a//name.tar.gz", ".txt", "name.tar.gz"],
    ["notes.verylongext", ".txt", "notes.verylongext.txt"],
    ["v1.2-", ".md", "v1.2-.md"],
    ["plain", "", "plain"],
  ])("%j with %j gives %s", (path, ext, expected) => {
    expect(downloadName(path, ext)).toBe(expected);
  });
});

describe("status words", () => {
  it.each([
    [undefined, "queued"],
    ["COMPLETED", "done"],
    ["ok", "done"],
    ["in_progress", "run"],
    ["rejected", "failed"],
    ["awaiting_input", "blocked"],
    ["paused_for_validation", "blocked"],
    ["skipped", "queued"],
  ])("step status %s is %s", (status, state) => {
    expect(stepState(status)).toBe(state);
  });

  it.each([
    ["resuming", "run", "running"],
    ["pending", "run", "pending"],
    ["paused_for_approval", "blocked", "blocked"],
    ["paused_for_validation", "blocked", "validating"],
    ["paused", "blocked", "paused — needs you"],
    ["completed_partial", "done", "partial"],
    ["orphaned", "terminal", "orphaned"],
    ["warming_up", "run", "warming_up"],
    ["", "run", "unknown"],
    [null, "run", "unknown"],
  ])("run status %s shows %s %s", (status, cls, text) => {
    expect(runStatusPill(status)).toEqual({ cls, text });
  });
});

describe("agentRoster", () => {
  it.each([
    ["head-of-architecture", { name: "Head of Architecture", colour: "#FFC53D", initials: "HO", model: "deterministic" }],
    ["qa-backend", { name: "QA Backend", role: "verify · tests", initials: "QB" }],
    ["data-wrangler-bot", { name: "data-wrangler-bot", role: "", colour: "#888", initials: "DW", model: null }],
    ["", { name: "—", initials: "··", colour: "#888" }],
    ["constructor", { name: "constructor", colour: "#888" }],
  ])("%s", (slug, fields) => {
    expect(agentRoster(slug)).toMatchObject(fields);
  });

  it("labels a step's model by its own id, then the roster's", () => {
    expect(stepModelLabel("gpt-x", "qa-backend")).toBe("gpt-x");
    expect(stepModelLabel(null, "qa-backend")).toBe("Test Runner");
    expect(stepModelLabel("", "nobody")).toBeNull();
  });
});

describe("cache keys and polling", () => {
  const run = (status: string): RunSummary => ({ id: status, status, flow_title: "", step_done: 0, step_total: 1 });

  it("keys every run entry under the family prefix, with 'none' for a missing id", () => {
    expect(runKeys.list({})).toEqual(["runs", "list", {}]);
    expect(runKeys.detail("r1")).toEqual(["runs", "detail", "r1"]);
    expect(runKeys.trace(undefined)).toEqual(["runs", "detail", "none", "trace"]);
    expect(runKeys.artifacts("r1")).toEqual(["runs", "detail", "r1", "artifacts"]);
  });

  it.each([
    [[], 2500, false],
    [[run("completed"), run("paused")], 2500, false],
    [[run("completed"), run("running")], 2500, 2500],
    [[run("running")], 10_000, 10_000],
  ])("list %# polls %s", (runs, pollMs, expected) => {
    expect(listPollInterval(runs, pollMs)).toBe(expected);
  });

  it.each([
    ["running", false, 2000],
    ["orphaned", false, 2000],
    ["paused_for_approval", false, 2000],
    [undefined, false, 2000],
    ["completed_partial", false, false],
    ["aborted", false, false],
    ["running", true, false],
  ])("record with status %s (live %s) polls %s", (status, live, expected) => {
    expect(detailPollInterval(status, live)).toBe(expected);
  });

  it("normalises the artifacts answer", () => {
    expect(normaliseArtifacts({ artifacts: "no" }, "r9")).toEqual({ run_id: "r9", artifacts: [], produced: 0, expected: 0 });
    const two = [{ id: "a" }, { id: "b" }];
    expect(normaliseArtifacts({ run_id: "r1", artifacts: two, expected: 4 }, "r9")).toMatchObject({ run_id: "r1", produced: 2, expected: 4 });
  });
});
