// What the background tab writes: a job card's header glyph, meta line, workflow line and console
// lines, and the tab's footer legend. Pure, tested with tables.
import { elapsedText, tokenCountText } from "../../feed/feedText";
import { isLive } from "../graphRows";
import { repoName, type WorkSession } from "../../wire/records";
import { badge, isFinished, jobDurationMs, phaseOf, workflowProgress, type InterruptCause, type Job, type JobStatus } from "../backgroundJobs";

/** The header glyph of a job that is not running (a running one shows a spinner). */
export const STATUS_GLYPHS: Record<Exclude<JobStatus, "running">, string> = {
  stalled: "◌",
  done: "✓",
  failed: "✕",
  killed: "⊘",
  interrupted: "⊗",
};

export function interruptText(cause: InterruptCause | undefined): string {
  switch (cause) {
    case "close":
      return "interrupted — session closed";
    case "silence":
      return "interrupted — no signal";
    case "drain":
    case "restart":
      return "interrupted — terminal restarted";
    default:
      return "interrupted";
  }
}

export interface JobMeta {
  badge: string;
  /** The pieces after the badge, joined by " · " when shown. */
  pieces: string[];
}

/** The meta line: badge, type, "backgrounded", what the job is at, duration and tokens. */
export function jobMeta(job: Job, now: number): JobMeta {
  const type = job.subagentType ?? job.workflowName;
  const pieces: string[] = [];
  if (type) pieces.push(type);
  if (job.backgrounded) pieces.push("backgrounded");
  if (job.status === "interrupted") pieces.push(interruptText(job.interruptCause));
  else if (job.status === "stalled") pieces.push(`no signal ${elapsedText(now - job.lastFrameAt)}`);
  else {
    const phase = phaseOf(job);
    if (phase) pieces.push(phase);
  }
  const duration = jobDurationMs(job, now);
  if (duration !== undefined) pieces.push(elapsedText(duration));
  if (job.totalTokens !== undefined) pieces.push(`↓ ${tokenCountText(job.totalTokens)}`);
  return { badge: badge(type ?? job.name), pieces };
}

export type JobBar = { kind: "workflow"; pct: number; label: string; text: string } | { kind: "full" } | { kind: "indeterminate" };

/** The bar under the meta line: workflow progress, else full when finished, else indeterminate. */
export function jobBar(job: Job): JobBar {
  const progress = workflowProgress(job);
  if (progress) return { kind: "workflow", pct: progress.pct, label: `agents ${progress.done}/${progress.total}`, text: `${progress.pct}%` };
  return isFinished(job) ? { kind: "full" } : { kind: "indeterminate" };
}

export const CONSOLE_SHOWN = 9;

export type ConsoleLine = { kind: "command"; text: string } | { kind: "success" | "failure" | "other"; text: string };

/** The last lines of a job's console, each classified by its first character. */
export function consoleView(lines: readonly string[]): ConsoleLine[] {
  return lines.slice(-CONSOLE_SHOWN).map((line) => {
    if (line.startsWith("$")) return { kind: "command", text: line.slice(1) };
    if (line.startsWith("✓")) return { kind: "success", text: line };
    if (line.startsWith("✕")) return { kind: "failure", text: line };
    return { kind: "other", text: line };
  });
}

const count = (n: number, one: string, many: string) => `${n} ${n === 1 ? one : many}`;

/** Running work: running jobs plus live dispatched sessions. */
export const runningCount = (jobs: readonly Job[], dispatched: readonly WorkSession[]): number =>
  jobs.filter((j) => j.status === "running").length + dispatched.filter(isLive).length;

/** The background tab's footer: counts at the left, the jobs and dispatched sessions at the right. */
export function backgroundLegend(jobs: readonly Job[], dispatched: readonly WorkSession[]): { left: string; right: string } {
  const stalled = jobs.filter((j) => j.status === "stalled").length;
  const done = jobs.filter(isFinished).length;
  const left = `${runningCount(jobs, dispatched)} running · ${done} done${stalled > 0 ? ` · ${stalled} silent` : ""}`;
  const right = `${count(jobs.length, "subagent", "subagents")}${dispatched.length > 0 ? ` · ${dispatched.length} dispatched` : ""}`;
  return { left, right };
}

export interface DispatchedText {
  slug: string;
  task: string;
  badge: string;
  live: boolean;
  /** "live" while live, else the session's status. */
  state: string;
  /** The origin and, when known, the repository name. */
  source: string;
}

export function dispatchedText(s: WorkSession): DispatchedText {
  const slug = s.slug ?? "";
  const repo = s.repo ? repoName(s.repo) : undefined;
  const live = isLive(s);
  return {
    slug,
    task: s.dispatch_task || slug,
    badge: badge(repo ?? slug),
    live,
    state: live ? "live" : (s.status ?? ""),
    source: [s.origin, repo].filter(Boolean).join(" · "),
  };
}
