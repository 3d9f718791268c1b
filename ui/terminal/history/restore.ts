// The restore phase of a feed that starts from the beginning of its history: how far the replay
// has come, what the feed says meanwhile, and when it is revealed.
import { SPINNER_FRAMES } from "../feed/feedText";

export interface Restore {
  /** When the restore began: tells one restore from the next. */
  startedAt: number;
  /** The replay's range: after `after` up to `head` (null when the service did not say). */
  after: number;
  head: number | null;
  /** Stored events applied since the restore began. */
  count: number;
  lastSeq: number;
  /** When the last event (or the start) was heard. */
  lastAt: number;
  /** The service said the replay is over. */
  done: boolean;
}

/** Without a known range the feed shows once the events pause this long. */
export const QUIET_MS = 320;
/** In any case it shows this long after the last event. */
export const GIVE_UP_MS = 6000;
export const RESTORE_SPIN_MS = 90;

export const beginRestore = (after: number, head: unknown, now: number): Restore => ({
  startedAt: now,
  after,
  head: typeof head === "number" && Number.isFinite(head) && head > after ? head : null,
  count: 0,
  lastSeq: after,
  lastAt: now,
  done: false,
});

export const restoreOnEvent = (r: Restore, seq: number, now: number): Restore => ({ ...r, count: r.count + 1, lastSeq: seq, lastAt: now });

/** The share of the range replayed, held between 0 and 99; null without a range. */
export function restorePercent(r: Restore): number | null {
  if (r.head === null) return null;
  return Math.min(99, Math.max(0, Math.round(((r.lastSeq - r.after) / (r.head - r.after)) * 100)));
}

const grouped = (n: number) => n.toLocaleString("en-US");

export function restoringText(r: Restore): string {
  const pct = restorePercent(r);
  return `restoring session${pct !== null ? ` ${pct}%` : ""}${r.count > 0 ? ` · ${grouped(r.count)} events` : ""}`;
}

export const spinnerFrame = (frame: number): string => SPINNER_FRAMES[frame % SPINNER_FRAMES.length]!;

export const restoredText = (r: Restore): string | null => (r.count > 0 ? `✓ restored · ${grouped(r.count)} events · tail in focus` : null);

/** Milliseconds until the feed shows (0: now): at the replay's end, after a pause when the range is unknown, at the latest 6 s after the last event. */
export function revealIn(r: Restore, now: number): number {
  if (r.done) return 0;
  const quiet = now - r.lastAt;
  const wait = r.head === null && r.count > 0 ? QUIET_MS : GIVE_UP_MS;
  return Math.max(0, wait - quiet);
}
