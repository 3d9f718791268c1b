// The status line: connection beacon, limits meter, status note, pending close, attached count
// and the key hints.
import { Fragment } from "react";
import { limitsMeter } from "../feed/feedText";
import { closingNote } from "../sessions/pendingCloses";
import type { FeedStatus } from "../feed/feedStatus";
import { stateWords, type ChannelState } from "../wire/channel";

interface Props {
  state: ChannelState | null;
  status: FeedStatus | null;
  note: string | null;
  /** Sessions whose "Close & finish" waits out its grace period. */
  closing: readonly string[];
  onUndo: (slug: string) => void;
  attached: number;
  onReconnect: () => void;
}

const HINTS: ReadonlyArray<[string, string]> = [
  ["⌘T", "new tab"],
  ["1-9", "switch"],
  ["⌘F", "search"],
];

export function StatusLine({ state, status, note, closing, onUndo, attached, onReconnect }: Props) {
  const words = stateWords(state);
  const offer = state === "disconnected" || state === "gone";
  const cells = status ? limitsMeter(status.fiveHour, status.sevenDay) : [];
  return (
    <footer className="term-status" aria-label="session status">
      {offer ? (
        <button type="button" className={`term-beacon term-beacon-${state}`} title={`${words} — click to reconnect`} onClick={onReconnect}>
          {words}
        </button>
      ) : (
        <span className={`term-beacon term-beacon-${state ?? "detached"}`} role="status">
          {words}
        </span>
      )}
      {cells.map((c) => (
        <span key={c.label} className="term-limit" title={c.reset || undefined}>
          {c.label} {c.pct}
        </span>
      ))}
      <span className="term-note" role="status" aria-live="polite">
        {note ?? ""}
      </span>
      {closing.map((slug) => (
        <span key={slug} className="term-closing" role="status">
          {closingNote(slug)}{" "}
          <button type="button" className="term-undo" onClick={() => onUndo(slug)}>
            undo
          </button>
        </span>
      ))}
      <span className="term-attached">{`⇄ ${attached} attached`}</span>
      <span className="term-hints">
        {HINTS.map(([key, word], i) => (
          <Fragment key={key}>
            {i > 0 && " · "}
            <b>{key}</b> {word}
          </Fragment>
        ))}
      </span>
    </footer>
  );
}
