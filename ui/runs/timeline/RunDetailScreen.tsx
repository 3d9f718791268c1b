// The run timeline: every dispatched step at a glance, grouped into phases, with the
// counters, the run's failure, its pending approvals, cancel and a presentational replay.
import { useQueryClient } from "@tanstack/react-query";
import { useEffect, useMemo, useRef, useState } from "react";
import { Link, useParams } from "react-router";
import { ProblemBanner } from "../../core/ProblemBanner";
import { useFlowRecord } from "../../flows/flowRecord";
import { ApprovalControl } from "../ApprovalControl";
import { progressCount } from "../consoleModel";
import { runKeys } from "../keys";
import { useCancelRun, useRunDetail, useRunTrace } from "../queries";
import { isFinalStatus, type RunRecord, type TraceStep } from "../records";
import { Spinner } from "../ToolViews";
import { useRunEvents } from "../useRunEvents";
import { PhaseBlock, StepHeatmap } from "./TimelineParts";
import {
  countStates,
  elapsedSeconds,
  heroEnding,
  openPhase,
  phasesOf,
  phaseState,
  plural,
  recordedTotal,
  runTitle,
  shownStates,
  stepWindows,
  timelineLiveIndex,
  timelinePill,
} from "./timelineRules";
import { useReplay } from "./useReplay";
import "../runs.css";
import "./timeline.css";

export const HIGHLIGHT_MS = 1000;

function Timeline({ runId }: { runId: string }) {
  const cache = useQueryClient();
  const stream = useRunEvents(runId, true);
  const detail = useRunDetail(runId, { live: true });
  const trace = useRunTrace(runId);
  const record = detail.data;
  const flow = useFlowRecord(record?.flow_id);
  const cancel = useCancelRun(runId);

  // Key events mean the record and the trace may have moved on.
  const progress = useMemo(() => progressCount(stream.transcript.items), [stream.transcript.items]);
  useEffect(() => {
    if (progress === 0) return;
    for (const key of [runKeys.detail(runId), runKeys.trace(runId)]) void cache.invalidateQueries({ queryKey: key, exact: true });
  }, [progress, runId, cache]);

  if (detail.isPending) {
    return (
      <p className="timeline__loading" role="status">
        <Spinner /> Loading run…
      </p>
    );
  }
  if (detail.isError) {
    return (
      <section className="timeline timeline--error">
        <ProblemBanner error={detail.error} onRetry={() => void detail.refetch()} />
        <Link to="/">← back to home</Link>
      </section>
    );
  }
  return <TimelineView runId={runId} record={detail.data} steps={trace.data?.steps ?? []} flowTitle={flow.data?.title} cancel={cancel} />;
}

interface ViewProps {
  runId: string;
  record: RunRecord;
  steps: readonly TraceStep[];
  flowTitle: string | undefined;
  cancel: ReturnType<typeof useCancelRun>;
}

