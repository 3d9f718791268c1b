// The tasks of an epic: its flows and runs as cards, unfinished first, done ones folded away;
// each card views, runs or opens its console, and deletes.
import { useQueryClient } from "@tanstack/react-query";
import { useState } from "react";
import { useNavigate } from "react-router";
import { deleteFlow, flowKeys, useEpicFlows } from "../../flows/flowApi";
import { runKeys } from "../../runs/keys";
import { useCreateRun, useDeleteRun, useRunList } from "../../runs/queries";
import { show } from "../../shell/toast";
import { isProblemError } from "../../core/problem";
import { projectKeys } from "./queries";
import { SEGMENT_LIMIT, taskCards, type TaskCard } from "./taskCards";

const problemTitle = (e: unknown, fallback: string) => (isProblemError(e) ? e.problem.title || fallback : fallback);

function Strip({ card }: { card: TaskCard }) {
  const figures = card.run || card.done > 0 ? `${card.done}/${card.stages}` : null;
  if (card.stages > SEGMENT_LIMIT) {
    return (
      <div className="pj-strip">
        <span className="pj-bar" aria-hidden="true">
          <span style={{ width: `${card.stages ? (card.done / card.stages) * 100 : 0}%` }} />
        </span>
        {figures && <span className="pj-muted">{figures}</span>}
      </div>
    );
  }
  return (
    <div className="pj-strip">
      <span className="pj-segments" aria-hidden="true">
        {Array.from({ length: card.stages }, (_, i) => (
          <span
            key={i}
            className={i < card.done ? "pj-seg pj-seg--done" : i === card.done ? `pj-seg pj-seg--${card.status === "blocked" ? "blocked" : card.status === "active" ? "active" : "todo"}` : "pj-seg"}
          />
        ))}
      </span>
      {figures && <span className="pj-muted">{figures}</span>}
    </div>
  );
}

function Card({ card, projectKey, epicId, onError }: { card: TaskCard; projectKey: string; epicId: string; onError: (text: string | null) => void }) {
  const navigate = useNavigate();
  const cache = useQueryClient();
  const createRun = useCreateRun();
  const deleteRun = useDeleteRun();
  const [busy, setBusy] = useState(false);
  const view = () => {
    const q = card.flow
      ? new URLSearchParams({ flow: card.flow.flow_id, project: projectKey, epic: epicId })
      : new URLSearchParams({ task: card.name, project: projectKey, epic: epicId, gather: "0", quiet: "1" });
    navigate(`/flow?${q}`);
  };
  const run = async () => {
    onError(null);
    try {
      const created = await createRun.mutateAsync({
        task: card.name,
        domain: "default",
        objective: { mode: "balanced", constraints: [] },
        flow_id: card.flow?.flow_id,
        flow_title: card.name,
        epic: epicId,
        project: projectKey,
      });
      show(`Dispatched “${card.name}”`);
      navigate(`/runs/${encodeURIComponent(created.run_id)}`);
    } catch (e) {
      onError(problemTitle(e, "Run failed to start"));
    }
  };
  const remove = async () => {
    onError(null);
    setBusy(true);
    try {
      if (card.flow) {
        if (card.run) await deleteRun.mutateAsync(card.run.id).catch(() => undefined);
        try {
          await deleteFlow(card.flow.flow_id);
        } catch (e) {
          onError(problemTitle(e, "Could not remove flow"));
        }
      } else if (card.run) {
        try {
          await deleteRun.mutateAsync(card.run.id);
        } catch (e) {
          onError(problemTitle(e, "Could not remove the task"));
        }
      }
    } finally {
      setBusy(false);
      void cache.invalidateQueries({ queryKey: flowKeys.epic(epicId) });
      void cache.invalidateQueries({ queryKey: runKeys.all });
      void cache.invalidateQueries({ queryKey: projectKeys.all });
    }
  };
  return (
    <li className={`pj-task pj-task--${card.status}`}>
      <div className="pj-task__head">
        <span className="pj-tag">TASK</span>
        <strong>{card.name}</strong>
        <span className={`pj-task__label pj-task__label--${card.status}`}>{card.label}</span>
      </div>
      <span className="pj-muted">{card.caption}</span>
      <Strip card={card} />
      <span className="pj-muted">{card.meta}</span>
      <div className="pj-task__actions">
        <button type="button" className="btn btn--small" onClick={view}>
          View
        </button>
        {card.run ? (
          <button type="button" className="btn btn--small" onClick={() => navigate(`/runs/${encodeURIComponent(card.run!.id)}`)}>
            Console
          </button>
        ) : (
          <button type="button" className="btn btn--small" disabled={createRun.isPending} onClick={() => void run()}>
            Run
          </button>
        )}
        {card.run?.status !== "running" && (
          <button type="button" className="btn btn--small" disabled={busy} onClick={() => void remove()}>
            Delete
          </button>
        )}
      </div>
    </li>
  );
}

export function EpicTasks({ projectKey, epicId }: { projectKey: string; epicId: string }) {
  const navigate = useNavigate();
  const flows = useEpicFlows(epicId);
  const runs = useRunList({ epic: epicId });
  const [showDone, setShowDone] = useState(false);
  const [error, setError] = useState<string | null>(null);
  if (flows.isPending) return <p className="pj-muted">Loading flows…</p>;
  if (flows.isError) return <p className="pj-error">Flows unavailable — could not list flows for this epic.</p>;
  const cards = taskCards(flows.data, runs.runs);
  const open = cards.filter((c) => c.status !== "done");
  const done = cards.filter((c) => c.status === "done");
  const newTask = (
    <button type="button" className="btn btn--small" onClick={() => navigate(`/tasks/new?${new URLSearchParams({ project: projectKey, epic: epicId })}`)}>
      + New task in this epic
    </button>
  );
  if (cards.length === 0) {
    return (
      <div className="pj-tasks">
        <p className="pj-muted">No tasks yet — describe what you need done and Halcyr routes it.</p>
        {newTask}
      </div>
    );
  }
  const list = (items: TaskCard[]) => items.map((c) => <Card key={c.key} card={c} projectKey={projectKey} epicId={epicId} onError={setError} />);
  return (
    <div className="pj-tasks">
      {error && (
        <p className="pj-error" role="alert">
          {error}
        </p>
      )}
      <ul className="pj-task-list">{list(open)}</ul>
      {done.length > 0 && (
        <button type="button" className="pj-link" aria-expanded={showDone} onClick={() => setShowDone((s) => !s)}>
          {showDone ? `▾ hide ${done.length} done` : `▸ show ${done.length} done`}
        </button>
      )}
      {showDone && <ul className="pj-task-list">{list(done)}</ul>}
      {newTask}
    </div>
  );
}
