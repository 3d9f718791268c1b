// The session tab's tracker: goal and result, the plan and its verification, notes that become
// scenarios, constraints and decisions, artifacts, what the close publishes, and the operator's
// requests over time.
import { useQueryClient } from "@tanstack/react-query";
import { useEffect, useState } from "react";
import { elapsedText, tokenCountText } from "../feed/feedText";
import type { SessionFeed } from "../screen/feedStore";
import { failureText } from "../../core/failureText";
import { eventTimes, useEventTimes, useResolveEventTimes } from "../history/eventTimes";
import { addTrackerNote, getTimeline } from "../wire/endpoints";
import { useSessionArtifacts, useSessionTimeline, workSessionKeys } from "../wire/queries";
import type { TimelineEntry } from "../wire/records";
import { ContentsTree } from "./contents/ContentsTree";
import { earlierButton, phaseMarkers, REQUEST_PAGE, requestLines, requestRows, rowTime } from "./requestList";
import { artifactRows, brainHeading, currentStep, entries, fate, planSteps, planSummary, runningTurnText, scenarioRow, stepRow } from "./trackerRules";
import "./tracker.css";

/** What the tracker opens and where it jumps: the screen's file viewer, search and feed. */
export interface TrackerLinks {
  onOpenFile: (path: string) => void;
  onOpenChanged: () => void;
  onSearch: () => void;
  onJumpSeq: (seq: number) => void;
  onJumpItem: (id: string) => void;
  /** The shown feed's scrolling element, which the contents follow. */
  feedPane: () => HTMLElement | null;
}

interface Props extends TrackerLinks {
  slug: string | null;
  feed: SessionFeed;
  /** The tracker read has not answered yet. */
  reading: boolean;
  onNote: (scenario: unknown) => void;
  /** Where the session's event times are kept (its feed's key). */
  timesKey: string;
}


