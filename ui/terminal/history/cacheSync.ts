// Between the feed store and the device cache: what a feed saves of its retained events, and the
// frames a cached entry gives back.
import type { FeedStore, StoredFrame } from "../screen/feedStore";
import { feedKey } from "../screen/feedStore";
import { currentTailSettings } from "./attachPlan";
import { entryFrom, writeEntry, type CacheEntry } from "./deviceCache";
import type { EventTimes } from "./eventTimes";

/** Each session's `transcript_purged_at` as last read: an entry made under another is not used. */
const purgeStamps = new Map<string, string | null>();
export const rememberPurge = (key: string, stamp: string | null) => purgeStamps.set(key, stamp);
export const purgeStampOf = (key: string): string | null => purgeStamps.get(key) ?? null;

/** The cached events as frames; text that is not an event is skipped. */
export function framesOf(entry: CacheEntry): StoredFrame[] {
  const out: StoredFrame[] = [];
  for (const f of entry.frames) {
    try {
      const event: unknown = JSON.parse(f.raw);
      if (typeof event === "object" && event !== null && !Array.isArray(event)) out.push({ seq: f.seq, event: event as Record<string, unknown> });
    } catch {
      // Not an event.
    }
  }
  return out;
}

/** Saves the newest retained events of a session, when the cache is on and there are any. */
export function saveToDevice(feeds: FeedStore, times: EventTimes, workspace: string, slug: string, now = Date.now()): Promise<void> {
  if (!currentTailSettings().cache || !workspace) return Promise.resolve();
  const key = feedKey(workspace, slug);
  const entry = entryFrom(workspace, slug, feeds.ring(key), purgeStampOf(key), (seq) => times.timeOf(key, seq), now, feeds.get(key).workSessionId);
  return entry ? writeEntry(entry) : Promise.resolve();
}
