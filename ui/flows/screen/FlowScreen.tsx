// The flow screen: the flow on show with its estimated cost, the saved flows
// and templates, running it and following the run on its steps; "Edit" opens
// the graph editor with its save control.
import { useQueryClient } from "@tanstack/react-query";
import { useEffect, useMemo, useRef, useState } from "react";
import { Link, useNavigate, useSearchParams } from "react-router";
import { isProblemError } from "../../core/problem";
import { useSession } from "../../core/useSession";
import { HandoffPanel } from "../../handoff/HandoffPanel";
import { useCreateRun, useRunList } from "../../runs/queries";
import type { FeatureSpecRequest } from "../../runs/launcher/featureSpecRequest";
import { planTask, type ContextItem } from "../../runs/launcher/intakeApi";
import { FlowEditor } from "../editor/FlowEditor";
import { FlowSaveControl } from "../editor/FlowSaveControl";
import { createFlow, flowKeys, useDeleteFlow, useFlow, useFlowLibrary } from "../flowApi";
import type { FlowRecord } from "../flowRecord";
import { useFlowStore, useModelTargets } from "../flowStore";
import { toFlowDoc } from "../graph/flowDoc";
import { applyFlow, drillTo, loadFlow, rootFlow, select, setAttach, setBrief, setCurrentFlowId, setTitle } from "../graph/flowState";
import { CostPanel } from "../overview/CostPanel";
import { FlowOverview } from "../overview/FlowOverview";
import { PlanningScene } from "../overview/PlanningScene";
import { TaskBriefSheet } from "../overview/TaskBriefSheet";
import { migrateLocalFlows } from "../migrateLocalFlows";
import { latestFlow } from "./arrival";
import { buildRunRequest, type RunScope } from "./runRequest";
import { SavedFlowsPicker } from "./SavedFlowsPicker";
import { templateFlow, templatesDismissed, setTemplatesDismissed, type FlowTemplate } from "./templates";
import { TemplatesDialog } from "./TemplatesDialog";
import { useArrival } from "./useArrival";
import { useLiveRun } from "./useLiveRun";
import "./flowScreen.css";

function safeStorage(): Storage | null {
  try {
    return window.localStorage;
  } catch {
    return null;
  }
}

/** Screen state belongs to one workspace: switching starts the screen afresh. */
export default function FlowScreen() {
  const { activeWorkspaceId } = useSession();
  return <FlowScreenBody key={activeWorkspaceId ?? ""} workspace={activeWorkspaceId} />;
}

