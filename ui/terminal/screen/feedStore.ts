// The feed of each session (per workspace), fed by its agent channel: the folded items, the
// live status and the resume cursor. Kept for the life of the application, so coming back to the
// terminal resumes every tab from where it stopped.
import { useSyncExternalStore } from "react";
import { foldEvent, foldEvents } from "../feed/foldEvent";
import type { FeedItem } from "../feed/feedItems";
import { initialStatus, onSend, onStop, statusOnEvent, type FeedStatus } from "../feed/feedStatus";
import { eventTimes } from "../history/eventTimes";
import { beginRestore, restoreOnEvent, type Restore } from "../history/restore";
import { applyJobFrame, stallAll, sweepStale, type Job } from "../side/backgroundJobs";
import { applyTrackerFrame, emptyTracker, hydrate, upsertScenario, type TrackerState } from "../tracker/trackerState";

type Obj = Record<string, unknown>;

export interface SessionFeed {
  /** The record this feed was built for; another id under the same slug starts afresh. */
  workSessionId: string | null;
  items: FeedItem[];
  status: FeedStatus;
  /** The last applied stored `seq`: the resume cursor. */
  lastSeq: number;
  /** Numbers raw lines and control frames, below zero so they never meet a stored `seq`. */
  localSeq: number;
  /** Replay has finished: context figures count and running marks apply. */
  live: boolean;
  /** The session's tracker: served answers and streamed sections, newest version winning. */
  tracker: TrackerState;
  /** The engine's subagents and background tasks, in start order. */
  jobs: Job[];
  /** A replay from the beginning of the history, while it streams in and once it is over. */
  restore: Restore | null;
  /** Only a window of the history is loaded: the events after `windowStart`. */
  windowed: boolean;
  windowStart: number;
  /** Applied events are also kept in the ring. */
  retain: boolean;
  /** The ring reached its cap while paging: no older history can be added. */
  atRingCap: boolean;
  /** The ring holds every event from `windowStart` on, so older pages can be merged with it. */
  ringCovers: boolean;
}

/** A stored event as applied, kept for rebuilding the feed when older history is paged in. */
export interface StoredFrame {
  seq: number;
  event: Obj;
}

export const RING_CAP = 10_000;

export const emptyFeed = (workSessionId: string | null): SessionFeed => ({
  workSessionId,
  items: [],
  status: initialStatus(),
  lastSeq: 0,
  localSeq: 0,
  live: false,
  tracker: emptyTracker(workSessionId),
  jobs: [],
  restore: null,
  windowed: false,
  windowStart: 0,
  retain: false,
  atRingCap: false,
  ringCovers: false,
});

/** Drops what comes before the first turn of the operator: a window starts mid-conversation. */
export function trimToTurnStart(items: FeedItem[]): FeedItem[] {
  const first = items.findIndex((i) => i.kind === "user");
  return first > 0 ? items.slice(first) : items;
}

/** The ring with `older` frames put before it, capped to the newest frames. */
export function mergeOlder(ring: readonly StoredFrame[], older: readonly StoredFrame[], fetchStart: number): { ring: StoredFrame[]; windowStart: number; capped: boolean } {
  const first = ring[0]?.seq ?? Infinity;
  const merged = [...older.filter((f) => f.seq < first), ...ring];
  if (merged.length <= RING_CAP) return { ring: merged, windowStart: fetchStart, capped: false };
  const kept = merged.slice(merged.length - RING_CAP);
  return { ring: kept, windowStart: kept[0]!.seq - 1, capped: true };
}

/** The feed folded afresh from `frames`, as when older history joins what was loaded. */
/** When a stored event was made, in milliseconds, when known. */
export type TimeOf = (seq: number) => number | undefined;

export function rebuild(feed: SessionFeed, frames: readonly StoredFrame[], windowStart: number, capped: boolean, now: number, timeOf: TimeOf = () => undefined): SessionFeed {
  const windowed = windowStart > 0;
  let items = foldEvents([], frames.map((f) => ({ input: { event: f.event }, seq: f.seq })), { stored: true, dropOrphans: windowed });
  if (windowed) items = trimToTurnStart(items);
  let jobs: Job[] = [];
  // Every frame here is history: only its own time may move a job's silence clock.
  for (const f of frames) jobs = applyJobFrame(jobs, f.event, f.seq, now, timeOf(f.seq) ?? null);
  return { ...feed, items, jobs, windowed, windowStart, atRingCap: feed.atRingCap || capped, ringCovers: true };
}

