// The run followed on the flow: a run started here, else the running run of
// this flow (or epic, or flow title) until the operator dismisses it; its
// events, record and trace, and the state of each step.
import { useMemo, useState } from "react";
import { useRunDetail, useRunList, useRunTrace } from "../../runs/queries";
import { useRunEvents } from "../../runs/useRunEvents";
import type { FlowDoc } from "../graph/flowDoc";
import { orderedSteps } from "../graph/rules";
import { candidateRun, dismissFollowed, followCandidate, isFinalStatus, outcomeOf, stepStates, type Following, type Outcome, type StepState } from "./liveRun";

export interface LiveRun {
  runId: string | null;
  on: boolean;
  running: boolean;
  outcome: Outcome | null;
  states: Record<string, StepState>;
  follow(runId: string): void;
  dismiss(): void;
}

export function useLiveRun(flow: FlowDoc, currentFlowId: string | null, epic: string | null): LiveRun {
  const filter = currentFlowId ? { flowId: currentFlowId } : epic ? { epic } : {};
  const runs = useRunList(filter);
  const candidate = currentFlowId || epic ? candidateRun(runs.runs) : candidateRun(runs.runs, flow.title);
  // Another flow on show starts over; a candidate is taken up as it appears.
  const shown = `${currentFlowId ?? ""}\u0000${flow.title}`;
  const [held, setHeld] = useState<Following & { shown: string }>({ followed: null, dismissed: null, shown });
  const base = held.shown === shown ? held : { followed: null, dismissed: null, shown };
  const following = { ...followCandidate(base, candidate), shown };
  if (following.followed !== held.followed || following.dismissed !== held.dismissed || following.shown !== held.shown) setHeld(following);

  const runId = following.followed;
  const stream = useRunEvents(runId, !!runId);
  const detail = useRunDetail(runId, { live: stream.conn === "open" });
  const trace = useRunTrace(runId);
  const status = detail.data?.run_id === runId ? detail.data?.status : undefined;
  const running = !!runId && !isFinalStatus(status);
  const outcome = runId ? outcomeOf(status) : null;

  const steps = useMemo(() => orderedSteps(flow).map((s) => s.id), [flow]);
  const states = useMemo(
    () => (runId ? stepStates(steps, trace.data?.steps ?? [], detail.data?.current_node, running, outcome) : {}),
    [runId, steps, trace.data, detail.data?.current_node, running, outcome],
  );

  return {
    runId,
    on: !!runId,
    running,
    outcome,
    states,
    follow: (id) => setHeld((f) => ({ ...f, followed: id })),
    dismiss: () => setHeld((f) => ({ ...dismissFollowed(f), shown: f.shown })),
  };
}
