// The staged compaction display: four steps on a fixed timeline; the request is made at its end.

export const COMPACTION_STEPS = [
  { title: "Scanning the thread", note: (l: number) => `${l} messages · ${l * 180 + 420} tokens` },
  { title: "Extracting key decisions & facts", note: () => "keeping what matters" },
  { title: "Distilling to a gist", note: () => "dropping filler & repetition" },
  { title: "Folding into memory", note: () => "linked to topic" },
] as const;

/** Milliseconds from the start at which step i becomes active; then all done; then finished. */
export const STEP_AT_MS = [260, 1160, 2060, 2960];
export const DONE_AT_MS = 3860;
export const FINISH_AT_MS = 4760;

export interface CompactionFrame {
  /** Index of the active step, -1 before the first. */
  active: number;
  done: boolean[];
  pct: number;
  title: string;
  subtitle: string;
}

/** Messages counted by the display: the real ones less the two kept, at least one. */
export function foldedCount(realMessages: number): number {
  return Math.max(1, realMessages - 2);
}

/** What the display shows at a time from its start. */
export function compactionFrame(elapsedMs: number, folded: number): CompactionFrame {
  if (elapsedMs >= DONE_AT_MS) {
    return { active: -1, done: [true, true, true, true], pct: 100, title: "Compacted", subtitle: `${folded} messages → 1 gist · kept in memory` };
  }
  let active = -1;
  for (let i = 0; i < STEP_AT_MS.length; i++) if (elapsedMs >= STEP_AT_MS[i]) active = i;
  return {
    active,
    done: STEP_AT_MS.map((_, i) => i < active),
    pct: active < 0 ? 0 : Math.round(((active + 0.4) / 4) * 100),
    title: active < 0 ? "Compacting context…" : COMPACTION_STEPS[active].title,
    subtitle: "reclaiming room to keep going",
  };
}