function FlowScreenBody({ workspace }: { workspace: string | null }) {
  const [store, state] = useFlowStore();
  const { accountsFailed } = useModelTargets(store);
  const navigate = useNavigate();
  const [params] = useSearchParams();
  const cache = useQueryClient();
  const library = useFlowLibrary();
  const createRun = useCreateRun();
  const deleteFlow = useDeleteFlow();

  const [editing, setEditing] = useState(false);
  const [scope, setScope] = useState<RunScope | null>(null);
  const [contextItems, setContextItems] = useState<ContextItem[]>([]);
  const [spec, setSpec] = useState<FeatureSpecRequest | null>(null);
  const [planning, setPlanning] = useState(false);
  const [overviewHidden, setOverviewHidden] = useState(false);
  const [templateApplied, setTemplateApplied] = useState(false);
  const [briefOpen, setBriefOpen] = useState(false);
  const [briefPlaceholder, setBriefPlaceholder] = useState("describe it");
  const [dismissed, setDismissed] = useState(() => templatesDismissed(safeStorage()));
  const [shareOpen, setShareOpen] = useState(false);
  const [runError, setRunError] = useState<string | null>(null);

  const arrivalError = useArrival(store, workspace, { setScope, setSpec, setContextItems, setPlanning, setOverviewHidden, setEditing });

  const flow = state.flow;
  const live = useLiveRun(flow, state.currentFlowId, scope?.epic ?? null);

  // Flows kept locally by earlier versions go up once.
  useEffect(() => {
    void migrateLocalFlows(createFlow).then(() => cache.invalidateQueries({ queryKey: flowKeys.library }));
  }, [cache]);

  // With nothing chosen, the library's latest flow (once per opening).
  const latestDone = useRef(false);
  useEffect(() => {
    if (latestDone.current || !library.data || library.data.length === 0) return;
    latestDone.current = true;
    const s = store.get();
    if (s.currentFlowId !== null || s.flow.title !== "New flow" || params.get("flow") || params.get("task") !== null) return;
    const latest = latestFlow(library.data);
    if (latest) store.update((x) => loadFlow(x, toFlowDoc(latest), latest.flow_id));
  }, [library.data, store, params]);

  // An untouched screen shows the flow of a run in progress.
  const task = flow.nodes.find((n) => n.type === "task");
  const untouched = flow.title === "New flow" && !(task?.type === "task" && task.brief?.trim());
  const watchLive = !params.get("flow") && params.get("task") === null && state.currentFlowId === null && scope === null && !live.on && untouched;
  const liveRuns = useRunList({}, { enabled: watchLive });
  const liveFlowId = watchLive ? (liveRuns.runs.find((r) => r.status === "running" && r.flow_id)?.flow_id ?? null) : null;
  const liveFlow = useFlow(liveFlowId);
  useEffect(() => {
    const record = liveFlow.data;
    if (liveFlowId && record?.flow_id === liveFlowId) store.update((s) => loadFlow(s, toFlowDoc(record), record.flow_id));
  }, [liveFlowId, liveFlow.data, store]);

  const startRun = () => {
    setRunError(null);
    const body = buildRunRequest(rootFlow(store.get()), store.get().currentFlowId, contextItems, scope, spec);
    createRun.mutate(body, {
      onSuccess: (created) => {
        live.follow(created.run_id);
        navigate(`/runs/${encodeURIComponent(created.run_id)}`);
      },
      onError: (e) => setRunError(isProblemError(e) ? e.message : "Run failed to start — try again."),
    });
  };

  const loadSaved = (record: FlowRecord) => {
    const current = store.get().flow.nodes.find((n) => n.type === "task");
    store.update((s) => loadFlow(s, toFlowDoc(record), record.flow_id));
    const loadedTask = store.get().flow.nodes.find((n) => n.type === "task");
    if (current?.type === "task" && loadedTask) {
      if (current.brief) store.update((s) => setBrief(s, loadedTask.id, current.brief!));
      if (current.attach && current.attach.length > 0) store.update((s) => setAttach(s, loadedTask.id, current.attach!));
    }
  };

  const removeSaved = async (flowId: string) => {
    await deleteFlow.mutateAsync(flowId);
    if (store.get().currentFlowId === flowId) store.update((s) => setCurrentFlowId(s, null));
  };

  const applyTemplate = (t: FlowTemplate) => {
    store.update((s) => select(applyFlow(s, templateFlow(t, s.catalog)), "task"));
    setTemplateApplied(true);
    setBriefPlaceholder(t.placeholder);
    setBriefOpen(true);
  };

  const showTemplates = !!library.data && library.data.length === 0 && !templateApplied && state.currentFlowId === null;
  const liveStates = useMemo(() => (live.on ? new Map(Object.entries(live.states)) : null), [live.on, live.states]);
  const savedFlows = (
    <SavedFlowsPicker flows={library.data} loading={library.isPending} failed={library.isError} currentFlowId={state.currentFlowId} onLoad={loadSaved} onDelete={removeSaved} />
  );

  const followedOutside = live.on && !editing;
  const scopeText = scope ? [scope.project, scope.epic].filter(Boolean).join(" › ") : "";

  return (
    <main className="flow-screen" aria-labelledby="flow-screen-title">
      <header className="flow-screen__head">
        {editing ? (
          <input
            id="flow-screen-title"
            className="flow-screen__title-field"
            aria-label="Flow title"
            value={flow.title}
            onChange={(e) => store.update((s) => setTitle(s, e.target.value))}
            onBlur={(e) => !e.target.value.trim() && store.update((s) => setTitle(s, "Untitled"))}
          />
        ) : (
          <h1 id="flow-screen-title">{flow.title}</h1>
        )}
        {scopeText && <span className="flow-screen__scope">in {scopeText}</span>}
        <div className="flow-screen__actions">
          {!followedOutside && (
            <>
              <button
                type="button"
                aria-pressed={editing}
                onClick={() => {
                  store.update((s) => select(drillTo(s, 0), null));
                  setEditing((e) => !e);
                }}
              >
                Edit
              </button>
              <button type="button" onClick={() => setShareOpen(true)}>
                Share
              </button>
            </>
          )}
          {followedOutside && live.runId && <Link to={`/runs/${encodeURIComponent(live.runId)}`}>Console</Link>}
          {editing || !live.running ? (
            !editing && live.outcome ? (
              <button type="button" onClick={live.dismiss}>
                ↺ Reset
              </button>
            ) : (
              <button type="button" className="flow-screen__primary" disabled={createRun.isPending} onClick={startRun}>
                {createRun.isPending ? "Running…" : "Run"}
              </button>
            )
          ) : null}
        </div>
      </header>
      {arrivalError && (
        <p className="flow-screen__error" role="alert">
          {arrivalError}
        </p>
      )}
      {runError && (
        <p className="flow-screen__error" role="alert">
          {runError}
        </p>
      )}
      {live.on && !editing && (
        <p className="flow-screen__live" role="status">
          {live.running ? "Running…" : live.outcome === "completed" ? "Run completed" : live.outcome === "cancelled" ? "Run cancelled" : "Run failed"}
        </p>
      )}

      {!editing && !live.on && (
        <div className="flow-screen__bar">
          <p className="flow-screen__hint">
            a ready-made flow · press <em>Run</em> to execute, or <em>Share</em> to hand it off
          </p>
          {savedFlows}
          {showTemplates && dismissed && (
            <button
              type="button"
              onClick={() => {
                setTemplatesDismissed(safeStorage(), false);
                setDismissed(false);
              }}
            >
              Templates ▸
            </button>
          )}
        </div>
      )}

      {editing ? (
        <div className="flow-screen__editor">
          <FlowEditor
            store={store}
            degraded={accountsFailed}
            onOpenBrief={() => setBriefOpen(true)}
            toolbar={<FlowSaveControl store={store} epic={scope?.epic ?? null} picker={savedFlows} />}
          />
        </div>
      ) : (
        !overviewHidden && (
          <section className="flow-screen__overview" aria-label="Flow overview">
            <FlowOverview flow={flow} catalog={state.catalog} agents={state.agents} live={liveStates} outcome={live.outcome} drill />
            <CostPanel nodes={flow.nodes} catalog={state.catalog} />
          </section>
        )
      )}

      {planning && <PlanningScene />}

      {showTemplates && !dismissed && !editing && (
        <TemplatesDialog
          onChoose={applyTemplate}
          onClose={() => {
            setTemplatesDismissed(safeStorage(), true);
            setDismissed(true);
          }}
        />
      )}
      {briefOpen && (
        <TaskBriefSheet
          store={store}
          placeholder={briefPlaceholder}
          plan={(text) => planTask({ task: text })}
          onStart={startRun}
          onClose={() => setBriefOpen(false)}
        />
      )}
      <HandoffPanel open={shareOpen} onClose={() => setShareOpen(false)} />
    </main>
  );
}

