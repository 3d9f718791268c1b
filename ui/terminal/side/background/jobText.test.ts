import { describe, expect, it } from "vitest";
import { applyJobFrame, type Job } from "../backgroundJobs";
import type { WorkSession } from "../../wire/records";
import { backgroundLegend, consoleView, dispatchedText, interruptText, jobBar, jobMeta, runningCount, STATUS_GLYPHS } from "./jobText";

const job = (over: Partial<Job> = {}): Job => ({ taskId: "t1", status: "running", name: "Audit deps", workflow: [], backgrounded: false, console: [], startedSeq: 1, lastFrameAt: 0, ...over });
const agents = (states: string[]) => states.map((state, i) => ({ agentId: `a${i}`, label: `agent ${i}`, phaseTitle: `phase ${i}`, state }));

describe("job header and meta line", () => {
  it("has a glyph for every status but running", () => {
    expect(STATUS_GLYPHS).toEqual({ stalled: "◌", done: "✓", failed: "✕", killed: "⊘", interrupted: "⊗" });
  });

  it.each([
    ["close", "interrupted — session closed"],
    ["silence", "interrupted — no signal"],
    ["drain", "interrupted — terminal restarted"],
    ["restart", "interrupted — terminal restarted"],
    [undefined, "interrupted"],
  ] as const)("an interruption by %s reads %s", (cause, text) => {
    expect(interruptText(cause)).toBe(text);
  });

  it.each<[string, Partial<Job>, number, string, string[]]>([
    ["a running job: type, last tool, running duration and tokens", { subagentType: "dep-auditor", lastToolName: "Bash", durationMs: 4000, totalTokens: 12345, lastFrameAt: 10_000 }, 13_500, "DA", ["dep-auditor", "Bash", "7s", "↓ 12.3k"]],
    ["a finished job keeps its reported duration", { status: "done", subagentType: "dep-auditor", lastToolName: "Bash", durationMs: 65_000, totalTokens: 900, lastFrameAt: 0 }, 999_999, "DA", ["dep-auditor", "Bash", "1m 5s", "↓ 900"]],
    ["a backgrounded workflow in a phase", { workflowName: "release train", backgrounded: true, workflow: agents(["completed", "running"]) }, 0, "RT", ["release train", "backgrounded", "phase 1"]],
    ["silent for 4 minutes", { status: "stalled", subagentType: "explorer", lastFrameAt: 0 }, 240_000, "EX", ["explorer", "no signal 4m 0s"]],
    ["interrupted by a restart, with nothing else known", { status: "interrupted", interruptCause: "restart" }, 0, "AD", ["interrupted — terminal restarted"]],
    ["the badge falls back to the name", { name: "x" }, 0, "X", []],
  ])("%s", (_name, over, now, badge, pieces) => {
    expect(jobMeta(job(over), now)).toEqual({ badge, pieces });
  });
});

describe("job bar", () => {
  it.each<[string, Partial<Job>, ReturnType<typeof jobBar>]>([
    ["all 20 agents done but the job unfinished holds at 95%", { workflow: agents(Array(20).fill("completed")) }, { kind: "workflow", pct: 95, label: "agents 20/20", text: "95%" }],
    ["part of a workflow", { workflow: agents(["done", "skipped", "running", "queued"]) }, { kind: "workflow", pct: 50, label: "agents 2/4", text: "50%" }],
    ["a finished workflow is whole", { status: "failed", workflow: agents(["done", "running"]) }, { kind: "workflow", pct: 100, label: "agents 2/2", text: "100%" }],
    ["a finished job without workflow is full", { status: "done" }, { kind: "full" }],
    ["a running job without workflow is indeterminate", {}, { kind: "indeterminate" }],
    ["so is a stalled one", { status: "stalled" }, { kind: "indeterminate" }],
  ])("%s", (_name, over, bar) => {
    expect(jobBar(job(over))).toEqual(bar);
  });
});

describe("console lines", () => {
  it("keeps the last 9 and classifies them by their first character", () => {
    const lines = ["first", ...Array.from({ length: 8 }, (_, i) => `line ${i}`), "$ Bash git log", "✓ ok", "✕ exit 1", "plain"];
    const view = consoleView(lines);
    expect(view).toHaveLength(9);
    expect(view.slice(-4)).toEqual([
      { kind: "command", text: " Bash git log" },
      { kind: "success", text: "✓ ok" },
      { kind: "failure", text: "✕ exit 1" },
      { kind: "other", text: "plain" },
    ]);
    expect(view.some((l) => l.text === "first")).toBe(false);
  });
});

describe("background legend", () => {
  const live: WorkSession = { slug: "child-a", alive: true };
  const dormant: WorkSession = { slug: "child-b", status: "dormant", attached: 0 };
  it.each<[string, Job[], WorkSession[], number, { left: string; right: string }]>([
    ["nothing", [], [], 0, { left: "0 running · 0 done", right: "0 subagents" }],
    ["one running job", [job()], [], 1, { left: "1 running · 0 done", right: "1 subagent" }],
    [
      "live dispatched sessions count as running; stalled jobs as silent",
      [job(), job({ status: "stalled" }), job({ status: "done" }), job({ status: "interrupted" })],
      [live, dormant],
      2,
      { left: "2 running · 2 done · 1 silent", right: "4 subagents · 2 dispatched" },
    ],
  ])("%s", (_name, jobs, dispatched, running, legend) => {
    expect(runningCount(jobs, dispatched)).toBe(running);
    expect(backgroundLegend(jobs, dispatched)).toEqual(legend);
  });
});

describe("dispatched session text", () => {
  it.each<[string, WorkSession, ReturnType<typeof dispatchedText>]>([
    [
      "a live session with its task and repository",
      { slug: "fix-login", dispatch_task: "Fix the login form", repo: "https://git.example/acme/web-app.git", origin: "dispatch", attached: 1 },
      { slug: "fix-login", task: "Fix the login form", badge: "WA", live: true, state: "live", source: "dispatch · web-app" },
    ],
    [
      "without task or repository the slug stands in",
      { slug: "tidy-up", status: "dormant", alive: false, origin: "agent" },
      { slug: "tidy-up", task: "tidy-up", badge: "TU", live: false, state: "dormant", source: "agent" },
    ],
  ])("%s", (_name, session, text) => {
    expect(dispatchedText(session)).toEqual(text);
  });
});

describe("from task events to card text", () => {
  it("an engine restart interrupts earlier running jobs, not later ones", () => {
    const frames = [
      { type: "system", subtype: "task_started", task_id: "a", subagent_type: "explorer" },
      { type: "system", subtype: "init" },
      { type: "system", subtype: "task_started", task_id: "b", subagent_type: "explorer" },
    ];
    const jobs = frames.reduce<Job[]>((js, e, i) => applyJobFrame(js, e, i + 1, 0), []);
    expect(jobs.map((j) => jobMeta(j, 0).pieces)).toEqual([["explorer", "interrupted — terminal restarted"], ["explorer"]]);
  });
});
