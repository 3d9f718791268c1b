// The task launcher: describe the work, gather context for it, pick a saved
// flow or let the service build one, and hand over to the flow screen.
import { useEffect, useRef, useState, type KeyboardEvent } from "react";
import { Link, useNavigate, useSearchParams } from "react-router";
import { useSession } from "../../core/useSession";
import { useDictation } from "../../chat/dictation";
import { useFlowLibrary } from "../../flows/flowApi";
import { useProjects } from "../../org/projects/queries";
import { briefHandoff } from "./briefHandoff";
import { attachedItems, chipText, contextSourceColour } from "./contextItems";
import { buildFeatureSpecRequest, type EpicRef, type ProjectRef } from "./featureSpecRequest";
import { gatherContext, gatherContextStream, planTask, type ContextItem } from "./intakeApi";
import { abortableWait, launchTask } from "./launchTask";
import type { Overlay } from "./progress";
import "./launcher.css";

const AUTO = "Auto · Halcyr builds it";

function stageCount(graph: unknown): number {
  const nodes = (graph as { nodes?: { type?: string }[] } | undefined)?.nodes;
  return Array.isArray(nodes) ? nodes.filter((n) => n?.type === "action").length : 0;
}

export default function TaskScreen() {
  const [params] = useSearchParams();
  const navigate = useNavigate();
  const { activeWorkspaceId } = useSession();
  const projectParam = params.get("project") ?? "";
  const epicParam = params.get("epic") ?? "";
  const projects = useProjects();
  const library = useFlowLibrary();

  const [brief, setBrief] = useState("");
  const [flowId, setFlowId] = useState<string | null>(null);
  const [menuOpen, setMenuOpen] = useState(false);
  const [items, setItems] = useState<ContextItem[]>([]);
  const [gathering, setGathering] = useState(false);
  const [foundNothing, setFoundNothing] = useState(false);
  const [overlay, setOverlay] = useState<Overlay | null>(null);
  const submission = useRef<AbortController | null>(null);
  const gather = useRef<AbortController | null>(null);
  const fileInput = useRef<HTMLInputElement>(null);
  const dictation = useDictation(setBrief, () => {});

  useEffect(
    () => () => {
      submission.current?.abort();
      gather.current?.abort();
    },
    [],
  );

  const projectRecord = projects.data?.projects.find((p) => p.key === projectParam) as (ProjectRef & { name: string }) | undefined;
  const epicRecord: EpicRef | null = projectRecord?.epics?.find((e) => e.id === epicParam) ?? null;
  const flows = library.data ?? [];
  const chosen = flows.find((f) => f.flow_id === flowId) ?? null;
  const blank = brief.trim() === "";

  const autoGather = async () => {
    if (blank || gathering) return;
    gather.current?.abort();
    const controller = new AbortController();
    gather.current = controller;
    setGathering(true);
    try {
      const found = await gatherContext(brief.trim(), { epic: epicParam, project: projectParam }, controller.signal);
      if (controller.signal.aborted) return;
      setItems(found);
      setFoundNothing(found.length === 0);
    } catch {
      if (controller.signal.aborted) return;
      setItems([]);
      setFoundNothing(true);
    } finally {
      if (!controller.signal.aborted) setGathering(false);
    }
  };

  const attach = async (list: FileList | null) => {
    const files = [...(list ?? [])];
    if (fileInput.current) fileInput.current.value = "";
    const picked = await Promise.all(files.map(async (f) => ({ name: f.name, text: await f.text().catch(() => "") })));
    setItems((current) => [...attachedItems(picked, current), ...current]);
  };

  const submit = () => {
    if ((blank && !flowId) || overlay) return;
    if (dictation.recording) dictation.toggle();
    submission.current?.abort();
    const controller = new AbortController();
    submission.current = controller;
    const spec = buildFeatureSpecRequest(projectRecord ?? null, epicRecord, brief);
    void launchTask(
      { workspace: activeWorkspaceId, brief, flow: chosen ? { id: chosen.flow_id, title: chosen.title } : null, project: projectParam, epic: epicParam, items, spec },
      {
        signal: controller.signal,
        wait: abortableWait,
        gatherStream: (task, scope, onSource, signal) => gatherContextStream(task, scope, onSource, signal),
        plan: (task, signal) => planTask({ task }, signal),
        show: (next) => {
          if (submission.current === controller) setOverlay(next);
        },
        handoff: {
          items: (w, b, v) => briefHandoff.items.store(w, b, v),
          plan: (w, b, v) => briefHandoff.plan.store(w, b, v),
          spec: (w, b, v) => briefHandoff.spec.store(w, b, v),
        },
        navigate: (url) => {
          if (submission.current === controller) navigate(url);
        },
      },
    );
  };

  const onKeyDown = (e: KeyboardEvent) => {
    if (e.key === "Enter" && (e.metaKey || e.ctrlKey)) {
      e.preventDefault();
      submit();
    }
  };

  const showGathered = gathering || items.length > 0 || foundNothing;

  return (
    <main className="task-screen" aria-labelledby="task-screen-title">
      <div className="task-screen__backdrop" aria-hidden="true" />
      <p className="task-screen__kicker">a new task · pick a flow, or let halcyr build one</p>
      <h1 id="task-screen-title">What do you need done?</h1>
      <p className="task-screen__scope">
        in <strong>{projectRecord?.name || projectParam || "—"}</strong> › <strong>{epicRecord?.id || epicParam || "—"}</strong>
      </p>
      <textarea
        className="task-screen__brief"
        aria-label="Task brief"
        placeholder="Describe what you need done…"
        value={brief}
        onChange={(e) => setBrief(e.target.value)}
        onKeyDown={onKeyDown}
        rows={5}
      />
      {showGathered && (
        <section className="task-screen__gathered" aria-label="Gathered">
          <h2>Gathered</h2>
          {gathering ? (
            <p role="status">
              Searching your context…<span className="task-screen__hint"> this can take a moment</span>
            </p>
          ) : items.length > 0 ? (
            <ul className="task-screen__chips">
              {items.map((item, i) => (
                <li key={`${item.ref}-${i}`} className="task-chip" style={{ borderColor: contextSourceColour(item.kind) }} title={`${item.produced_by} · ${item.title}`}>
                  <span className="task-chip__dot" style={{ background: contextSourceColour(item.kind) }} aria-hidden="true" />
                  {chipText(item)}
                  <button type="button" aria-label={`Remove ${item.title}`} onClick={() => setItems((all) => all.filter((x) => x.ref !== item.ref))}>
                    ×
                  </button>
                </li>
              ))}
            </ul>
          ) : (
            <p>
              No local context — retrieval on demand<span className="task-screen__hint"> the agent will pull what it needs</span>
            </p>
          )}
        </section>
      )}
      <div className="task-screen__tools">
        <button type="button" disabled={blank || gathering} onClick={() => void autoGather()}>
          {gathering ? "Gathering…" : "Auto-gather"}
        </button>
        {dictation.supported && (
          <button type="button" aria-pressed={dictation.recording} onClick={dictation.toggle}>
            {dictation.recording ? "Listening…" : "Dictate"}
          </button>
        )}
        <button type="button" onClick={() => fileInput.current?.click()}>
          Attach
        </button>
        <input ref={fileInput} type="file" multiple hidden aria-hidden="true" tabIndex={-1} onChange={(e) => void attach(e.target.files)} />
        <button type="button" className="task-screen__go" disabled={!flowId && blank} onClick={submit}>
          {flowId ? "Run on flow →" : "Build & run →"}
        </button>
      </div>
      {dictation.error && <p role="alert">{dictation.error}</p>}
      <div className="task-screen__flow">
        <span id="task-run-on">Run on</span>
        <button type="button" aria-haspopup="listbox" aria-expanded={menuOpen} aria-labelledby="task-run-on task-flow-choice" id="task-flow-choice" onClick={() => setMenuOpen((o) => !o)}>
          {chosen?.title ?? AUTO}
        </button>
        {menuOpen && (
          <ul className="task-screen__menu" role="listbox" aria-label="Flows">
            <li role="option" aria-selected={flowId === null} tabIndex={0} onClick={() => (setFlowId(null), setMenuOpen(false))} onKeyDown={(e) => e.key === "Enter" && (setFlowId(null), setMenuOpen(false))}>
              {AUTO} <em>optional</em>
            </li>
            {library.isPending ? (
              <li className="task-screen__menu-note" role="option" aria-disabled="true" aria-selected={false}>Loading saved flows…</li>
            ) : library.isError ? (
              <li className="task-screen__menu-note" role="option" aria-disabled="true" aria-selected={false}>Saved flows could not be listed.</li>
            ) : flows.length === 0 ? (
              <li className="task-screen__menu-note" role="option" aria-disabled="true" aria-selected={false}>No saved flows yet — Halcyr will build one.</li>
            ) : (
              flows.map((f) => (
                <li
                  key={f.flow_id}
                  role="option"
                  aria-selected={flowId === f.flow_id}
                  tabIndex={0}
                  onClick={() => (setFlowId(f.flow_id), setMenuOpen(false))}
                  onKeyDown={(e) => e.key === "Enter" && (setFlowId(f.flow_id), setMenuOpen(false))}
                >
                  {f.title} <em>{stageCount(f.graph)} stages</em>
                </li>
              ))
            )}
          </ul>
        )}
      </div>
      <Link className="task-screen__cancel" to="/projects">
        ‹ Cancel
      </Link>
      {overlay && (
        <div className="task-overlay" role="dialog" aria-modal="true" aria-labelledby="task-overlay-title">
          <div className="task-overlay__card">
            <h2 id="task-overlay-title">{overlay.title}</h2>
            <ol className="task-overlay__lines" aria-live="polite">
              {overlay.lines.map((l, i) => (
                <li key={i} className={`task-overlay__line${l.sub ? " task-overlay__line--sub" : ""}${l.done ? " task-overlay__line--done" : ""}`}>
                  <span aria-hidden="true">{l.done ? "✓" : "•"}</span> {l.text}
                </li>
              ))}
            </ol>
          </div>
        </div>
      )}
    </main>
  );
}
