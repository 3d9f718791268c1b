import "fake-indexeddb/auto";
import { IDBFactory } from "fake-indexeddb";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { clearSession, setAccessToken, setActiveWorkspace } from "../../core/session";
import { CACHE_ENTRIES, CACHE_FRAMES, clearCache, entryFrom, installCacheReset, isNewer, readEntry, validEntry, writeEntry, type CacheEntry } from "./deviceCache";

beforeEach(() => {
  globalThis.indexedDB = new IDBFactory();
});

const entry = (over: Partial<CacheEntry> = {}): CacheEntry => ({
  key: "w\u0000s",
  workspace: "w",
  slug: "s",
  workSessionId: "id-1",
  purgeStamp: null,
  fromSeq: 10,
  lastSeq: 20,
  frames: [{ seq: 11, raw: "{}" }],
  eventTimes: {},
  savedAt: 0,
  ...over,
});

describe("a cache entry", () => {
  it("keeps the newest retained events that can be written, with their times", () => {
    const ring = Array.from({ length: CACHE_FRAMES + 2 }, (_, i) => ({ seq: i + 1, event: { type: "assistant", n: i } as unknown }));
    ring[CACHE_FRAMES] = { seq: CACHE_FRAMES + 1, event: { big: 1n } };
    const made = entryFrom("w", "s", ring, "2026-12-01T00:00:00Z", (seq) => (seq === 5 || seq === 3000 ? "2026-12-16T09:00:00Z" : undefined), 77)!;
    expect(made.frames).toHaveLength(CACHE_FRAMES - 1);
    expect(made).toMatchObject({ key: "w\u0000s", fromSeq: 2, lastSeq: CACHE_FRAMES + 2, purgeStamp: "2026-12-01T00:00:00Z", savedAt: 77, eventTimes: { 3000: "2026-12-16T09:00:00Z" } });
    expect(JSON.parse(made.frames[0]!.raw)).toEqual({ type: "assistant", n: 2 });
    expect(entryFrom("w", "s", [], null, () => undefined, 0)).toBeNull();
  });

  it.each([
    ["a later purge", entry({ purgeStamp: "2026-12-02" }), entry({ purgeStamp: "2026-12-01", lastSeq: 900 }), true],
    ["a purge where there was none", entry({ purgeStamp: "2026-12-02" }), entry({ lastSeq: 900 }), true],
    ["the same purge reaching further", entry({ lastSeq: 21 }), entry(), true],
    ["the same purge and end", entry(), entry(), false],
    ["an older purge reaching further", entry({ purgeStamp: "2026-12-01", lastSeq: 900 }), entry({ purgeStamp: "2026-12-02" }), false],
  ])("%s is newer: %s", (_name, candidate, existing, newer) => {
    expect(isNewer(candidate, existing)).toBe(newer);
  });

  it.each([
    ["the same purge, within a window of the head", entry(), null, 25, true],
    ["a purge that differs from the session's", entry({ purgeStamp: "2026-12-01" }), "2026-12-02", 25, false],
    ["a session purged since", entry(), "2026-12-02", 25, false],
    ["beyond the head", entry(), null, 19, false],
    ["more than a window behind", entry(), null, 20 + 4001, false],
    ["head unknown", entry(), null, null, false],
    ["no frames", entry({ frames: [] }), null, 25, false],
  ])("%s: valid %s", (_name, e, stamp, head, valid) => {
    expect(validEntry(e, stamp, head, 4000, "id-1")).toBe(valid);
  });

  it("is never used for another session reusing the slug", () => {
    expect(validEntry(entry(), null, 25, 4000, "id-2")).toBe(false);
    expect(validEntry(entry({ workSessionId: null }), null, 25, 4000, "id-1")).toBe(false);
  });
});

describe("the device database", () => {
  it("stores an entry, keeps a newer one over an older and reads nothing for another session", async () => {
    await writeEntry(entry({ lastSeq: 30 }));
    await writeEntry(entry({ lastSeq: 25, savedAt: 5 }));
    expect((await readEntry("w", "s"))?.lastSeq).toBe(30);
    expect(await readEntry("w", "other")).toBeNull();
    await clearCache();
    expect(await readEntry("w", "s")).toBeNull();
  });

  it("keeps a workspace's eight newest entries and leaves other workspaces alone", async () => {
    await writeEntry(entry({ key: "x\u0000s", workspace: "x", savedAt: 0 }));
    for (let i = 1; i <= CACHE_ENTRIES + 1; i++) await writeEntry(entry({ key: `w\u0000s${i}`, slug: `s${i}`, savedAt: i }));
    expect(await readEntry("w", "s1")).toBeNull();
    expect(await readEntry("w", "s2")).not.toBeNull();
    expect(await readEntry("w", `s${CACHE_ENTRIES + 1}`)).not.toBeNull();
    expect(await readEntry("x", "s")).not.toBeNull();
  });

  it("a database that cannot be opened reads nothing and writes nothing, without throwing", async () => {
    const broken = { open: () => { throw new Error("blocked"); } } as unknown as IDBFactory;
    globalThis.indexedDB = broken;
    await expect(readEntry("w", "s")).resolves.toBeNull();
    await expect(writeEntry(entry())).resolves.toBeUndefined();
    await expect(clearCache()).resolves.toBeUndefined();
  });
});

describe("clearing the cache", () => {
  afterEach(() => clearSession());

  it("on sign-out and when the workspace changes, not when the first workspace is named", () => {
    clearSession();
    const clear = vi.fn(() => Promise.resolve());
    const stop = installCacheReset(clear);
    setAccessToken("tok");
    setActiveWorkspace("new");
    setActiveWorkspace("ws1");
    expect(clear).not.toHaveBeenCalled();
    setActiveWorkspace("ws2");
    expect(clear).toHaveBeenCalledTimes(1);
    setAccessToken(null);
    expect(clear).toHaveBeenCalledTimes(2);
    stop();
  });
});
