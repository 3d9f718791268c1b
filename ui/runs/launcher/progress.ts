// The launcher's progress overlay: lines that finish one after another, and
// the texts of what each stage found.
import type { SourceEvent, TaskPlan } from "./intakeApi";

export interface ProgressLine {
  text: string;
  done: boolean;
  sub: boolean;
}

export interface Overlay {
  title: string;
  lines: ProgressLine[];
}

/** Marks every earlier line done and appends the new one. */
export function addLine(overlay: Overlay, text: string, sub = false): Overlay {
  return { ...overlay, lines: [...overlay.lines.map((l) => ({ ...l, done: true })), { text, done: false, sub }] };
}

export function finish(overlay: Overlay): Overlay {
  return { ...overlay, lines: overlay.lines.map((l) => ({ ...l, done: true })) };
}

const plural = (n: number, word: string) => `${n} ${word}${n > 1 ? "s" : ""}`;

export function sourceLine(e: SourceEvent): string {
  const name = e.source === "retrieval" ? "Vector base" : e.source;
  if (e.status === "ok") return `${name} · ${e.n_found} found`;
  if (e.status === "disabled") return `${name} · off`;
  return `${name} · unavailable`;
}

export const reusedLine = (n: number) => `Reusing gathered context · ${plural(n, "item")}`;
export const assembledLine = (n: number) => (n > 0 ? `Context assembled · ${plural(n, "item")}` : "No local context — retrieval on demand");

export function planLines(plan: TaskPlan): string[] {
  const classified = `Classified · ${plan.task_type ?? ""} ${plan.task_type_label ?? ""}${plan.classified_by === "llm" ? " · by LLM" : ""}`;
  const planned = `Route planned · ${plural(plan.steps.length, "step")}${plan.planned_by === "llm" ? " · dynamic" : ""}`;
  const cost = typeof plan.est_cost_usd === "number" ? ` · ~$${plan.est_cost_usd.toFixed(3)}` : "";
  const allocated = `Models allocated${plan.allocated_by === "knapsack" ? " · knapsack" : ""}${cost}`;
  return [classified, planned, allocated];
}

/** Where the launcher hands over: the flow screen with the brief, the scope and, when chosen, the flow. */
export function flowScreenUrl(flowId: string | null, brief: string, project: string, epic: string): string {
  const task = brief.trim();
  const q = (v: string) => encodeURIComponent(v);
  const parts: string[] = [];
  if (flowId) parts.push(`flow=${q(flowId)}`);
  if (task) parts.push(`task=${q(task)}`);
  parts.push(`project=${q(project)}`, `epic=${q(epic)}`);
  return `/flow?${parts.join("&")}`;
}
