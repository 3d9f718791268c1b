// Fetching stored engine events after A up to H, page by page, with a bound on the pages.
import { getEvents } from "./endpoints";
import type { StoredEvent } from "./records";

export const PAGE_SIZE = 500;

export interface PagedEvent {
  seq: number;
  created_at: string;
  /** The engine event, parsed from the stored payload. */
  event: unknown;
}

export type EventPage = (afterSeq: number, limit: number) => Promise<StoredEvent[]>;

export interface PagedRange {
  events: PagedEvent[];
  /**
   * How far the range is known: `head` when the pager got there or the service had nothing more,
   * else the last number received (a short page or the page bound stopped it early).
   */
  reached: number;
}

/** The events after `after` up to `head`; unparseable payloads are skipped. */
export async function fetchEventRange(after: number, head: number, page: EventPage): Promise<PagedRange> {
  const out: PagedEvent[] = [];
  if (head <= after) return { events: out, reached: head };
  const maxPages = Math.ceil((head - after) / PAGE_SIZE) + 2;
  let cursor = after;
  for (let pages = 0; pages < maxPages; pages++) {
    const events = await page(cursor, PAGE_SIZE);
    if (events.length === 0) return { events: out, reached: head };
    for (const e of events) {
      if (e.seq > head) continue;
      try {
        out.push({ seq: e.seq, created_at: e.created_at, event: JSON.parse(e.payload) as unknown });
      } catch {
        // A payload that is not JSON carries nothing to show.
      }
    }
    cursor = events.at(-1)!.seq;
    if (events.length < PAGE_SIZE || cursor >= head) break;
  }
  return { events: out, reached: Math.min(cursor, head) };
}

/** The pager over one session's events endpoint. */
export const sessionEventPage =
  (slug: string, signal?: AbortSignal): EventPage =>
  (afterSeq, limit) =>
    getEvents(slug, afterSeq, limit, { signal });
