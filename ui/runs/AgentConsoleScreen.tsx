import { useQueryClient } from "@tanstack/react-query";
import { useEffect, useLayoutEffect, useMemo, useRef, useState } from "react";
import { Link, useParams } from "react-router";
import { ProblemBanner } from "../core/ProblemBanner";
import { useFlowRecord } from "../flows/flowRecord";
import { ApprovalControl } from "./ApprovalControl";
import { ArtifactsPanel } from "./ArtifactsPanel";
import { artifactsCounter, consoleSteps, contentSignature, liveIndex, progressCount, shownGroup, shownIndex, stickAfterScroll } from "./consoleModel";
import { groupTranscriptBySteps, stepOutputText } from "./grouping";
import { runKeys } from "./keys";
import { useCancelRun, useRunArtifacts, useRunDetail, useRunTrace } from "./queries";
import { StageStepper } from "./StageStepper";
import { StageView } from "./StageView";
import { isConsoleFinal, isLiveStatus, runStatusPill } from "./status";
import { Spinner } from "./ToolViews";
import type { LifecycleItem } from "./transcript";
import { useRunEvents } from "./useRunEvents";
import "./runs.css";

const BOTTOM_SLACK_PX = 80;

function Console({ runId }: { runId: string }) {
  const cache = useQueryClient();
  const stream = useRunEvents(runId, true, 0);
  const detail = useRunDetail(runId, { live: true });
  const trace = useRunTrace(runId);
  const record = detail.data;
  const runLive = isLiveStatus(record?.status);
  const counterArtifacts = useRunArtifacts(runId, { live: runLive });
  const flow = useFlowRecord(record?.flow_id);
  const cancel = useCancelRun(runId);

  const [tab, setTab] = useState<"transcript" | "artifacts">("transcript");
  const [chosen, setChosen] = useState(-1);
  const [following, setFollowing] = useState(true);
  const [stick, setStick] = useState(true);
  const pane = useRef<HTMLDivElement>(null);

  const items = stream.transcript.items;
  const groups = useMemo(() => groupTranscriptBySteps(items, trace.data?.steps ?? []), [items, trace.data]);
  const steps = useMemo(() => consoleSteps(trace.data?.steps, groups), [trace.data, groups]);
  const live = liveIndex(record?.status, record?.current_node, steps);
  const shown = shownIndex(steps.length, following, live, chosen);
  const step = steps[shown];
  const group = shownGroup(groups, step, shown);
  const lifecycle = useMemo(() => items.filter((i): i is LifecycleItem => i.kind === "lifecycle"), [items]);
  const lastItemKey = items[items.length - 1]?.key;
  const stepByGroup = (stepId: string) => {
    const m = /^step-(\d+)$/.exec(stepId);
    return m ? steps.find((s) => s.idx === Number(m[1])) : step;
  };

  // Key items mean the record, trace and artifacts may have moved on.
  const progress = useMemo(() => progressCount(items), [items]);
  useEffect(() => {
    if (progress === 0) return;
    for (const key of [runKeys.detail(runId), runKeys.trace(runId), runKeys.artifacts(runId)]) void cache.invalidateQueries({ queryKey: key, exact: true });
  }, [progress, runId, cache]);

  // A stream the service ended while the record still looks unfinished: read the record once more.
  const reRead = useRef(false);
  const status = record?.status;
  useEffect(() => {
    if (stream.conn !== "closed" || reRead.current || status === undefined || isConsoleFinal(status)) return;
    reRead.current = true;
    void cache.invalidateQueries({ queryKey: runKeys.detail(runId), exact: true });
  }, [stream.conn, status, runId, cache]);

  // Follow the end of the shown stage while sticking; showing another stage sticks again.
  const shownKey = group?.stepId ?? `none-${shown}`;
  const output = useMemo(() => (group ? stepOutputText(group) : ""), [group]);
  const signature = contentSignature(group, output.length);
  const [stuckFor, setStuckFor] = useState(shownKey);
  if (stuckFor !== shownKey) {
    setStuckFor(shownKey);
    setStick(true);
  }
  // Scrolled at the start of the next frame rather than right after the commit: reading the
  // height there uses the layout the frame makes anyway, instead of forcing one more.
  useLayoutEffect(() => {
    const el = pane.current;
    if (!stick || !el) return;
    const frame = requestAnimationFrame(() => {
      el.scrollTop = el.scrollHeight;
    });
    return () => cancelAnimationFrame(frame);
  }, [signature, stick]);
  const lastTop = useRef(0);
  const onScroll = () => {
    const el = pane.current;
    if (!el) return;
    const next = stickAfterScroll(stick, lastTop.current, el.scrollTop, el.scrollHeight - el.clientHeight, BOTTOM_SLACK_PX);
    lastTop.current = el.scrollTop;
    if (next !== stick) setStick(next);
  };
  const jumpToLatest = () => {
    setStick(true);
    const el = pane.current;
    if (el) el.scrollTop = el.scrollHeight;
  };

  if (detail.isPending) {
    return (
      <p className="console__loading" role="status">
        <Spinner /> Loading run…
      </p>
    );
  }
  if (detail.isError) {
    return (
      <section className="console console--error">
        <ProblemBanner error={detail.error} onRetry={() => void detail.refetch()} />
        <Link to="/">← back to home</Link>
      </section>
    );
  }

  const title = flow.data?.title || `Run ${runId.slice(0, 8)}`;
  const pill = runStatusPill(record?.status);
  const final = isConsoleFinal(record?.status);
  const flowHref = record?.flow_id ? `/flow?flow=${encodeURIComponent(record.flow_id)}` : "/flow";
  const groupHasItems = !!group && (group.items.length > 0 || output !== "");

  const pick = (i: number) => {
    setChosen(i);
    setFollowing(i === live);
  };
  const followLive = () => {
    setFollowing(true);
    setChosen(live);
  };
  const toggleArtifacts = () => {
    if (tab === "artifacts") {
      setTab("transcript");
      return;
    }
    setTab("artifacts");
    void cache.invalidateQueries({ queryKey: runKeys.artifacts(runId), exact: true });
  };

  return (
    <section className="console" aria-label="Agent console">
      <header className="console__bar">
        <Link to="/projects" className="console__back">
          ◂ Projects
        </Link>
        <span className="console__caption">agent console</span>
        <span className="console__flow" title={title}>
          {title}
        </span>
        <span className="console__right">
          <span className={`status-pill status-pill--${pill.cls}`} data-status={record?.status}>
            {pill.text}
          </span>
          <Link to={`/runs/${encodeURIComponent(runId)}/timeline`}>Timeline</Link>
          <button type="button" aria-pressed={tab === "artifacts"} onClick={toggleArtifacts}>
            Artifacts <span className="console__counter">{artifactsCounter(counterArtifacts.data, steps.length)}</span>
          </button>
          {!final && (
            <button type="button" disabled={cancel.isPending} onClick={() => cancel.mutate(undefined)}>
              {cancel.isPending ? "cancelling…" : "cancel"}
            </button>
          )}
          <Link to={flowHref} className="console__flow-link">
            Flow
          </Link>
        </span>
      </header>
      <ProblemBanner error={cancel.error} />
      <span className="run-visually-hidden" role="status" data-conn={stream.conn}>
        {stream.conn === "error" ? `Event stream: ${stream.lastError ?? "failed"}` : ""}
      </span>
      {tab === "artifacts" ? (
        <ArtifactsPanel runId={runId} />
      ) : (
        <>
          {steps.length > 0 && <StageStepper steps={steps} shown={shown} live={live} following={following} onPick={pick} onFollow={followLive} />}
          <div className="console__pane" ref={pane} onScroll={onScroll} data-testid="transcript-pane">
            {steps.length === 0 ? (
              <div className="console__empty">
                <h2>run dispatched · awaiting first stage</h2>
                <p>Each stage opens its own terminal here as the orchestrator dispatches the flow’s stages. Pick a stage above to read it — nothing is ever lost.</p>
              </div>
            ) : !group ? (
              shown === live ? (
                <div className="console__empty">
                  <h2>stage dispatched · awaiting first output</h2>
                  <p>The agent is starting — its tool calls and output will stream here as it works.</p>
                </div>
              ) : (
                <div className="console__empty">
                  <h2>this stage has not run yet</h2>
                  <p>Output appears here once the orchestrator reaches this stage.</p>
                </div>
              )
            ) : (
              <StageView group={group} output={output} step={step} stepFor={stepByGroup} runLive={runLive} isLiveIndex={shown === live} lastItemKey={lastItemKey} scroller={pane} />
            )}
            {lifecycle.length > 0 && (
              <ul className="console__lifecycle" aria-label="Run lifecycle">
                {lifecycle.map((l) => (
                  <li key={l.key}>
                    <span className={`status-pip status-pip--${l.variant === "completed" ? "done" : l.variant === "cancelled" ? "failed" : "blocked"}`}>{l.variant}</span>{" "}
                    {l.text}
                  </li>
                ))}
              </ul>
            )}
            {record && record.approvals.length > 0 && (
              <section className="console__approvals" aria-label="approval required">
                <h2>approval required</h2>
                {record.approvals.map((a) => (
                  <ApprovalControl key={a.node_id} runId={runId} approval={a} />
                ))}
              </section>
            )}
          </div>
          {!stick && groupHasItems && (
            <button type="button" className="console__jump" onClick={jumpToLatest}>
              ↓ jump to latest
            </button>
          )}
        </>
      )}
    </section>
  );
}

/** The live view of one run at /runs/:runId. */
export default function AgentConsoleScreen() {
  const { runId } = useParams();
  if (!runId) return null;
  return <Console key={runId} runId={runId} />;
}
