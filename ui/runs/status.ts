// Status words of runs and steps as the console shows them.

export type StepState = "queued" | "run" | "done" | "failed" | "blocked";
export type PillClass = "run" | "blocked" | "done" | "terminal";

export function stepState(status: string | null | undefined): StepState {
  if (status === null || status === undefined) return "queued";
  switch (status.toLowerCase()) {
    case "completed":
    case "done":
    case "succeeded":
    case "ok":
      return "done";
    case "running":
    case "active":
    case "in_progress":
      return "run";
    case "failed":
    case "error":
    case "rejected":
    case "aborted":
      return "failed";
    case "blocked":
    case "paused":
    case "paused_for_approval":
    case "paused_for_validation":
    case "awaiting_input":
      return "blocked";
    default:
      return "queued";
  }
}

const PILLS: Record<string, [PillClass, string]> = {
  running: ["run", "running"],
  resuming: ["run", "running"],
  pending: ["run", "pending"],
  paused_for_approval: ["blocked", "blocked"],
  paused_for_validation: ["blocked", "validating"],
  paused: ["blocked", "paused — needs you"],
  completed: ["done", "done"],
  completed_partial: ["done", "partial"],
  failed: ["terminal", "failed"],
  cancelled: ["terminal", "cancelled"],
  aborted: ["terminal", "aborted"],
  orphaned: ["terminal", "orphaned"],
};

export function runStatusPill(status: string | null | undefined): { cls: PillClass; text: string } {
  const known = status ? PILLS[status] : undefined;
  if (known) return { cls: known[0], text: known[1] };
  return { cls: "run", text: status || "unknown" };
}

/** The console's final set: the polling finals and "orphaned". */
export function isConsoleFinal(status: string | null | undefined): boolean {
  return ["completed", "completed_partial", "failed", "cancelled", "aborted", "orphaned"].includes(status ?? "");
}

export function isLiveStatus(status: string | null | undefined): boolean {
  return status === "running" || status === "pending" || status === "resuming";
}
