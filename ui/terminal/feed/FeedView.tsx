// The feed of a work session: its items, the busy line at the end, following the end while
// pinned and a jump back to the latest message.
import { useEffect, useLayoutEffect, useRef, useState } from "react";
import type { FeedItem } from "./feedItems";
import { FeedItemView, type FeedActions } from "./FeedItemView";
import { atEnd, awayFromEnd, JUMP_FROM_PX, newCountText, pinnedAfterScroll, UNPIN_KEYS } from "./feedScroll";
import type { FeedStatus } from "./feedStatus";
import { BUSY_VERBS, busyLine, SPINNER_FRAMES } from "./feedText";
import { preloadRichText } from "../../content";
import { RESTORE_SPIN_MS, restoredText, restorePercent, restoringText, revealIn, spinnerFrame, type Restore } from "../history/restore";

const SPIN_MS = 90;
const VERB_MS = 1400;
const CLOCK_MS = 250;
const AFTER_BUSY_MS = 700;

interface Props {
  items: readonly FeedItem[];
  status: FeedStatus;
  live: boolean;
  /** Earlier history exists above what is shown (a windowed feed). */
  earlier?: EarlierHistory | null;
  actions: FeedActions;
  /** Bumped by the screen when a turn is sent: the feed pins to its end. */
  pinSignal: number;
  /** The replay of the whole history, when the feed started from its beginning. */
  restore?: Restore | null;
}

export interface EarlierHistory {
  /** No older history can be added: the line is plain. */
  atCap: boolean;
  /** Paging is possible now (the feed is live and nothing is loading). */
  ready: boolean;
  loading: boolean;
  load: () => void;
}

/** Scrolling this close to the top pages older history in. */
export const EARLIER_FROM_PX = 120;

/** While the history streams in: the feed waits under one line, then shows at its end. */
function useRestorePhase(restore: Restore | null, reducedMotion: boolean): { restoring: boolean; frame: number } {
  const [revealed, setRevealed] = useState<number | null>(null);
  const [frame, setFrame] = useState(0);
  const restoring = restore !== null && revealed !== restore.startedAt;
  useEffect(() => {
    if (!restore || !restoring) return;
    let cancelled = false;
    // The answers are drawn with the rich-text renderer: it is loaded before the feed shows.
    const timer = setTimeout(() => {
      void preloadRichText()
        .catch(() => undefined)
        .finally(() => !cancelled && setRevealed(restore.startedAt));
    }, revealIn(restore, Date.now()));
    return () => {
      cancelled = true;
      clearTimeout(timer);
    };
  }, [restore, restoring]);
  useEffect(() => {
    if (!restoring || reducedMotion) return;
    const spin = setInterval(() => setFrame((f) => f + 1), RESTORE_SPIN_MS);
    return () => clearInterval(spin);
  }, [restoring, reducedMotion]);
  return { restoring, frame };
}

const prefersReducedMotion = () => window.matchMedia?.("(prefers-reduced-motion: reduce)").matches ?? false;

export function BusyLine({ status, reducedMotion }: { status: FeedStatus; reducedMotion: boolean }) {
  const [frame, setFrame] = useState(0);
  const [verb, setVerb] = useState(BUSY_VERBS[0]!);
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    const spin = reducedMotion ? undefined : setInterval(() => setFrame((f) => (f + 1) % SPINNER_FRAMES.length), SPIN_MS);
    const words = setInterval(() => setVerb(BUSY_VERBS[Math.floor(Math.random() * BUSY_VERBS.length)]!), VERB_MS);
    const clock = setInterval(() => setNow(Date.now()), CLOCK_MS);
    return () => {
      clearInterval(spin);
      clearInterval(words);
      clearInterval(clock);
    };
  }, [reducedMotion]);
  const elapsed = status.turn ? now - status.turn.startedAt : 0;
  return (
    <p className="feed-busy" role="status">
      <span aria-hidden="true">{SPINNER_FRAMES[reducedMotion ? 0 : frame]}</span> {busyLine(verb, elapsed, status.tokens, status.approx)}
    </p>
  );
}

