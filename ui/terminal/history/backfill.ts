// Paging older history into a windowed feed: the events of one window before its start, merged
// with what the feed holds and folded afresh.
import type { FeedStore, StoredFrame } from "../screen/feedStore";
import { fetchEventRange, type EventPage } from "../wire/eventsPager";

const isObj = (v: unknown): v is Record<string, unknown> => typeof v === "object" && v !== null && !Array.isArray(v);

/** Loads the window before the feed's start; a failed fetch changes nothing and is thrown. */
export async function loadEarlier(feeds: FeedStore, key: string, page: EventPage, window: number): Promise<void> {
  if (!feeds.canBackfill(key)) return;
  const start = feeds.get(key).windowStart;
  const from = Math.max(0, start - window);
  const events = await fetchEventRange(from, start, page);
  const frames: StoredFrame[] = events.flatMap((e) => (isObj(e.event) ? [{ seq: e.seq, event: e.event }] : []));
  feeds.backfill(key, frames, from);
}
