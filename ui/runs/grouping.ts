// Transcript items gathered per step, with headers filled in from the run's trace.
import type { OutputItem, StepItem, StepItemStatus, TranscriptItem } from "./transcript";
import type { TraceStep } from "./records";

export interface StepGroup {
  stepId: string;
  header: StepItem | null;
  items: TranscriptItem[];
}

function traceStatus(status: string | null | undefined): StepItemStatus {
  switch ((status ?? "").toLowerCase()) {
    case "completed":
    case "done":
    case "succeeded":
      return "completed";
    case "failed":
    case "error":
      return "failed";
    case "blocked":
    case "paused":
      return "blocked";
    default:
      return "running";
  }
}

/** Groups in order of first mention, then every trace step's group ("step-{idx}") after them. */
export function groupTranscriptBySteps(items: readonly TranscriptItem[], steps: readonly TraceStep[]): StepGroup[] {
  const groups = new Map<string, StepGroup>();
  const groupFor = (stepId: string): StepGroup => {
    let g = groups.get(stepId);
    if (!g) {
      g = { stepId, header: null, items: [] };
      groups.set(stepId, g);
    }
    return g;
  };
  for (const item of items) {
    if (item.kind === "lifecycle" || item.stepId === "") continue;
    if (item.kind === "step") groupFor(item.stepId).header = item;
    else groupFor(item.stepId).items.push(item);
  }
  for (const step of steps) {
    const stepId = `step-${step.idx}`;
    const g = groupFor(stepId);
    if (g.header) continue;
    g.header = {
      kind: "step",
      key: `trace-step-${step.idx}`,
      seq: step.idx,
      stepId,
      action: step.action,
      label: step.action_label || step.action,
      status: traceStatus(step.status),
      latencyMs: typeof step.latency_ms === "number" ? step.latency_ms : null,
      costUsd: null,
      reason: null,
    };
  }
  return [...groups.values()];
}

/** The group's streamed output, in order. */
export function stepOutputText(group: StepGroup): string {
  return group.items
    .filter((i): i is OutputItem => i.kind === "output")
    .map((i) => i.text)
    .join("");
}