export function FeedView({ items, status, live, earlier = null, actions, pinSignal, restore = null }: Props) {
  const pane = useRef<HTMLDivElement>(null);
  const [pinned, setPinned] = useState(true);
  const [away, setAway] = useState(false);
  const [newSince, setNewSince] = useState(0);
  const lastTop = useRef(0);
  const touchY = useRef<number | null>(null);
  const [reducedMotion] = useState(prefersReducedMotion);
  const counted = useRef(items.length);
  const { restoring, frame } = useRestorePhase(restore, reducedMotion);
  // Where the reader was when older history was asked for: kept once it is folded in.
  const anchor = useRef<{ top: number; height: number } | null>(null);
  const loadEarlier = () => {
    const el = pane.current;
    if (!earlier || earlier.atCap || !earlier.ready || restoring) return;
    if (el) anchor.current = { top: el.scrollTop, height: el.scrollHeight };
    earlier.load();
  };
  const earlierLoading = earlier?.loading ?? false;
  useLayoutEffect(() => {
    const el = pane.current;
    if (!el || !anchor.current || earlierLoading) return;
    el.scrollTop = anchor.current.top + Math.max(0, el.scrollHeight - anchor.current.height);
    anchor.current = null;
  }, [items, earlierLoading]);
  // The restored note stays until the operator sends the next turn.
  const [noteUntil, setNoteUntil] = useState<{ startedAt: number; pin: number } | null>(null);
  if (restore && !restoring && noteUntil?.startedAt !== restore.startedAt) setNoteUntil({ startedAt: restore.startedAt, pin: pinSignal });
  const restored = restore && !restoring && noteUntil?.startedAt === restore.startedAt && noteUntil.pin === pinSignal ? restoredText(restore) : null;

  const toEnd = () => {
    const el = pane.current;
    if (el) el.scrollTop = el.scrollHeight;
  };

  // A sent turn pins the feed.
  const [pinFor, setPinFor] = useState(pinSignal);
  if (pinFor !== pinSignal) {
    setPinFor(pinSignal);
    setPinned(true);
  }

  // Growth of the content or the view follows the end while pinned.
  useLayoutEffect(() => {
    if (pinned) toEnd();
  }, [items, pinned, status.busy, restoring]);
  useEffect(() => {
    const el = pane.current;
    if (!el || typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(() => {
      if (pinned) toEnd();
    });
    observer.observe(el);
    if (el.firstElementChild) observer.observe(el.firstElementChild);
    return () => observer.disconnect();
  }, [pinned, restoring]);
  // While busy and pinned, the end is followed every frame, and once more after busy ends.
  useEffect(() => {
    if (!pinned) return;
    if (!status.busy) {
      const once = setTimeout(toEnd, AFTER_BUSY_MS);
      return () => clearTimeout(once);
    }
    let frame = requestAnimationFrame(function follow() {
      if (!document.hidden) toEnd();
      frame = requestAnimationFrame(follow);
    });
    return () => cancelAnimationFrame(frame);
  }, [pinned, status.busy]);

  // New turns and answers while the jump button shows.
  useEffect(() => {
    const added = items.slice(counted.current).filter((i) => i.kind === "user" || i.kind === "assistant").length;
    counted.current = items.length;
    if (away && added > 0) setNewSince((n) => n + added);
  }, [items, away]);

  const onScroll = () => {
    const el = pane.current;
    if (!el) return;
    setPinned((p) => pinnedAfterScroll(p, lastTop.current, el.scrollTop, atEnd(el)));
    if (el.scrollTop < EARLIER_FROM_PX && el.scrollTop < lastTop.current) loadEarlier();
    lastTop.current = el.scrollTop;
    const far = awayFromEnd(el) > JUMP_FROM_PX;
    if (far !== away) {
      setAway(far);
      if (!far) setNewSince(0);
    }
  };
  const jump = () => {
    setPinned(true);
    setAway(false);
    setNewSince(0);
    toEnd();
  };

  const empty = items.length === 0 && !earlier && !status.busy;
  if (restoring) {
    return (
      <div className="feed">
        <p className="feed-restoring">
          <span aria-hidden="true">{spinnerFrame(frame)}</span>{" "}
          <span role="progressbar" aria-label="restoring session" aria-valuemin={0} aria-valuemax={100} aria-valuenow={restorePercent(restore!) ?? undefined}>
            {restoringText(restore!)}
          </span>
        </p>
      </div>
    );
  }
  return (
    <div className="feed">
      <div
        ref={pane}
        className="feed__pane"
        tabIndex={0}
        role="log"
        aria-label="Session feed"
        onScroll={onScroll}
        onWheel={(e) => e.deltaY < 0 && setPinned(false)}
        onTouchStart={(e) => (touchY.current = e.touches[0]?.clientY ?? null)}
        onTouchMove={(e) => {
          const y = e.touches[0]?.clientY;
          if (touchY.current !== null && y !== undefined && y - touchY.current > 4) setPinned(false);
        }}
        onKeyDown={(e) => UNPIN_KEYS.has(e.key) && setPinned(false)}
      >
        <div className="feed__items">
          {earlier &&
            (earlier.atCap ? (
              <p className="feed-earlier">· earlier history</p>
            ) : (
              <button type="button" className="feed-earlier" disabled={!earlier.ready} onClick={loadEarlier}>
                {earlier.loading ? "· loading earlier history…" : "· earlier history"}
              </button>
            ))}
          {empty ? (
            <div className="feed__empty">
              <p>Halcyr is ready</p>
              <p>type below — the session worktree is the working directory</p>
            </div>
          ) : (
            items.map((item) => <FeedItemView key={item.id} item={item} live={live} depth={0} actions={actions} reducedMotion={reducedMotion} />)
          )}
          {restored && (
            <p className="feed-restored" role="status">
              {restored}
            </p>
          )}
          {status.busy && <BusyLine status={status} reducedMotion={reducedMotion} />}
        </div>
      </div>
      {away && (
        <button type="button" className="feed__jump" onClick={jump}>
          jump to the latest message{newSince > 0 ? ` · ${newCountText(newSince)}` : ""}
        </button>
      )}
    </div>
  );
}
