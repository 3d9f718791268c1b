// The narrow project screens' remembered open channel groups, kept in local storage as a JSON
// object of group name to open flag (open unless stored closed).
const OPEN_KEY = "halcyr_mobile_chopen";

export function readOpenGroups(): Record<string, boolean> {
  try {
    const raw = JSON.parse(window.localStorage.getItem(OPEN_KEY) ?? "null") as unknown;
    if (!raw || typeof raw !== "object" || Array.isArray(raw)) return {};
    return Object.fromEntries(Object.entries(raw as Record<string, unknown>).filter(([, v]) => typeof v === "boolean")) as Record<string, boolean>;
  } catch {
    return {};
  }
}

export function writeOpenGroups(open: Record<string, boolean>): void {
  try {
    window.localStorage.setItem(OPEN_KEY, JSON.stringify(open));
  } catch {
    // A blocked storage only forgets the open groups.
  }
}

const FINISHED = new Set(["completed", "cancelled"]);

/** Unfinished runs, then the finished (completed or cancelled) ones. */
export function splitRuns<T extends { status: string }>(runs: readonly T[]): { open: T[]; finished: T[] } {
  return { open: runs.filter((r) => !FINISHED.has(r.status)), finished: runs.filter((r) => FINISHED.has(r.status)) };
}
