// A window of each session's recent events kept on this device, so that reopening the application
// shows a session at once. Every failure of the local database is ignored: the feed works without.
import { getSession, subscribeSession } from "../../core/session";

export const CACHE_DB = "halcyr-tail-cache";
const STORE = "windows";
/** Frames kept per session, and sessions kept per workspace. */
export const CACHE_FRAMES = 3000;
export const CACHE_ENTRIES = 8;

export interface CacheFrame {
  seq: number;
  /** The event as JSON text. */
  raw: string;
}

export interface CacheEntry {
  key: string;
  workspace: string;
  slug: string;
  /** The session the events belong to: a new session reusing the slug never sees them. */
  workSessionId: string | null;
  /** The session's `transcript_purged_at` when the entry was made. */
  purgeStamp: string | null;
  /** The sequence number before the first cached frame. */
  fromSeq: number;
  lastSeq: number;
  frames: CacheFrame[];
  /** Creation times of the cached frames, by sequence number. */
  eventTimes: Record<string, string>;
  savedAt: number;
}

export const cacheKey = (workspace: string, slug: string): string => `${workspace}\u0000${slug}`;

/** The entry for the newest retained events; none when nothing could be kept. */
export function entryFrom(
  workspace: string,
  slug: string,
  ring: ReadonlyArray<{ seq: number; event: unknown }>,
  purgeStamp: string | null,
  timeOf: (seq: number) => string | undefined,
  now: number,
  workSessionId: string | null = null,
): CacheEntry | null {
  const frames: CacheFrame[] = [];
  for (const f of ring.slice(-CACHE_FRAMES)) {
    try {
      const raw = JSON.stringify(f.event);
      if (typeof raw === "string") frames.push({ seq: f.seq, raw });
    } catch {
      // An event that cannot be written as JSON is not kept.
    }
  }
  if (frames.length === 0) return null;
  const eventTimes: Record<string, string> = {};
  for (const f of frames) {
    const at = timeOf(f.seq);
    if (at) eventTimes[f.seq] = at;
  }
  return { key: cacheKey(workspace, slug), workspace, slug, workSessionId, purgeStamp, fromSeq: frames[0]!.seq - 1, lastSeq: frames.at(-1)!.seq, frames, eventTimes, savedAt: now };
}

/** A later purge wins; with the same purge, the entry reaching further. */
export function isNewer(candidate: CacheEntry, existing: CacheEntry): boolean {
  const a = candidate.purgeStamp ?? "";
  const b = existing.purgeStamp ?? "";
  return a > b || (a === b && candidate.lastSeq > existing.lastSeq);
}

/** Made for this very session (when it is known), under the same purge. */
export const sameSession = (entry: CacheEntry, workSessionId: string | null, purgeStamp: string | null): boolean =>
  (workSessionId === null || entry.workSessionId === workSessionId) && (entry.purgeStamp ?? "") === (purgeStamp ?? "");

/** Usable for a start: the same session and purge, not beyond its head, at most a window behind it. */
export function validEntry(entry: CacheEntry | null, purgeStamp: string | null, head: number | null, window: number, workSessionId: string | null = null): entry is CacheEntry {
  if (!entry || entry.frames.length === 0 || head === null) return false;
  return sameSession(entry, workSessionId, purgeStamp) && entry.lastSeq <= head && head - entry.lastSeq <= window;
}

// ---- the local database ----------------------------------------------------------------------

const done = <T>(request: IDBRequest<T>): Promise<T> =>
  new Promise((resolve, reject) => {
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error ?? new Error("local database request failed"));
  });

function openCache(): Promise<IDBDatabase> {
  const request = indexedDB.open(CACHE_DB, 1);
  request.onupgradeneeded = () => {
    const store = request.result.createObjectStore(STORE, { keyPath: "key" });
    store.createIndex("workspace", "workspace");
  };
  return done(request);
}

async function withStore<T>(mode: IDBTransactionMode, work: (store: IDBObjectStore) => Promise<T>): Promise<T> {
  const db = await openCache();
  try {
    const tx = db.transaction(STORE, mode);
    const finished = new Promise<void>((resolve, reject) => {
      tx.oncomplete = () => resolve();
      tx.onerror = () => reject(tx.error ?? new Error("local database transaction failed"));
      tx.onabort = () => reject(tx.error ?? new Error("local database transaction aborted"));
    });
    const result = await work(tx.objectStore(STORE));
    await finished;
    return result;
  } finally {
    db.close();
  }
}

export async function readEntry(workspace: string, slug: string): Promise<CacheEntry | null> {
  try {
    const found = await withStore("readonly", (store) => done(store.get(cacheKey(workspace, slug)) as IDBRequest<CacheEntry | undefined>));
    return found ?? null;
  } catch {
    return null;
  }
}

/** Stores the entry unless the one kept is as new; then keeps the workspace's eight newest. */
export async function writeEntry(entry: CacheEntry): Promise<void> {
  try {
    await withStore("readwrite", async (store) => {
      const existing = (await done(store.get(entry.key))) as CacheEntry | undefined;
      if (existing && !isNewer(entry, existing)) return;
      await done(store.put(entry));
      const all = (await done(store.index("workspace").getAll(entry.workspace))) as CacheEntry[];
      const oldest = all.sort((a, b) => b.savedAt - a.savedAt).slice(CACHE_ENTRIES);
      await Promise.all(oldest.map((e) => done(store.delete(e.key))));
    });
  } catch {
    // The feed works without the cache.
  }
}

export async function clearCache(): Promise<void> {
  try {
    await withStore("readwrite", (store) => done(store.clear()));
  } catch {
    // Nothing to clear, or no database on this device.
  }
}

/**
 * The cache belongs to one sign-in and one workspace: it is cleared when the token goes away and
 * when the active workspace changes from one to another or to none.
 */
export function installCacheReset(clear: () => Promise<void> = clearCache): () => void {
  const real = (w: string | null) => (w && w !== "new" ? w : null);
  let before = getSession();
  return subscribeSession(() => {
    const now = getSession();
    const signedOut = !!before.accessToken && !now.accessToken;
    const moved = real(before.activeWorkspaceId) !== null && real(now.activeWorkspaceId) !== real(before.activeWorkspaceId);
    before = now;
    if (signedOut || moved) void clear();
  });
}
