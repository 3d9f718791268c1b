// What the run timeline shows: step states (with the replay clock), time windows, phases,
// the status pill and the hero's sentence. Pure, so every rule is tested with tables.
import { agentRoster, stepModelLabel } from "../agentRoster";
import type { TraceStep } from "../records";
import { stepState } from "../status";

export type TimelineState = "queued" | "run" | "done" | "failed";
export type TimelinePill = { cls: "run" | "blocked" | "done" | "terminal"; text: string };

/** A step's state on this screen; blocked and paused steps count as queued. */
export function timelineStepState(status: string | null | undefined): TimelineState {
  const s = stepState(status);
  return s === "blocked" ? "queued" : s;
}

const PILLS: Record<string, TimelinePill> = {
  running: { cls: "run", text: "running" },
  resuming: { cls: "run", text: "running" },
  pending: { cls: "run", text: "pending" },
  paused_for_approval: { cls: "blocked", text: "awaiting approval" },
  paused_for_validation: { cls: "blocked", text: "validating" },
  completed: { cls: "done", text: "completed" },
  completed_partial: { cls: "done", text: "partial" },
  failed: { cls: "terminal", text: "failed" },
  cancelled: { cls: "terminal", text: "cancelled" },
  aborted: { cls: "terminal", text: "aborted" },
  orphaned: { cls: "terminal", text: "orphaned" },
};

export function timelinePill(status: string | null | undefined): TimelinePill {
  return (status && Object.hasOwn(PILLS, status) ? PILLS[status] : undefined) ?? { cls: "run", text: status || "unknown" };
}

/**
 * The live step: the one the record is at when it is not done, else the first step not done;
 * −1 without steps, when every step is done, or when the run has ended (a cancelled run has no
 * step in progress).
 */
export function timelineLiveIndex(currentNode: string | null | undefined, steps: readonly TraceStep[], final = false): number {
  if (steps.length === 0 || final) return -1;
  if (currentNode) {
    const at = steps.findIndex((s) => s.action === currentNode);
    if (at >= 0 && timelineStepState(steps[at]!.status) !== "done") return at;
  }
  return steps.findIndex((s) => timelineStepState(s.status) !== "done");
}

export interface Window {
  start: number;
  end: number;
}

const LIVE_WINDOW_S = 1.5;

/** Each step's window in seconds, laid end to end from 0. */
export function stepWindows(steps: readonly TraceStep[], live: number): Window[] {
  let at = 0;
  return steps.map((s, i) => {
    const length = s.latency_ms !== null && s.latency_ms !== undefined ? s.latency_ms / 1000 : i === live ? LIVE_WINDOW_S : 0;
    const w = { start: at, end: at + length };
    at = w.end;
    return w;
  });
}

export const recordedTotal = (windows: readonly Window[]) => windows.at(-1)?.end ?? 0;

/** The summed latency of the steps, in seconds. */
export const elapsedSeconds = (steps: readonly TraceStep[]) => steps.reduce((sum, s) => sum + (s.latency_ms ?? 0), 0) / 1000;

/** How long the replay animates: the recorded total in real time, kept within 1.6–3.2 s. */
export const replayDurationMs = (total: number) => Math.min(3200, Math.max(1600, total * 1000));

/** The state each step is drawn in, at the replay clock when one runs. */
export function shownStates(steps: readonly TraceStep[], live: number, windows: readonly Window[], clock: number | null): TimelineState[] {
  return steps.map((s, i) => {
    let plain = timelineStepState(s.status);
    if (plain === "queued" && i === live) plain = "run";
    const w = windows[i];
    if (clock === null || !w || plain === "queued") return plain;
    const byClock: TimelineState = clock >= w.end ? "done" : clock >= w.start ? "run" : "queued";
    // A step still running stays running; a failed one ends its window failed, never done.
    return byClock === "done" && (plain === "run" || plain === "failed") ? plain : byClock;
  });
}

export function phaseState(states: readonly TimelineState[]): TimelineState {
  if (states.length > 0 && states.every((s) => s === "done")) return "done";
  if (states.some((s) => s === "failed") && !states.some((s) => s === "run") && states.every((s) => s === "done" || s === "failed")) return "failed";
  if (states.some((s) => s === "done" || s === "run" || s === "failed")) return "run";
  return "queued";
}

export interface Phase {
  name: string;
  subtitle: string;
  base: number;
  count: number;
}

/** One phase holding every step, once there are steps. */
export const phasesOf = (steps: readonly TraceStep[]): Phase[] =>
  steps.length === 0 ? [] : [{ name: "Run", subtitle: "all stages, in dispatch order", base: 0, count: steps.length }];

/** The phase shown open: the running one until the operator chooses, else the first. */
export function openPhase(open: number | null, toggled: boolean, phaseStates: readonly TimelineState[], final: boolean): number | null {
  if (toggled) return open;
  const running = phaseStates.indexOf("run");
  if (running >= 0 && !final) return running;
  if (open === null && phaseStates.length > 0) return 0;
  return open;
}

export interface Counts {
  done: number;
  running: number;
  queued: number;
  donePct: number;
}

export function countStates(states: readonly TimelineState[]): Counts {
  const done = states.filter((s) => s === "done").length;
  const running = states.filter((s) => s === "run").length;
  const n = states.length;
  return { done, running, queued: n - done - running, donePct: n === 0 ? 0 : Math.round((done / n) * 100) };
}

export const plural = (n: number, one: string) => `${n} ${one}${n === 1 ? "" : "s"}`;

/** "Run " and the first eight characters of the id, where the flow has no title. */
export const runTitle = (flowTitle: string | null | undefined, runId: string) => (flowTitle && flowTitle.trim() !== "" ? flowTitle : `Run ${runId.slice(0, 8)}`);

/** How the hero's sentence ends. */
export function heroEnding(final: boolean, liveAction: string | null, done: number): string {
  if (!final && liveAction) return ` — live at ${liveAction}.`;
  if (final) return ` · ${done} complete.`;
  return ".";
}

/** The agent and model of a step, joined, or "—". */
export function stepWho(step: Pick<TraceStep, "routed_to" | "model_id">): string {
  const parts = [step.routed_to ? agentRoster(step.routed_to).name : null, stepModelLabel(step.model_id, step.routed_to)].filter((p): p is string => !!p);
  return parts.length > 0 ? parts.join(" · ") : "—";
}

export const stepLabel = (step: Pick<TraceStep, "action_label" | "action">) => step.action_label || step.action;

/** Where the heat map's tooltip floats: 14 px right of and 16 px below the pointer, 240 px clear of the right edge. */
export function tooltipPlace(pointer: { x: number; y: number }, windowWidth: number): { left: number; top: number } {
  return { left: Math.min(pointer.x + 14, windowWidth - 240), top: pointer.y + 16 };
}
