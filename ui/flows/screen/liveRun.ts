// Following a run on the flow: which run to follow, whether it still runs,
// how it ended, and the state of each step of the flow.
import { isFinalStatus, type RunSummary, type TraceStep } from "../../runs/records";
import { stepState } from "../../runs/status";

export type StepState = "wait" | "active" | "done" | "failed";
export type Outcome = "completed" | "cancelled" | "failed";

export { isFinalStatus };

/** How a final run ended; none while it runs. */
export function outcomeOf(status: string | null | undefined): Outcome | null {
  if (!isFinalStatus(status)) return null;
  if (status === "completed" || status === "completed_partial") return "completed";
  return status === "cancelled" ? "cancelled" : "failed";
}

/** The first running run of the list; when a title is given, the first running one of that flow title. */
export function candidateRun(runs: readonly RunSummary[], title: string | null = null): string | null {
  const run = runs.find((r) => r.status === "running" && (title === null || r.flow_title === title));
  return run?.id ?? null;
}

export interface Following {
  followed: string | null;
  dismissed: string | null;
}

/** A candidate is followed when nothing is, unless it is the run last dismissed. */
export function followCandidate(f: Following, candidate: string | null): Following {
  if (f.followed !== null || candidate === null || candidate === f.dismissed) return f;
  return { ...f, followed: candidate };
}

export const dismissFollowed = (f: Following): Following => ({ followed: null, dismissed: f.followed });

/** A trace step's state on the flow: waiting covers queued and blocked steps. */
function stateOf(status: string | null | undefined): StepState {
  const s = stepState(status);
  return s === "run" ? "active" : s === "done" || s === "failed" ? s : "wait";
}

/**
 * The state of each ordered step (by node id). A trace step named
 * "flow:{node id}" belongs to that node; otherwise steps match by position.
 */
export function stepStates(
  stepIds: readonly string[],
  trace: readonly Pick<TraceStep, "action" | "status">[],
  currentNode: string | null | undefined,
  running: boolean,
  outcome: Outcome | null,
): Record<string, StepState> {
  const byNode = new Map(trace.filter((t) => t.action.startsWith("flow:")).map((t) => [t.action.slice(5), t]));
  const states: Record<string, StepState> = {};
  stepIds.forEach((id, i) => {
    states[id] = stateOf((byNode.get(id) ?? trace[i])?.status);
  });
  if (running) {
    let current: string | undefined;
    if (currentNode?.startsWith("flow:")) {
      const id = currentNode.slice(5);
      if (stepIds.includes(id) && states[id] !== "done") current = id;
    }
    if (current === undefined && currentNode) {
      const at = trace.findIndex((t) => t.action === currentNode);
      const id = at >= 0 ? stepIds[at] : undefined;
      if (id !== undefined && states[id] !== "done") current = id;
    }
    current ??= stepIds.find((id) => states[id] !== "done");
    if (current !== undefined && states[current] === "wait") states[current] = "active";
  }
  for (const id of stepIds) {
    if (outcome === "completed") states[id] = "done";
    else if (outcome !== null && states[id] === "active") states[id] = "failed";
  }
  return states;
}
