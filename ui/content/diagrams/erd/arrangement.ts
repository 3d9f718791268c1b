import { sourceHash } from "../export/naming";
import { isPinLine, type ErdModel, type Point } from "./model";

export const ARRANGEMENT_PREFIX = "halcyr.erdpos.v1.";
export const ARRANGEMENT_LIMIT = 50;

export function withoutPins(source: string): string {
  return source
    .split(/\r\n|\r|\n/)
    .filter((line) => !isPinLine(line))
    .join("\n");
}

/** Pin lines do not change the key, so a pasted copy finds the same saved arrangement. */
export function arrangementKey(source: string): string {
  return ARRANGEMENT_PREFIX + sourceHash(withoutPins(source));
}

export function loadArrangement(storage: Storage | null, key: string): Record<string, Point> {
  try {
    const raw = storage?.getItem(key);
    if (!raw) return {};
    const value = JSON.parse(raw) as { positions?: unknown };
    const out: Record<string, Point> = {};
    if (value && typeof value.positions === "object" && value.positions) {
      for (const [id, p] of Object.entries(value.positions as Record<string, unknown>)) {
        const q = p as Partial<Point> | null;
        if (q && Number.isFinite(q.x) && Number.isFinite(q.y)) out[id] = { x: q.x!, y: q.y! };
      }
    }
    return out;
  } catch {
    return {};
  }
}

function savedAt(storage: Storage, key: string): number {
  try {
    const value = JSON.parse(storage.getItem(key) ?? "") as { savedAt?: unknown };
    return typeof value?.savedAt === "number" && Number.isFinite(value.savedAt) ? value.savedAt : 0;
  } catch {
    return 0;
  }
}

/** Stores the arrangement and keeps only the 50 most recently saved ones. Storage failures are ignored. */
export function saveArrangement(
  storage: Storage | null,
  key: string,
  positions: Record<string, Point>,
  now: number = Date.now(),
): void {
  if (!storage) return;
  try {
    storage.setItem(key, JSON.stringify({ positions, savedAt: now }));
    const keys: string[] = [];
    for (let i = 0; i < storage.length; i++) {
      const k = storage.key(i);
      if (k?.startsWith(ARRANGEMENT_PREFIX)) keys.push(k);
    }
    if (keys.length <= ARRANGEMENT_LIMIT) return;
    const aged = keys.map((k) => ({ k, at: savedAt(storage, k) })).sort((a, b) => a.at - b.at);
    for (const { k } of aged.slice(0, keys.length - ARRANGEMENT_LIMIT)) storage.removeItem(k);
  } catch {
    // A full or unavailable storage only loses the arrangement.
  }
}

export function removeArrangement(storage: Storage | null, key: string): void {
  try {
    storage?.removeItem(key);
  } catch {
    // ignored
  }
}

/** The text to copy: with a custom arrangement, the source without pins plus one pin per table. */
export function sourceWithPins(
  source: string,
  model: ErdModel,
  positions: Record<string, Point>,
  custom: boolean,
): string {
  if (!custom) return source;
  const lines = withoutPins(source).split("\n");
  while (lines.length > 0 && lines[lines.length - 1]!.trim() === "") lines.pop();
  const ids = model.tables.map((t) => t.id).sort((a, b) => (a < b ? -1 : a > b ? 1 : 0));
  for (const id of ids) {
    const p = positions[id];
    if (p) lines.push(`%% @pos ${id} ${Math.round(p.x)} ${Math.round(p.y)}`);
  }
  return lines.join("\n");
}

export function browserStorage(): Storage | null {
  try {
    return globalThis.localStorage ?? null;
  } catch {
    return null;
  }
}
