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

/** The events after `after` up to `head`; unparseable payloads are skipped. */
export async function fetchEventRange(after: number, head: number, page: EventPage): Promise<PagedEvent[]> {
  const out: PagedEvent[] = [];
  if (head <= after) return out;
  const maxPages = Math.ceil((head - after) / PAGE_SIZE) + 2;
  let cursor = after;
  for (let pages = 0; pages < maxPages; pages++) {
    const events = await page(cursor, PAGE_SIZE);
    if (events.length === 0) break;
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
  return out;
}

/** The pager over one session's events endpoint. */
export const sessionEventPage =
  (slug: string, signal?: AbortSignal): EventPage =>
  (afterSeq, limit) =>
    getEvents(slug, afterSeq, limit, { signal });