function TimelineView({ runId, record, steps, flowTitle, cancel }: ViewProps) {
  const final = isFinalStatus(record.status);
  const pill = timelinePill(record.status);
  const live = timelineLiveIndex(record.current_node, steps, final);
  const windows = stepWindows(steps, live);
  const total = recordedTotal(windows);
  const elapsed = elapsedSeconds(steps);
  const replay = useReplay(total);
  const states = shownStates(steps, live, windows, replay.clock);
  const phases = phasesOf(steps);
  const phaseStates = phases.map((p) => phaseState(states.slice(p.base, p.base + p.count)));
  const [chosenPhase, setChosenPhase] = useState<{ open: number | null; toggled: boolean }>({ open: null, toggled: false });
  const open = openPhase(chosenPhase.open, chosenPhase.toggled, phaseStates, final);
  const [selected, setSelected] = useState<number | null>(null);
  const [highlighted, setHighlighted] = useState<number | null>(null);
  const highlightTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const rows = useRef(new Map<number, HTMLLIElement>());
  const [scrollTo, setScrollTo] = useState<{ index: number } | null>(null);
  const counts = countStates(states);
  const liveAction = live >= 0 ? (steps[live]?.action ?? null) : null;

  useEffect(
    () => () => {
      if (highlightTimer.current !== null) clearTimeout(highlightTimer.current);
    },
    [],
  );
  // The jumped-to row is scrolled once its phase is open and the row is drawn.
  useEffect(() => {
    if (!scrollTo) return;
    rows.current.get(scrollTo.index)?.scrollIntoView?.({ block: "center", behavior: "smooth" });
  }, [scrollTo]);

  const togglePhase = (i: number) => setChosenPhase({ open: open === i ? null : i, toggled: true });
  const jump = (i: number) => {
    const phase = phases.findIndex((p) => i >= p.base && i < p.base + p.count);
    setChosenPhase({ open: phase, toggled: true });
    setSelected(i);
    setHighlighted(i);
    if (highlightTimer.current !== null) clearTimeout(highlightTimer.current);
    highlightTimer.current = setTimeout(() => setHighlighted(null), HIGHLIGHT_MS);
    setScrollTo({ index: i });
    replay.start();
  };

  const replaying = replay.clock !== null;
  const canReplay = steps.length > 0 && !replaying && total > 0;
  const short = runId.slice(0, 8);

  return (
    <section className="timeline" aria-label="Run timeline">
      <header className="console__bar">
        <span className="console__caption">run timeline</span>
        {(replaying || elapsed > 0) && (
          <span className="timeline__clock" title={replaying ? "replay clock" : "elapsed = Σ step latency (real, not a live timer)"}>
            {(replaying ? replay.clock! : elapsed).toFixed(1)}s
          </span>
        )}
        <span className="console__right">
          <span className={`status-pill status-pill--${pill.cls}`} data-status={record.status}>
            {pill.text}
          </span>
          {steps.length > 0 && (
            <button type="button" disabled={!canReplay} title="Re-animate the recorded progress (presentational — not a re-run)" onClick={replay.start}>
              {replaying ? "Replaying…" : "Replay"}
            </button>
          )}
          <Link to={`/runs/${encodeURIComponent(runId)}`}>‹ Console</Link>
          {!final && (
            <button type="button" disabled={cancel.isPending} onClick={() => cancel.mutate(undefined)}>
              {cancel.isPending ? "cancelling…" : "cancel run"}
            </button>
          )}
        </span>
      </header>
      <div className="timeline__body">
        <div className="timeline__hero">
          <p className="timeline__eyebrow">what halcyr has run so far on this flow</p>
          <h1>{runTitle(flowTitle, runId)}</h1>
          {steps.length > 0 ? (
            <p>
              Halcyr is executing <b>{steps.length}</b> {steps.length === 1 ? "step" : "steps"} across <b>{phases.length}</b> {phases.length === 1 ? "phase" : "phases"}. The overview shows every step at a glance
              {heroEnding(final, liveAction, counts.done)}
            </p>
          ) : (
            <p>
              Run <b>{short}</b> dispatched. Awaiting the first step.
            </p>
          )}
        </div>
        <ProblemBanner error={cancel.error} />
        {(record.status === "failed" || record.status === "aborted") && record.error && (
          <div className="timeline__failure" role="alert">
            <strong>run {record.status}</strong>
            <p>{record.error}</p>
          </div>
        )}
        {record.approvals.map((a) => (
          <ApprovalControl key={a.node_id} runId={runId} approval={a} />
        ))}
        {steps.length === 0 ? (
          final ? (
            <div className="timeline__empty">
              <h2>run {pill.text} before any step ran</h2>
              <p>{record.error || "No stages were dispatched. The run reached a terminal state without executing any step."}</p>
            </div>
          ) : (
            <div className="timeline__empty">
              <h2>run dispatched · awaiting first step</h2>
              <p>No steps have been recorded yet. Stages appear here as the orchestrator dispatches them.</p>
            </div>
          )
        ) : (
          <>
            <div className="timeline__overview">
              <dl className="timeline__counts">
                <div>
                  <dt>done</dt>
                  <dd>{counts.done}</dd>
                </div>
                <div>
                  <dt>running</dt>
                  <dd>{counts.running}</dd>
                </div>
                <div>
                  <dt>queued</dt>
                  <dd>{counts.queued}</dd>
                </div>
              </dl>
              <span className="timeline-bar" aria-hidden="true">
                <span className="timeline-bar__done" style={{ width: `${(counts.done / steps.length) * 100}%` }} />
                <span className="timeline-bar__run" style={{ width: `${(counts.running / steps.length) * 100}%` }} />
              </span>
              <span className="timeline__pct">{counts.donePct}%</span>
            </div>
            <StepHeatmap steps={steps} states={states} selected={selected} onJump={jump} />
            <p className="timeline__phases-line">
              {plural(phases.length, "phase")} · {plural(steps.length, "step")}
            </p>
            {phases.map((phase, i) => (
              <PhaseBlock
                key={phase.name}
                number={i + 1}
                phase={phase}
                steps={steps}
                states={states}
                state={phaseStates[i]!}
                open={open === i}
                highlighted={highlighted}
                onToggle={() => togglePhase(i)}
                rowRef={(index, el) => {
                  if (el) rows.current.set(index, el);
                  else rows.current.delete(index);
                }}
              />
            ))}
            <p className="timeline__foot">
              {counts.done} of {steps.length} steps complete
              {!final && liveAction ? " · paused at the live phase" : ""}. Click any cell to inspect its step.
            </p>
          </>
        )}
      </div>
    </section>
  );
}

export default function RunDetailScreen() {
  const { runId } = useParams();
  if (!runId) return null;
  return <Timeline key={runId} runId={runId} />;
}
