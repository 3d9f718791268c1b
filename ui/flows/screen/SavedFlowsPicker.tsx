// "Saved flows ▾": search the library, load a flow (keeping the brief on
// show), or delete one.
import { useRef, useState } from "react";
import { useDismiss } from "../../core/useDismiss";
import type { FlowRecord } from "../flowRecord";
import { filterSavedFlows, searchPlaceholder, splitMatch, stepsLabel } from "./savedFlows";

interface Props {
  flows: FlowRecord[] | undefined;
  loading: boolean;
  failed: boolean;
  currentFlowId: string | null;
  onLoad(flow: FlowRecord): void;
  onDelete(flowId: string): Promise<void>;
}

export function SavedFlowsPicker({ flows, loading, failed, currentFlowId, onLoad, onDelete }: Props) {
  const [open, setOpen] = useState(false);
  const [query, setQuery] = useState("");
  const [deleteFailed, setDeleteFailed] = useState(false);
  const button = useRef<HTMLButtonElement>(null);
  const popover = useRef<HTMLDivElement>(null);
  const close = () => setOpen(false);
  useDismiss(open, close, button, popover);

  const all = flows ?? [];
  const rows = filterSavedFlows(all, query);
  const load = (flow: FlowRecord) => {
    onLoad(flow);
    close();
  };
  const remove = (flowId: string) => {
    setDeleteFailed(false);
    onDelete(flowId).catch(() => setDeleteFailed(true));
  };

  return (
    <div className="saved-flows">
      <button
        ref={button}
        type="button"
        aria-expanded={open}
        aria-haspopup="dialog"
        onClick={() => {
          setQuery("");
          setDeleteFailed(false);
          setOpen((o) => !o);
        }}
      >
        Saved flows ▾
      </button>
      {open && (
        <div ref={popover} className="saved-flows__menu" role="dialog" aria-label="Saved flows">
          <div className="saved-flows__search">
            <input
              autoFocus
              type="search"
              aria-label="Search saved flows"
              placeholder={searchPlaceholder(all.length)}
              value={query}
              onChange={(e) => setQuery(e.target.value)}
              onKeyDown={(e) => {
                if (e.key === "Enter" && rows[0]) {
                  e.preventDefault();
                  load(rows[0]);
                }
              }}
            />
            <span className="saved-flows__count">
              {rows.length}/{all.length}
            </span>
          </div>
          {loading ? (
            <p className="saved-flows__note">Loading library…</p>
          ) : failed ? (
            <p className="saved-flows__note" role="alert">
              Library unavailable — flows could not be listed.
            </p>
          ) : all.length === 0 ? (
            <p className="saved-flows__note">No saved flows yet — edit and hit Save.</p>
          ) : rows.length === 0 ? (
            <p className="saved-flows__note">No flow matches “{query}”.</p>
          ) : (
            <ul className="saved-flows__rows">
              {rows.map((f) => {
                const [before, match, after] = splitMatch(f.title, query);
                return (
                  <li key={f.flow_id}>
                    <button type="button" className="saved-flows__load" onClick={() => load(f)}>
                      <span>
                        {before}
                        {match && <mark>{match}</mark>}
                        {after}
                      </span>
                      <small>
                        {stepsLabel(f.graph)}
                        {f.flow_id === currentFlowId ? " · current" : ""}
                      </small>
                    </button>
                    <button type="button" className="saved-flows__delete" aria-label={`Delete ${f.title}`} onClick={() => remove(f.flow_id)}>
                      ×
                    </button>
                  </li>
                );
              })}
            </ul>
          )}
          {deleteFailed && (
            <p className="saved-flows__note" role="alert">
              Could not delete the flow — try again.
            </p>
          )}
        </div>
      )}
    </div>
  );
}