export function TrackerPanel({ slug, feed, reading, onNote, onOpenFile, onOpenChanged, onSearch, onJumpSeq, onJumpItem, feedPane, timesKey }: Props) {
  const cache = useQueryClient();
  const artifacts = useSessionArtifacts(slug, !!slug);
  const timeline = useSessionTimeline(slug, !!slug);
  const [older, setOlder] = useState<{ entries: TimelineEntry[]; next: number } | null>(null);
  const [loadingOlder, setLoadingOlder] = useState(false);
  const [olderError, setOlderError] = useState<string | null>(null);
  const [shown, setShown] = useState(REQUEST_PAGE);
  const [note, setNote] = useState("");
  const [sending, setSending] = useState<string | null>(null);
  const [noteError, setNoteError] = useState<string | null>(null);
  const [now, setNow] = useState(() => Date.now());
  const turn = feed.status.turn;
  const turns = feed.items.flatMap((i) => (i.kind === "user" ? [{ id: i.id, text: i.text, seq: i.seq }] : []));
  const timelineEntries = [...(timeline.data?.entries ?? []), ...(older?.entries ?? [])];
  const timeOf = useEventTimes(eventTimes, timesKey);
  const rows = requestRows(turns, timelineEntries, timeOf);
  // Shown rows that neither the timeline nor earlier lookups date are looked up.
  useResolveEventTimes(
    eventTimes,
    timesKey,
    slug,
    rows.slice(0, shown).flatMap((r) => (r.seq !== null && r.time === null ? [r.seq] : [])),
  );
  useEffect(() => {
    if (!turn) return;
    const timer = setInterval(() => setNow(Date.now()), 1000);
    return () => clearInterval(timer);
  }, [turn]);

  if (!slug) return <p className="tr-quiet">attach a session to see its tracker</p>;
  const { tracker, scenarios } = feed.tracker;
  const worktree = (
    <button type="button" className="tr-link" onClick={onOpenChanged}>
      worktree ›
    </button>
  );
  if (!tracker) {
    return (
      <div className="tr-panel">
        <p className="tr-quiet">{reading ? "reading tracker…" : "no session tracker yet"}</p>
        {worktree}
      </div>
    );
  }

  const steps = planSteps(tracker);
  const summary = planSummary(steps, scenarios);
  const current = currentStep(steps);
  const result = tracker.result && typeof tracker.result === "object" ? (tracker.result as Record<string, unknown>) : null;
  const resultText = typeof result?.text === "string" ? result.text : typeof result?.summary === "string" ? result.summary : null;
  const constraints = entries(tracker.constraints);
  const decisions = entries(tracker.decisions);
  const lines = requestLines(rows, phaseMarkers(steps), shown);
  const nextOlder = older ? older.next : (timeline.data?.next_before_seq ?? 0);
  const earlier = earlierButton(rows.length, shown, nextOlder > 0, loadingOlder);
  const paths = artifacts.data?.artifacts.map((a) => a.path) ?? [];
  const sizes = new Map(artifacts.data?.artifacts.map((a) => [a.path, a.size_bytes]) ?? []);

  const addNote = async () => {
    const text = note.trim();
    if (text === "" || sending) return;
    setSending(text);
    setNoteError(null);
    try {
      onNote(await addTrackerNote(slug, text));
      setNote("");
      void cache.invalidateQueries({ queryKey: workSessionKeys.part(slug, "tracker") });
    } catch (e) {
      setNoteError(failureText(e, "could not add the note"));
    } finally {
      setSending(null);
    }
  };
  const showEarlier = async () => {
    if (shown < rows.length) return setShown((n) => n + REQUEST_PAGE);
    if (nextOlder <= 0 || loadingOlder) return;
    setLoadingOlder(true);
    setOlderError(null);
    try {
      const page = await getTimeline(slug, nextOlder);
      setOlder((o) => ({ entries: [...(o?.entries ?? []), ...page.entries], next: page.next_before_seq }));
      setShown((n) => n + REQUEST_PAGE);
    } catch (e) {
      setOlderError(failureText(e, "could not read earlier requests"));
    } finally {
      setLoadingOlder(false);
    }
  };

  return (
    <div className="tr-panel">
      {tracker.title && <h3 className="tr-title">{tracker.title}</h3>}
      {tracker.goal && (
        <p>
          <b>Goal</b> · {tracker.goal}
        </p>
      )}
      {resultText && (
        <p>
          <b>Result</b> · {resultText}
        </p>
      )}
      {summary && (
        <div className="tr-plan">
          <p>{summary.text}</p>
          <div className="tr-bar" role="progressbar" aria-label={`${summary.done}/${summary.total}`} aria-valuemin={0} aria-valuemax={summary.total} aria-valuenow={summary.done}>
            <span style={{ width: `${(100 * summary.done) / summary.total}%` }} />
          </div>
        </div>
      )}
      {current && (
        <p className="tr-current">
          ✽ {current.title}…{turn && ` ${runningTurnText(elapsedText(now - turn.startedAt), tokenCountText(feed.status.tokens), feed.status.approx)}`}
        </p>
      )}
      {steps.length > 0 && (
        <ul className="tr-steps">
          {steps.map((s) => {
            const row = stepRow(s, scenarios);
            return (
              <li key={s.id} data-status={s.status}>
                <span aria-hidden="true">{row.glyph}</span> {row.text}
              </li>
            );
          })}
        </ul>
      )}
      <ContentsTree key={slug} tracker={tracker} steps={steps} rows={rows} markers={phaseMarkers(steps)} onJumpItem={onJumpItem} onJumpSeq={onJumpSeq} feedPane={feedPane} />
      {(scenarios.length > 0 || sending) && (
        <section aria-label="Verification plan">
          <h4>Verification plan{scenarios.length > 0 ? ` · ${scenarios.length}` : ""}</h4>
          <ul className="tr-scenarios">
            {scenarios.map((s) => {
              const row = scenarioRow(s);
              return (
                <li key={s.id}>
                  <code>{row.mark}</code> <span className={row.formulating ? "tr-shimmer" : undefined}>{row.title}</span> <span className="tr-tail">{row.tail}</span>
                </li>
              );
            })}
            {sending && (
              <li>
                <code>[ ]</code> <span className="tr-shimmer">{sending}</span> <span className="tr-tail">→ formulating…</span>
              </li>
            )}
          </ul>
        </section>
      )}
      <input
        className="tr-note"
        aria-label="add a verification note"
        placeholder="+ add a note — halcyr will formulate a scenario"
        value={note}
        disabled={sending !== null}
        onChange={(e) => setNote(e.target.value)}
        onKeyDown={(e) => {
          if (e.key === "Enter") {
            e.preventDefault();
            void addNote();
          }
        }}
      />
      {noteError && (
        <p className="tr-error" role="alert">
          {noteError}
        </p>
      )}
      {(
        [
          ["Constraints", "⊘", constraints],
          ["Decisions", "◇", decisions],
        ] as const
      ).map(([title, glyph, list]) =>
        list.length === 0 ? null : (
          <section key={title} aria-label={title}>
            <h4>
              {glyph} {title} · {list.length}
            </h4>
            <ul className="tr-entries">
              {list.map((e) => (
                <li key={e.id} className={e.superseded ? "tr-superseded" : undefined}>
                  {e.jumpSeq !== null ? (
                    <button type="button" className="tr-link" onClick={() => onJumpSeq(e.jumpSeq!)}>
                      {e.text}
                    </button>
                  ) : (
                    e.text
                  )}
                  {e.rationale && <span className="tr-tail"> {e.rationale}</span>}
                </li>
              ))}
            </ul>
          </section>
        ),
      )}
      {artifactRows(tracker).length > 0 && (
        <section aria-label="Artifacts">
          <h4>Artifacts</h4>
          <ul className="tr-entries">
            {artifactRows(tracker).map((a, k) => (
              <li key={`${a.title}-${k}`}>
                ⬡ {a.title}{" "}
                {a.file && (
                  <button type="button" className="tr-link" onClick={() => onOpenFile(a.file!)}>
                    open ›
                  </button>
                )}
              </li>
            ))}
          </ul>
        </section>
      )}
      {artifacts.data && (!artifacts.data.available || paths.length > 0) && (
        <section aria-label="Goes to brain">
          <h4>{artifacts.data.available ? brainHeading(paths) : "Goes to brain"}</h4>
          {!artifacts.data.available ? (
            <p className="tr-quiet">unknown — the session host did not answer</p>
          ) : (
            <ul className="tr-entries">
              {paths.map((p) => {
                const f = fate(p);
                const size = sizes.get(p);
                const word = f.kind === "brain" ? (size ? `${size} B` : "→ brain") : f.kind === "stays" ? f.text : "will be lost";
                return (
                  <li key={p} className={f.kind === "lost" ? "tr-lost" : undefined}>
                    <button type="button" className="tr-link" onClick={() => onOpenFile(p)}>
                      {p}
                    </button>{" "}
                    <span className="tr-tail">{word}</span>
                  </li>
                );
              })}
            </ul>
          )}
        </section>
      )}
      <section aria-label="Your requests">
        <h4>
          Your requests · {rows.length}{" "}
          <button type="button" className="tr-link" aria-label="search this session" onClick={onSearch}>
            ⌕
          </button>
        </h4>
        <ul className="tr-requests">
          {lines.map((l) =>
            l.kind === "day" ? (
              <li key={l.key} className="tr-day">
                {l.label}
              </li>
            ) : l.kind === "phase" ? (
              <li key={l.key} className="tr-phase" title={l.tooltip}>
                {l.title}
              </li>
            ) : (
              <li key={l.key}>
                <span className="tr-time">{rowTime(l.time)}</span>{" "}
                {l.jump ? (
                  <button type="button" className="tr-link" onClick={() => onJumpItem(l.jump!)}>
                    {l.text}
                  </button>
                ) : (
                  l.text
                )}
              </li>
            ),
          )}
        </ul>
        {earlier && (
          <button type="button" className="tr-link" disabled={loadingOlder} onClick={() => void showEarlier()}>
            {earlier}
          </button>
        )}
        {olderError && (
          <p className="tr-error" role="alert">
            {olderError}
          </p>
        )}
      </section>
      {worktree}
    </div>
  );
}
