// "Your requests": the operator's turns over time, from the feed and the timeline, newest first,
// with day separators and the plan's phase markers, shown fifteen at a time.
import { clockTime } from "../clockTime";
import type { PlanStep } from "./trackerRules";

export const REQUEST_PAGE = 15;

export interface UserTurn {
  id: string;
  text: string;
  seq?: number;
}

export interface TimelineEntry {
  seq: number;
  ts?: string;
  excerpt: string;
}

export type RequestLine =
  | { kind: "row"; key: string; seq: number | null; time: string | null; text: string; jump: string | null }
  | { kind: "day"; key: string; label: string }
  | { kind: "phase"; key: string; seq: number; title: string; stepId: string; tooltip: string };

/** The rows, newest first: turns not yet stored, then by `seq`; times from the timeline or the event-time store. */
export function requestRows(turns: readonly UserTurn[], timeline: readonly TimelineEntry[], timeOf: (seq: number) => string | undefined): Extract<RequestLine, { kind: "row" }>[] {
  const pending = turns.filter((t) => t.seq === undefined).reverse();
  const bySeq = new Map<number, Extract<RequestLine, { kind: "row" }>>();
  for (const t of turns) if (t.seq !== undefined) bySeq.set(t.seq, { kind: "row", key: `s:${t.seq}`, seq: t.seq, time: null, text: t.text, jump: t.id });
  for (const e of timeline) {
    const row = bySeq.get(e.seq);
    if (row) row.time ??= e.ts ?? null;
    else bySeq.set(e.seq, { kind: "row", key: `s:${e.seq}`, seq: e.seq, time: e.ts ?? null, text: e.excerpt, jump: null });
  }
  for (const row of bySeq.values()) row.time ??= timeOf(row.seq!) ?? null;
  const stored = [...bySeq.values()].sort((a, b) => b.seq! - a.seq!);
  return [...pending.map((t, k) => ({ kind: "row" as const, key: `p:${t.id}:${k}`, seq: null, time: null, text: t.text, jump: t.id })), ...stored];
}

const dayKey = (d: Date) => `${d.getFullYear()}-${d.getMonth()}-${d.getDate()}`;
const DAY_FORMAT = new Intl.DateTimeFormat("en-GB", { weekday: "short", day: "numeric", month: "short" });

/** "Tue 15 Dec", in local time. */
export const dayLabel = (d: Date) => DAY_FORMAT.format(d).replace(",", "");

/** 24-hour hours and minutes, or "—". */
export const rowTime = (ts: string | null): string => clockTime(ts) ?? "—";

/** Each plan step with related events marks the smallest of them. */
export function phaseMarkers(steps: readonly PlanStep[]): Extract<RequestLine, { kind: "phase" }>[] {
  return steps
    .filter((s) => s.seqs.length > 0)
    .map((s) => {
      const seq = Math.min(...s.seqs);
      return { kind: "phase" as const, key: `m:${s.id}`, seq, title: s.title, stepId: s.id, tooltip: `from seq ${seq}` };
    })
    .sort((a, b) => b.seq - a.seq);
}

/**
 * The lines shown: the first `shown` rows with a day label before the first row of each day, and
 * each phase marker before the first row whose `seq` is not above the marker's.
 */
export function requestLines(rows: readonly Extract<RequestLine, { kind: "row" }>[], markers: readonly Extract<RequestLine, { kind: "phase" }>[], shown: number): RequestLine[] {
  const out: RequestLine[] = [];
  let day: string | null = null;
  let m = 0;
  for (const row of rows.slice(0, shown)) {
    while (m < markers.length && row.seq !== null && row.seq <= markers[m]!.seq) out.push(markers[m++]!);
    const d = row.time ? new Date(row.time) : null;
    if (d && !Number.isNaN(d.getTime()) && dayKey(d) !== day) {
      day = dayKey(d);
      out.push({ kind: "day", key: `d:${day}:${row.key}`, label: dayLabel(d) });
    }
    out.push(row);
  }
  return out;
}

/** The paging button: more rows are loaded, or the timeline has older pages. */
export function earlierButton(rowCount: number, shown: number, olderPages: boolean, loading: boolean): string | null {
  if (shown >= rowCount && !olderPages) return null;
  return loading ? "· reading ·" : `· earlier · ${REQUEST_PAGE} ·`;
}

/** Jump to a sequence number: the last stored turn at or before it, else the first after it. */
export function turnForSeq(turns: readonly UserTurn[], target: number): UserTurn | undefined {
  const stored = turns.filter((t) => t.seq !== undefined).sort((a, b) => a.seq! - b.seq!);
  let best: UserTurn | undefined;
  for (const t of stored) if (t.seq! <= target) best = t;
  return best ?? stored.find((t) => t.seq! > target);
}
