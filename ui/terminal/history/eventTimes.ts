// When each stored event of a session was made, looked up one event at a time and kept for the
// life of the application: the tracker dates the operator's requests with it.
import { useCallback, useEffect, useSyncExternalStore } from "react";
import { getEvents } from "../wire/endpoints";
import type { StoredEvent } from "../wire/records";

/** Lookups in flight per session at most; more wait for a later call. */
export const MAX_LOOKUPS = 6;

/** Reads the first stored event after `afterSeq`. */
export type EventLookup = (slug: string, afterSeq: number) => Promise<StoredEvent[]>;

interface Times {
  times: Map<number, string>;
  missing: Set<number>;
  pending: Set<number>;
  version: number;
}

export function createEventTimes(lookup: EventLookup) {
  const sessions = new Map<string, Times>();
  const listeners = new Map<string, Set<() => void>>();
  const of = (key: string): Times => {
    let t = sessions.get(key);
    if (!t) sessions.set(key, (t = { times: new Map(), missing: new Set(), pending: new Set(), version: 0 }));
    return t;
  };
  const changed = (key: string) => {
    of(key).version++;
    for (const l of [...(listeners.get(key) ?? [])]) l();
  };
  return {
    /** Starts lookups for the numbers not known, missing or pending yet, at most six at a time. */
    resolve(key: string, slug: string, seqs: readonly number[]) {
      const t = of(key);
      for (const seq of seqs) {
        if (t.pending.size >= MAX_LOOKUPS) break;
        if (!(seq > 0) || t.times.has(seq) || t.missing.has(seq) || t.pending.has(seq)) continue;
        t.pending.add(seq);
        lookup(slug, seq - 1).then(
          (events) => {
            const first = events[0];
            if (first && first.seq === seq && first.created_at) t.times.set(seq, first.created_at);
            else t.missing.add(seq);
          },
          // A failed lookup is forgotten: a later call may try again.
          () => undefined,
        ).finally(() => {
          t.pending.delete(seq);
          changed(key);
        });
      }
    },
    /** Merges times known elsewhere, never overwriting a known one. */
    hydrate(key: string, times: Readonly<Record<number, string>>) {
      const t = of(key);
      let added = false;
      for (const [seq, at] of Object.entries(times)) {
        const n = Number(seq);
        if (!t.times.has(n) && at) {
          t.times.set(n, at);
          added = true;
        }
      }
      if (added) changed(key);
    },
    timeOf: (key: string, seq: number): string | undefined => sessions.get(key)?.times.get(seq),
    version: (key: string): number => sessions.get(key)?.version ?? 0,
    subscribe(key: string, listener: () => void): () => void {
      let set = listeners.get(key);
      if (!set) listeners.set(key, (set = new Set()));
      set.add(listener);
      return () => set.delete(listener);
    },
    clear(key: string) {
      sessions.delete(key);
      changed(key);
    },
  };
}

export type EventTimes = ReturnType<typeof createEventTimes>;

export const eventTimes = createEventTimes((slug, afterSeq) => getEvents(slug, afterSeq, 1));

/** When each stored event of the session was made, as far as known; renders again as answers arrive. */
export function useEventTimes(store: EventTimes, key: string): (seq: number) => string | undefined {
  const version = useSyncExternalStore(
    (l) => store.subscribe(key, l),
    () => store.version(key),
  );
  return useCallback((seq: number) => store.timeOf(key, seq), [store, key, version]); // eslint-disable-line react-hooks/exhaustive-deps
}

/** Looks up the times of `seqs` not known yet. */
export function useResolveEventTimes(store: EventTimes, key: string, slug: string | null, seqs: readonly number[]): void {
  const wanted = seqs.filter((s) => store.timeOf(key, s) === undefined).join(",");
  useEffect(() => {
    if (slug && wanted) store.resolve(key, slug, wanted.split(",").map(Number));
  }, [store, key, slug, wanted]);
}
