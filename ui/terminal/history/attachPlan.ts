// Where a feed starts when its agent channel connects: after what it already holds, from the
// beginning of the history, or — with windowed attach on — only a recent window of it.

/** The switches, read from local storage at each connect. */
export interface TailSettings {
  /** Windowed attach. */
  on: boolean;
  /** The window W, in events. */
  window: number;
  /** A window of recent events is kept on this device. */
  cache: boolean;
}

export const TAIL_KEY = "halcyr.tailAttach";
export const CACHE_KEY = "halcyr.tailCache";
export const DEFAULT_WINDOW = 4000;

const switchOn = (value: string | null): boolean => value === "1" || value === "on";

export function readTailSettings(storage: Pick<Storage, "getItem"> | null): TailSettings {
  let on = false;
  let cache = false;
  let window = DEFAULT_WINDOW;
  try {
    on = switchOn(storage?.getItem(TAIL_KEY) ?? null);
    cache = switchOn(storage?.getItem(CACHE_KEY) ?? null);
    const w = Math.floor(Number(storage?.getItem(`${TAIL_KEY}.window`) ?? NaN));
    if (Number.isFinite(w) && w > 0) window = w;
  } catch {
    // Storage that cannot be read leaves the defaults.
  }
  return { on, window, cache };
}

/** The switches as this window's local storage holds them now. */
export function currentTailSettings(): TailSettings {
  let storage: Storage | null = null;
  try {
    storage = window.localStorage;
  } catch {
    // No storage: the defaults.
  }
  return readTailSettings(storage);
}

export type AttachMode = "resume" | "full" | "windowed" | "revived";

export interface AttachPlan {
  mode: AttachMode;
  /** The channel's `after_seq`. */
  after: number;
  windowed: boolean;
  /** Applied events are also kept in the ring, so older pages can be merged with them. */
  retain: boolean;
}

/** Whether the plan needs the session's head first: only a first connect with the switch on. */
export const needsHead = (settings: TailSettings, cursor: number): boolean => settings.on && cursor <= 0;

/** `cached` is a valid entry of the device cache, when there is one. */
export function planAttach(
  settings: TailSettings,
  cursor: number,
  head: number | null,
  windowedNow: boolean,
  cached: { fromSeq: number; lastSeq: number } | null = null,
): AttachPlan {
  if (!settings.on) return cursor > 0 ? { mode: "resume", after: cursor, windowed: false, retain: false } : { mode: "full", after: 0, windowed: false, retain: false };
  if (cursor > 0) return { mode: "resume", after: cursor, windowed: windowedNow, retain: true };
  if (head === null) return { mode: "full", after: 0, windowed: false, retain: false };
  if (cached) return { mode: "revived", after: cached.lastSeq, windowed: cached.fromSeq > 0, retain: true };
  const start = Math.max(0, head - settings.window);
  return start === 0 ? { mode: "full", after: 0, windowed: false, retain: true } : { mode: "windowed", after: start, windowed: true, retain: true };
}
