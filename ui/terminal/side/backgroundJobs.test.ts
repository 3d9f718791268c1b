import { describe, expect, it } from "vitest";
import { applyJobFrame, badge, jobDurationMs, mapStatus, phaseOf, stallAll, STALE_MS, sweepStale, workflowProgress, type Job } from "./backgroundJobs";

const task = (subtype: string, task_id: string, extra: object = {}) => ({ type: "system", subtype, task_id, ...extra });
function fold(events: unknown[], now = 1000): Job[] {
  return events.reduce<Job[]>((jobs, e, i) => applyJobFrame(jobs, e, i + 1, now), []);
}

describe("background jobs", () => {
  it("starts a job per task, names it, and a repeated start of a finished task is a second card", () => {
    const jobs = fold([
      task("task_started", "t1", { tool_use_id: "tu1", description: "Audit deps", subagent_type: "auditor" }),
      task("task_notification", "t1", { summary: "3 outdated", usage: { duration_ms: 4000, total_tokens: 1200, tool_uses: 5 } }),
      task("task_started", "t1", { subagent_type: "auditor" }),
    ]);
    expect(jobs.map((j) => [j.name, j.status, j.startedSeq])).toEqual([
      ["Audit deps", "done", 1],
      ["auditor", "running", 3],
    ]);
    expect(jobs[0]).toMatchObject({ summary: "3 outdated", durationMs: 4000, totalTokens: 1200, toolUses: 5, toolUseId: "tu1" });
  });

  it.each([
    ["an interruption after done leaves it done", [task("task_notification", "t", { status: "success" }), task("task_updated", "t", { patch: { status: "interrupted", cause: "drain" } })], "done", undefined],
    ["an update marks it killed", [task("task_started", "t"), task("task_updated", "t", { patch: { status: "TERMINATED" } })], "killed", undefined],
    ["an interruption keeps its cause", [task("task_started", "t"), task("task_updated", "t", { patch: { status: "interrupted", cause: "close" } })], "interrupted", "close"],
    ["an unknown word keeps the status", [task("task_started", "t"), task("task_updated", "t", { patch: { status: "thinking" } })], "running", undefined],
  ])("%s", (_name, events, status, cause) => {
    const [job] = fold(events);
    expect(job!.status).toBe(status);
    expect(job!.interruptCause).toBe(cause);
  });

  it("an engine restart interrupts jobs started before it, not after", () => {
    const jobs = fold([task("task_started", "a"), { type: "system", subtype: "init", model: "opus" }, task("task_started", "b")]);
    expect(jobs.map((j) => [j.taskId, j.status, j.interruptCause])).toEqual([
      ["a", "interrupted", "restart"],
      ["b", "running", undefined],
    ]);
  });

  it("writes nested work into the job's console and finishes it by its tool result", () => {
    const jobs = fold([
      task("task_started", "t", { tool_use_id: "tu" }),
      { type: "assistant", parent_tool_use_id: "tu", message: { content: [{ type: "tool_use", name: "Bash", input: { command: "npm test" } }, { type: "text", text: "\n  Running the suite\nmore" }] } },
      { type: "user", parent_tool_use_id: "tu", message: { content: [{ type: "tool_result", tool_use_id: "x", is_error: true, content: [{ text: "\nboom" }] }] } },
      { type: "user", message: { content: [{ type: "tool_result", tool_use_id: "tu", is_error: true, content: "x" }] } },
    ]);
    expect(jobs[0]!.console).toEqual(["$ Bash npm test", "Running the suite", "✕ boom"]);
    expect(jobs[0]!.status).toBe("failed");
  });

  it("keeps the 20 newest finished jobs", () => {
    const events = Array.from({ length: 25 }, (_, i) => task("task_notification", `t${i}`));
    const jobs = fold([task("task_started", "live"), ...events]);
    expect(jobs).toHaveLength(21);
    expect(jobs[0]!.taskId).toBe("live");
    expect(jobs[1]!.taskId).toBe("t5");
  });

  it("judges silence: stalled after 4 minutes, interrupted after 8, running again on a frame", () => {
    const jobs = fold([task("task_started", "t")], 0);
    expect(sweepStale(jobs, STALE_MS - 1)).toBe(jobs);
    const stalled = sweepStale(jobs, STALE_MS);
    expect(stalled[0]!.status).toBe("stalled");
    expect(applyJobFrame(stalled, task("task_progress", "t"), 9, STALE_MS + 5)[0]!.status).toBe("running");
    expect(sweepStale(stalled, 2 * STALE_MS)[0]).toMatchObject({ status: "interrupted", interruptCause: "silence" });
    expect(stallAll(jobs)[0]!.status).toBe("stalled");
  });

  it("measures workflow progress, held at 95% until the job finishes, and names the phase", () => {
    const agents = Array.from({ length: 20 }, (_, i) => ({ agentId: `a${i}`, state: "completed", phaseTitle: `phase ${i}` }));
    const [job] = fold([task("task_started", "t"), task("task_progress", "t", { workflow_progress: agents, last_tool_name: "Read" })]);
    expect(workflowProgress(job!)).toEqual({ done: 20, total: 20, pct: 95 });
    expect(phaseOf(job!)).toBe("phase 19");
    const [partly] = fold([task("task_started", "t"), task("task_progress", "t", { workflow_progress: [{ agentId: "a", state: "done" }, { agentId: "b", state: "running", label: "reviewing" }, { label: "no id" }] })]);
    expect(workflowProgress(partly!)).toEqual({ done: 1, total: 2, pct: 50 });
    expect(phaseOf(partly!)).toBe("reviewing");
  });

  it.each([
    ["code-reviewer", "CR"],
    ["a.b/security_auditor", "SA"],
    ["x", "X"],
    ["deploy", "DE"],
    ["ui qa", "UQ"],
  ])("badge of %s is %s", (text, expected) => expect(badge(text)).toBe(expected));

  it("maps status words in any case", () => {
    expect(["OK", "Canceled", "kill", "whatever"].map((w) => mapStatus(w, "running"))).toEqual(["done", "failed", "killed", "running"]);
  });

  it.each([
    ["a progress frame brings it back to running", { subtype: "task_progress", summary: "still here" }, "running", undefined],
    ["a notification finishes it", { subtype: "task_notification", status: "completed" }, "done", undefined],
    ["an update interrupting it for the close keeps that cause", { subtype: "task_updated", patch: { status: "interrupted", cause: "close" } }, "interrupted", "close"],
  ])("a job interrupted only by its silence: %s", (_name, frame, status, cause) => {
    const started = applyJobFrame([], { type: "system", subtype: "task_started", task_id: "t1" }, 1, 0);
    const silenced = sweepStale(started, 2 * STALE_MS);
    expect(silenced[0]).toMatchObject({ status: "interrupted", interruptCause: "silence" });
    const heard = applyJobFrame(silenced, { type: "system", task_id: "t1", ...frame }, 2, 2 * STALE_MS + 1);
    expect(heard[0]!.status).toBe(status);
    expect(heard[0]!.interruptCause).toBe(cause);
    // Any other finished job keeps its status whatever comes later.
    const closed = applyJobFrame(started, { type: "system", subtype: "task_updated", task_id: "t1", patch: { status: "interrupted", cause: "close" } }, 2, 5);
    expect(applyJobFrame(closed, { type: "system", subtype: "task_progress", task_id: "t1" }, 3, 6)[0]!.status).toBe("interrupted");
  });

  it("adds the silence so far to a running job's duration", () => {
    const [job] = fold([task("task_started", "t"), task("task_progress", "t", { usage: { duration_ms: 3000 } })], 1000);
    expect(jobDurationMs(job!, 6000)).toBe(8000);
  });
});