export const feedKey = (workspace: string, slug: string): string => `${workspace}\u0000${slug}`;

/** The frames a feed at `lastSeq` takes: each numbered after the one before, in order. */
export function acceptedFrames(lastSeq: number, frames: readonly StoredFrame[]): StoredFrame[] {
  const out: StoredFrame[] = [];
  for (const f of frames) {
    if (f.seq <= lastSeq) continue;
    out.push(f);
    lastSeq = f.seq;
  }
  return out;
}

/**
 * Stored events handed over together, folded as one batch (each list along a changed path is
 * copied once for the batch, not once per event). `madeAt`: an event's own time when known; a
 * live frame is heard now, a replayed one then.
 */
export function applyStoredBatch(feed: SessionFeed, frames: readonly StoredFrame[], now: number, madeAt: TimeOf = () => undefined): SessionFeed {
  const accepted = acceptedFrames(feed.lastSeq, frames);
  if (accepted.length === 0) return feed;
  let { status, tracker, jobs, restore } = feed;
  for (const { seq, event } of accepted) {
    status = statusOnEvent(status, event, { live: feed.live, now });
    tracker = applyTrackerFrame(tracker, feed.workSessionId ?? "", event);
    jobs = applyJobFrame(jobs, event, seq, now, feed.live ? now : (madeAt(seq) ?? null));
    if (restore && !restore.done) restore = restoreOnEvent(restore, seq, now);
  }
  const inputs = accepted.map((f) => ({ input: { event: f.event }, seq: f.seq }));
  const items = foldEvents(feed.items, inputs, { stored: true, dropOrphans: feed.windowed });
  return { ...feed, items, status, lastSeq: accepted.at(-1)!.seq, tracker, jobs, restore };
}


export function applyRaw(feed: SessionFeed, event: unknown, now: number): SessionFeed {
  if (event === undefined) return feed;
  const local = feed.localSeq - 1;
  return {
    ...feed,
    localSeq: local,
    items: foldEvent(feed.items, { event }, local, { stored: false, dropOrphans: false }),
    status: statusOnEvent(feed.status, event, { live: feed.live, now }),
  };
}

export function applyControl(feed: SessionFeed, frame: Obj & { t: string }, now = Date.now()): SessionFeed {
  if (frame.t === "replay_start") {
    // A feed that holds no stored event yet restores its history; one that does resumes live.
    const restore = feed.lastSeq === feed.windowStart ? beginRestore(typeof frame.after_seq === "number" ? frame.after_seq : 0, frame.head_seq, now) : null;
    return feed.live || restore ? { ...feed, live: false, restore } : feed;
  }
  if (frame.t === "replay_done")
    return {
      ...feed,
      live: true,
      items: feed.windowed ? trimToTurnStart(feed.items) : feed.items,
      restore: feed.restore && !feed.restore.done ? { ...feed.restore, done: true } : feed.restore,
    };
  if (frame.t !== "exit") return feed;
  const local = feed.localSeq - 1;
  return { ...feed, localSeq: local, items: foldEvent(feed.items, { control: frame }, local, { stored: false, dropOrphans: false }), status: onStop(feed.status), jobs: stallAll(feed.jobs) };
}

/** Feeds of detached tabs kept for a quick return, the oldest cleared beyond this. */
export const MAX_PARKED = 6;

