// Session search: the archive (exact, with scopes, or by meaning) or the loaded feed, with a
// keyboard-driven list of hits; opening one jumps the feed there.
import { useQuery } from "@tanstack/react-query";
import { useEffect, useMemo, useRef, useState } from "react";
import { useFocusTrap } from "../../shell/trapFocus";
import type { FeedItem } from "../feed/feedItems";
import { failureText } from "../../core/failureText";
import { searchSession } from "../wire/endpoints";
import { HINTS, hitFromService, hitTime, MODES, marked, NOTHING, overflowTitle, queryFor, SCOPES, SEARCH_DELAY_MS, searchInView, type Hit, type SearchMode, type SearchScope } from "./searchRules";
import "./search.css";

interface Props {
  slug: string;
  /** What the feed has loaded. */
  items: readonly FeedItem[];
  onJump: (jump: Hit["jump"]) => void;
  onClose: () => void;
}

export function SessionSearchDialog({ slug, items, onJump, onClose }: Props) {
  const ref = useRef<HTMLDivElement>(null);
  const list = useRef<HTMLUListElement>(null);
  useFocusTrap(ref, true, {});
  const [text, setText] = useState("");
  const [mode, setMode] = useState<SearchMode>("exact");
  const [scope, setScope] = useState<SearchScope>("all");
  const [selected, setSelected] = useState(0);
  const query = queryFor(text, mode, scope);
  const archive = mode !== "in view";

  // The archive is asked 250 ms after the last change of query or mode.
  const [asked, setAsked] = useState({ query: "", mode });
  useEffect(() => {
    if (!archive) return;
    const timer = setTimeout(() => setAsked({ query, mode }), SEARCH_DELAY_MS);
    return () => clearTimeout(timer);
  }, [archive, query, mode]);
  const remote = useQuery({
    queryKey: ["work-sessions", slug, "search", asked.mode, asked.query],
    queryFn: ({ signal }) => searchSession(slug, asked.query, asked.mode === "semantic" ? "semantic" : "exact", { signal }),
    enabled: archive && asked.query !== "" && asked.mode === mode,
    retry: false,
  });

  const hits: Hit[] = useMemo(() => (archive ? (remote.data ?? []).map(hitFromService) : searchInView(items, query)), [archive, remote.data, items, query]);
  // A new result set selects its first hit.
  const [shownHits, setShownHits] = useState(hits);
  if (shownHits !== hits) {
    setShownHits(hits);
    setSelected(0);
  }
  useEffect(() => {
    list.current?.querySelector('[aria-selected="true"]')?.scrollIntoView?.({ block: "nearest" });
  }, [selected, hits]);

  const waiting = archive && query !== "" && (asked.query !== query || asked.mode !== mode || remote.isFetching);
  const open = (hit: Hit | undefined) => {
    if (!hit) return;
    onJump(hit.jump);
    onClose();
  };
  const onKey = (e: React.KeyboardEvent) => {
    if (e.key === "Escape") {
      e.preventDefault();
      onClose();
    } else if (e.key === "ArrowDown" || e.key === "ArrowUp" || (e.key === "Enter" && e.shiftKey)) {
      e.preventDefault();
      if (hits.length > 0) setSelected((k) => (k + (e.key === "ArrowUp" ? hits.length - 1 : 1)) % hits.length);
    } else if (e.key === "Enter") {
      e.preventDefault();
      open(hits[selected]);
    }
  };
  const counter = query === "" ? "" : waiting ? "…" : hits.length === 0 ? "0 results" : `${selected + 1}/${hits.length}`;
  const failed = archive && remote.error ? failureText(remote.error, "search failed") : null;

  return (
    <div className="overlay ws-search-backdrop" onMouseDown={(e) => e.target === e.currentTarget && onClose()}>
      <div ref={ref} className="overlay__panel ws-search" role="dialog" aria-modal="true" aria-label="session search" onKeyDown={onKey}>
        <div className="ws-search__field">
          <input
            autoFocus
            aria-label="search this session"
            placeholder="search this session"
            value={text}
            onChange={(e) => setText(e.target.value)}
            role="combobox"
            aria-expanded={hits.length > 0}
            aria-controls="ws-search-hits"
            aria-activedescendant={hits[selected] ? `ws-hit-${selected}` : undefined}
          />
          <span className="ws-search__counter" aria-live="polite">
            {counter}
          </span>
        </div>
        <div className="ws-search__chips">
          <span role="group" aria-label="Scope">
            {SCOPES.map(([s]) => (
              <button key={s} type="button" aria-pressed={scope === s} disabled={mode !== "exact"} onClick={() => setScope(s)}>
                {s}
              </button>
            ))}
          </span>
          <span className="ws-search__sep" aria-hidden="true" />
          <span role="group" aria-label="Mode">
            {MODES.map((m) => (
              <button key={m} type="button" aria-pressed={mode === m} onClick={() => setMode(m)}>
                {m}
              </button>
            ))}
          </span>
        </div>
        {failed ? (
          <p className="ws-search__note" role="alert">
            {failed}
          </p>
        ) : query === "" ? (
          <p className="ws-search__note">{HINTS[mode]}</p>
        ) : waiting && hits.length === 0 ? (
          <p className="ws-search__note">searching…</p>
        ) : hits.length === 0 ? (
          <p className="ws-search__note">{NOTHING[mode]}</p>
        ) : null}
        <ul ref={list} id="ws-search-hits" className="ws-search__hits" role="listbox" aria-label="Results">
          {hits.map((hit, k) => (
            <li
              key={hit.key}
              id={`ws-hit-${k}`}
              role="option"
              aria-selected={k === selected}
              className="ws-search__hit"
              onMouseEnter={() => setSelected(k)}
              onClick={() => open(hit)}
            >
              <span className="ws-search__text">
                {marked(hit.text, text.replace(/^[a-z]:/, "")).map((piece, i) => (piece.hit ? <b key={i}>{piece.text}</b> : <span key={i}>{piece.text}</span>))}
              </span>
              <span className="ws-search__time">{hitTime(hit.time)}</span>
              {hit.chips.slice(0, 2).map((chip) => (
                <span key={chip} className="ws-search__chip">
                  {chip}
                </span>
              ))}
              {hit.overflow > 0 && (
                <span className="ws-search__partial" title={overflowTitle(hit.overflow)}>
                  partial index
                </span>
              )}
              {hit.lane && <span className="ws-search__lane">{hit.lane}</span>}
            </li>
          ))}
        </ul>
      </div>
    </div>
  );
}
