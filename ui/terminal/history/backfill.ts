// Paging older history into a windowed feed: the events of one window before its start, merged
// with what the feed holds and folded afresh.
import type { FeedStore, StoredFrame } from "../screen/feedStore";
import { fetchEventRange, type EventPage } from "../wire/eventsPager";
import { eventTimes, type EventTimes } from "./eventTimes";

const isObj = (v: unknown): v is Record<string, unknown> => typeof v === "object" && v !== null && !Array.isArray(v);

/**
 * Loads the window before the feed's start — or, after a fetch cut short, the rest of it. The
 * fetched events' times are kept, so the folded history is dated by them. A failed fetch changes
 * nothing and is thrown.
 */
export async function loadEarlier(feeds: FeedStore, key: string, page: EventPage, window: number, times: Pick<EventTimes, "hydrate"> = eventTimes): Promise<void> {
  if (!feeds.canBackfill(key)) return;
  const start = feeds.get(key).windowStart;
  const from = feeds.heldUpTo(key) ?? Math.max(0, start - window);
  const { events, reached } = await fetchEventRange(from, start, page);
  times.hydrate(key, Object.fromEntries(events.filter((e) => e.created_at).map((e) => [e.seq, e.created_at])));
  const frames: StoredFrame[] = events.flatMap((e) => (isObj(e.event) ? [{ seq: e.seq, event: e.event }] : []));
  feeds.backfill(key, frames, from, reached);
}
