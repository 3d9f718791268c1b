// A session this one dispatched: its task, repository, state and origin; it opens the session.
import type { WorkSession } from "../../wire/records";
import { dispatchedText } from "./jobText";

export function DispatchedCard({ session, onOpen }: { session: WorkSession; onOpen: (slug: string) => void }) {
  const d = dispatchedText(session);
  return (
    <button type="button" className={d.live ? "bg-dispatch" : "bg-dispatch bg-dispatch--dim"} title="open this session" disabled={d.slug === ""} onClick={() => onOpen(d.slug)}>
      <span className="bg-dispatch__head">
        <span aria-hidden="true">↗</span>
        <span className="bg-dispatch__task">{d.task}</span>
        <span className="bg-dispatch__open">open ›</span>
      </span>
      <span className="bg-dispatch__meta">
        <span className="bg-badge">{d.badge}</span> {d.slug} · <span className={d.live ? "bg-dispatch__live" : undefined}>{d.state}</span>
      </span>
      {d.source && <span className="bg-dispatch__source">{d.source}</span>}
    </button>
  );
}