/** `timeOf`: when the stored event `seq` of the feed `key` was made, when known. */
export function createFeedStore(timeOf: (key: string, seq: number) => number | undefined = () => undefined) {
  const feeds = new Map<string, SessionFeed>();
  /** Keys of detached tabs' feeds, oldest first. */
  const parked: string[] = [];
  const unpark = (key: string) => {
    const at = parked.indexOf(key);
    if (at >= 0) parked.splice(at, 1);
  };
  /** Per feed, the applied stored events when retained, oldest first. */
  const rings = new Map<string, StoredFrame[]>();
  /**
   * Per feed, older events a backfill fetched that do not reach the window's start (a short page
   * stopped it): kept aside, not shown, until a later backfill closes the gap.
   */
  const held = new Map<string, { from: number; reached: number; frames: StoredFrame[] }>();
  const dropRing = (key: string) => {
    rings.delete(key);
    held.delete(key);
  };
  const listeners = new Map<string, Set<() => void>>();
  const notify = (key: string) => {
    for (const l of [...(listeners.get(key) ?? [])]) l();
  };
  const get = (key: string): SessionFeed => {
    let feed = feeds.get(key);
    if (!feed) {
      feed = emptyFeed(null);
      feeds.set(key, feed);
    }
    return feed;
  };
  const update = (key: string, change: (f: SessionFeed) => SessionFeed) => {
    const before = get(key);
    const after = change(before);
    if (after === before) return;
    unpark(key);
    feeds.set(key, after);
    notify(key);
  };
  return {
    get,
    subscribe(key: string, listener: () => void): () => void {
      let set = listeners.get(key);
      if (!set) listeners.set(key, (set = new Set()));
      set.add(listener);
      return () => set.delete(listener);
    },
    /**
     * A detached tab's feed stays for a return to it (resuming from its cursor); beyond six
     * detached feeds the oldest is dropped with its tracker and jobs.
     */
    park(key: string) {
      dropRing(key);
      const feed = feeds.get(key);
      if (feed?.ringCovers) feeds.set(key, { ...feed, ringCovers: false });
      unpark(key);
      parked.push(key);
      while (parked.length > MAX_PARKED) {
        const dropped = parked.shift()!;
        dropRing(dropped);
        if (feeds.delete(dropped)) notify(dropped);
      }
    },
    /** Starts the feed empty just after `seq`, keeping its record and tracker. */
    seed(key: string, seq: number, windowed: boolean, retain: boolean) {
      dropRing(key);
      rings.set(key, []);
      update(key, (f) => ({ ...emptyFeed(f.workSessionId), tracker: f.tracker, lastSeq: seq, windowStart: seq, windowed, retain, ringCovers: retain }));
    },
    /** Keeps applied events in the ring from now on. */
    retain(key: string) {
      update(key, (f) => (f.retain ? f : { ...f, retain: true }));
    },
    ringSize: (key: string): number => rings.get(key)?.length ?? 0,
    /** The retained events, oldest first. */
    ring: (key: string): readonly StoredFrame[] => rings.get(key) ?? [],
    /** Frames kept on this device become the ring of a feed that holds state but no ring. */
    restoreRing(key: string, frames: readonly StoredFrame[]) {
      if (!feeds.has(key) || frames.length === 0) return;
      rings.set(key, [...frames].slice(-RING_CAP));
      update(key, (f) => ({ ...f, retain: true, ringCovers: frames[0]!.seq - 1 <= f.windowStart }));
    },
    /** Shows the cached window at once: the feed starts after `fromSeq` with the frames applied, live. */
    revive(key: string, fromSeq: number, frames: readonly StoredFrame[]) {
      const windowed = fromSeq > 0;
      this.seed(key, fromSeq, windowed, true);
      for (const f of frames) this.stored(key, f.seq, f.event);
      update(key, (f) => ({ ...f, live: true, items: windowed ? trimToTurnStart(f.items) : f.items }));
    },
    /** Older history can be paged in: the ring holds all from the window's start, below its cap. */
    canBackfill(key: string): boolean {
      const f = get(key);
      return f.retain && f.ringCovers && f.windowStart > 0 && (rings.get(key)?.length ?? 0) < RING_CAP;
    },
    /** Where a backfill cut short stopped: the next one resumes there. */
    heldUpTo: (key: string): number | undefined => held.get(key)?.reached,
    /**
     * Merges older frames fetched after `fetchStart`, known up to `reached`, before the ring and
     * folds the feed afresh. Frames that stop short of the window's start are held until a later
     * fetch, resuming where they stopped, closes the gap: the feed never folds across one.
     */
    backfill(key: string, older: readonly StoredFrame[], fetchStart: number, reached = Infinity) {
      const before = held.get(key);
      const joined = before && before.reached === fetchStart ? { from: before.from, frames: [...before.frames, ...older] } : { from: fetchStart, frames: [...older] };
      if (reached < get(key).windowStart) {
        held.set(key, { ...joined, reached });
        return;
      }
      held.delete(key);
      const merged = mergeOlder(rings.get(key) ?? [], joined.frames, joined.from);
      rings.set(key, merged.ring);
      update(key, (f) => rebuild(f, merged.ring, merged.windowStart, merged.capped, Date.now(), (seq) => timeOf(key, seq)));
    },
    /** Binds the feed to a record; a feed built for another record under this slug is dropped. */
    bind(key: string, workSessionId: string | undefined) {
      if (!workSessionId) return;
      const bound = get(key).workSessionId;
      // Another session under the same slug: nothing of the old one is kept, its ring included.
      if (bound !== null && bound !== workSessionId) dropRing(key);
      update(key, (f) => (f.workSessionId === workSessionId ? f : f.workSessionId === null ? { ...f, workSessionId } : emptyFeed(workSessionId)));
    },
    stored(key: string, seq: number, event: Obj) {
      this.storedMany(key, [{ seq, event }]);
    },
    /** Stored events that arrived together, folded as one batch and kept in the ring when retained. */
    storedMany(key: string, frames: readonly StoredFrame[]) {
      const before = get(key);
      const accepted = acceptedFrames(before.lastSeq, frames);
      if (accepted.length === 0) return;
      update(key, (f) => applyStoredBatch(f, accepted, Date.now(), (seq) => timeOf(key, seq)));
      if (before.retain) {
        let ring = rings.get(key);
        if (!ring) rings.set(key, (ring = []));
        for (const f of accepted) ring.push(f);
        if (ring.length > RING_CAP) ring.splice(0, ring.length - RING_CAP);
      }
    },
    raw: (key: string, event: unknown) => update(key, (f) => applyRaw(f, event, Date.now())),
    control: (key: string, frame: Obj & { t: string }) => update(key, (f) => applyControl(f, frame)),
    /** A tracker answer of the service, merged by section version. */
    tracker: (key: string, answer: unknown) => update(key, (f) => ({ ...f, tracker: hydrate(f.tracker, answer) })),
    scenario: (key: string, scenario: unknown) => update(key, (f) => ({ ...f, tracker: upsertScenario(f.tracker, scenario) })),
    /** Judges the jobs' liveness from their silence at `now`. */
    sweepJobs: (key: string, now: number) =>
      update(key, (f) => {
        const jobs = sweepStale(f.jobs, now);
        return jobs === f.jobs ? f : { ...f, jobs };
      }),
    sent: (key: string) => update(key, (f) => ({ ...f, status: onSend(f.status) })),
    stopped: (key: string) => update(key, (f) => ({ ...f, status: onStop(f.status) })),
  };
}

export type FeedStore = ReturnType<typeof createFeedStore>;

/** Times the tracker or the device cache already know; the channel's frames carry none. */
export const sessionFeeds = createFeedStore((key, seq) => {
  const at = Date.parse(eventTimes.timeOf(key, seq) ?? "");
  return Number.isFinite(at) ? at : undefined;
});

export function useSessionFeed(store: FeedStore, key: string): SessionFeed {
  return useSyncExternalStore(
    (l) => store.subscribe(key, l),
    () => store.get(key),
  );
}

/** The slugs among `slugs` whose engine is busy, kept current as their feeds change. */
export function useBusySlugs(store: FeedStore, workspace: string, slugs: readonly string[]): ReadonlySet<string> {
  const joined = slugs.join("\n");
  const snapshot = useSyncExternalStore(
    (l) => {
      const offs = joined.split("\n").map((slug) => store.subscribe(feedKey(workspace, slug), l));
      return () => offs.forEach((off) => off());
    },
    () =>
      joined
        .split("\n")
        .filter((slug) => slug && store.get(feedKey(workspace, slug)).status.busy)
        .join("\n"),
  );
  return new Set(snapshot ? snapshot.split("\n") : []);
}
