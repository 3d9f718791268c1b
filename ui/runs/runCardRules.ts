// The text and segments of a run card.
import type { RunSummary } from "./records";

export type Segment = "done" | "active" | "empty";

export function runCardSegments(run: RunSummary): Segment[] {
  const count = Math.min(Math.max(run.step_total, 1), 12);
  const running = run.status === "running";
  return Array.from({ length: count }, (_, i) => (i < run.step_done ? "done" : i === run.step_done && running ? "active" : "empty"));
}

export function runCardLine(run: RunSummary): string {
  const progress =
    run.status === "running" ? `step ${Math.min(run.step_done + 1, run.step_total)} of ${run.step_total}` : `${run.step_done}/${run.step_total} steps`;
  return run.project ? `${progress} · ${run.project}` : progress;
}

export function runningSentence(n: number): string {
  if (n === 0) return "Nothing is running right now.";
  return `The swarm is running ${n} ${n === 1 ? "task" : "tasks"}.`;
}
