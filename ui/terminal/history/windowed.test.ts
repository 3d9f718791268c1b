import { describe, expect, it } from "vitest";
import { createFeedStore, mergeOlder, RING_CAP, type StoredFrame } from "../screen/feedStore";
import type { StoredEvent } from "../wire/records";
import { CACHE_KEY, DEFAULT_WINDOW, planAttach, readTailSettings, TAIL_KEY } from "./attachPlan";
import { loadEarlier } from "./backfill";

const storage = (values: Record<string, string>) => ({ getItem: (k: string) => values[k] ?? null });
const user = (text: string) => ({ type: "user", message: { content: [{ type: "text", text }] } });
const answer = (text: string) => ({ type: "assistant", message: { content: [{ type: "text", text }] } });

describe("the attach plan", () => {
  it.each([
    ["on", { [TAIL_KEY]: "on", [`${TAIL_KEY}.window`]: "250.9" }, { on: true, window: 250, cache: false }],
    ["1, with the cache", { [TAIL_KEY]: "1", [CACHE_KEY]: "on" }, { on: true, window: DEFAULT_WINDOW, cache: true }],
    ["off with a bad window", { [TAIL_KEY]: "off", [`${TAIL_KEY}.window`]: "-3", [CACHE_KEY]: "0" }, { on: false, window: DEFAULT_WINDOW, cache: false }],
    ["anything else", { [TAIL_KEY]: "yes", [CACHE_KEY]: "yes" }, { on: false, window: DEFAULT_WINDOW, cache: false }],
  ])("reads the switch %s", (_name, values, settings) => {
    expect(readTailSettings(storage(values))).toEqual(settings);
  });

  const on = { on: true, window: 4000, cache: true };
  const off = { on: false, window: 4000, cache: true };
  it.each([
    ["off, fresh: the whole history", off, 0, null, false, { mode: "full", after: 0, windowed: false, retain: false }],
    ["off, held: after the cursor", off, 812, null, false, { mode: "resume", after: 812, windowed: false, retain: false }],
    ["on, held: after the cursor, windowed as it is", on, 7000, null, true, { mode: "resume", after: 7000, windowed: true, retain: true }],
    ["on, head unknown: the whole history", on, 0, null, false, { mode: "full", after: 0, windowed: false, retain: false }],
    ["on, head 10000: the last 4000", on, 0, 10000, false, { mode: "windowed", after: 6000, windowed: true, retain: true }],
    ["on, head 3000: all of it, kept", on, 0, 3000, false, { mode: "full", after: 0, windowed: false, retain: true }],
  ])("%s", (_name, settings, cursor, head, windowedNow, plan) => {
    expect(planAttach(settings, cursor, head, windowedNow)).toEqual(plan);
  });

  it.each([
    ["a cached window", { fromSeq: 5000, lastSeq: 9000 }, { mode: "revived", after: 9000, windowed: true, retain: true }],
    ["a cache from the start", { fromSeq: 0, lastSeq: 300 }, { mode: "revived", after: 300, windowed: false, retain: true }],
  ])("on, fresh, with %s: revived after it", (_name, cached, plan) => {
    expect(planAttach(on, 0, 9100, false, cached)).toEqual(plan);
    // A feed that holds events resumes after its own cursor whatever is cached.
    expect(planAttach(on, 9050, 9100, false, cached).mode).toBe("resume");
  });
});

describe("a windowed feed", () => {
  /** A feed seeded at 100 that applied a tool result without its call, then a turn and its answer. */
  function windowed() {
    const store = createFeedStore();
    store.seed("k", 100, true, true);
    store.control("k", { t: "replay_start", after_seq: 100, head_seq: 103 });
    store.stored("k", 101, { type: "user", message: { content: [{ type: "tool_result", tool_use_id: "gone", content: "orphan" }] } });
    store.stored("k", 102, answer("the end of an older answer"));
    store.stored("k", 103, user("second request"));
    store.stored("k", 104, answer("done"));
    store.control("k", { t: "replay_done" });
    return store;
  }

  it("starts at its window, keeps what it applies and begins with the first turn", () => {
    const store = windowed();
    const feed = store.get("k");
    expect(feed).toMatchObject({ windowed: true, windowStart: 100, lastSeq: 104, retain: true, ringCovers: true, live: true });
    expect(feed.items.map((i) => i.kind)).toEqual(["user", "assistant"]);
    expect(store.ringSize("k")).toBe(4);
    expect(store.canBackfill("k")).toBe(true);
  });

  it("pages the window before it in, folding everything afresh from the first turn", async () => {
    const store = windowed();
    const older: StoredEvent[] = [
      { seq: 60, kind: "event", created_at: "", payload: JSON.stringify(answer("before the first turn")) },
      { seq: 61, kind: "event", created_at: "", payload: JSON.stringify(user("first request")) },
      { seq: 62, kind: "event", created_at: "", payload: "not json" },
      { seq: 101, kind: "event", created_at: "", payload: JSON.stringify(answer("already held")) },
    ];
    const asked: number[] = [];
    await loadEarlier(store, "k", async (after) => (asked.push(after), after === 60 ? older : []), 40);
    expect(asked[0]).toBe(60);
    const feed = store.get("k");
    expect(feed).toMatchObject({ windowStart: 60, windowed: true, atRingCap: false });
    expect(feed.items.filter((i) => i.kind === "user").map((i) => (i as { text: string }).text)).toEqual(["first request", "second request"]);
    expect(store.ringSize("k")).toBe(6);
  });

  it("holds a fetch cut short by a short page until a later one closes the gap", async () => {
    const store = windowed();
    const before = store.get("k");
    const event = (seq: number, body: object, created_at = ""): StoredEvent => ({ seq, kind: "event", created_at, payload: JSON.stringify(body) });
    // The service stops after 61, though 62..100 exist.
    const first = [event(60, user("first request")), event(61, answer("early answer"))];
    const asked: number[] = [];
    await loadEarlier(store, "k", async (after) => (asked.push(after), after === 59 ? first : []), 41);
    expect(asked).toEqual([59]);
    // Nothing is folded across the gap: the feed and its window are as they were, still offering more.
    expect(store.get("k")).toBe(before);
    expect(store.canBackfill("k")).toBe(true);

    // The next backfill resumes where the short one stopped.
    const rest = [event(62, answer("the rest of it")), ...Array.from({ length: 38 }, (_, i) => event(63 + i, answer(`filler ${i}`)))];
    await loadEarlier(store, "k", async (after) => (asked.push(after), after === 61 ? rest : []), 41);
    expect(asked).toEqual([59, 61]);
    const feed = store.get("k");
    expect(feed).toMatchObject({ windowStart: 59, windowed: true });
    expect(feed.items.filter((i) => i.kind === "user").map((i) => (i as { text: string }).text)).toEqual(["first request", "second request"]);
    expect(store.ringSize("k")).toBe(2 + 39 + 4);
  });

  it("dates jobs folded from older history by the fetched events' times", async () => {
    const store = createFeedStore((_key, seq) => (seq === 90 ? Date.parse("2026-01-01T00:00:00Z") : undefined));
    store.seed("k", 100, true, true);
    store.control("k", { t: "replay_start", after_seq: 100, head_seq: 101 });
    store.stored("k", 101, user("now"));
    store.control("k", { t: "replay_done" });
    const hydrated: Array<Record<number, string>> = [];
    const started = { type: "system", subtype: "task_started", task_id: "old" };
    const filler = (seq: number): StoredEvent => ({ seq, kind: "event", created_at: "", payload: JSON.stringify(answer(`${seq}`)) });
    const page = async (after: number): Promise<StoredEvent[]> =>
      after === 60 ? [{ seq: 90, kind: "event", created_at: "2026-01-01T00:00:00Z", payload: JSON.stringify(started) }, ...[98, 99, 100].map(filler)] : [];
    await loadEarlier(store, "k", page, 40, { hydrate: (_key, times) => void hydrated.push(times) });
    expect(hydrated).toEqual([{ 90: "2026-01-01T00:00:00Z" }]);
    expect(store.get("k").jobs[0]).toMatchObject({ taskId: "old", lastFrameAt: Date.parse("2026-01-01T00:00:00Z") });
  });

  it("a failed page changes nothing", async () => {
    const store = windowed();
    const before = store.get("k");
    await expect(loadEarlier(store, "k", () => Promise.reject(new Error("service down")), 40)).rejects.toThrow("service down");
    expect(store.get("k")).toBe(before);
  });

  it("paging that reaches the ring's cap keeps the newest events and offers no more", () => {
    const ring: StoredFrame[] = Array.from({ length: RING_CAP - 5 }, (_, i) => ({ seq: 1000 + i, event: answer(`${i}`) }));
    const older: StoredFrame[] = Array.from({ length: 10 }, (_, i) => ({ seq: 990 + i, event: answer(`o${i}`) }));
    const merged = mergeOlder(ring, older, 900);
    expect(merged.capped).toBe(true);
    expect(merged.ring).toHaveLength(RING_CAP);
    expect(merged.ring[0]!.seq).toBe(995);
    expect(merged.windowStart).toBe(994);
    expect(mergeOlder(ring.slice(0, 3), older, 900)).toMatchObject({ capped: false, windowStart: 900 });
  });

  it("another session under the same slug keeps nothing of the old one, its ring included", () => {
    const store = windowed();
    store.bind("k", "id-1");
    expect(store.ringSize("k")).toBe(4);
    store.bind("k", "id-2");
    expect(store.ringSize("k")).toBe(0);
    expect(store.get("k")).toMatchObject({ workSessionId: "id-2", lastSeq: 0, items: [] });
  });

  it("parking drops the ring, so a parked feed pages no more", () => {
    const store = windowed();
    store.park("k");
    expect(store.ringSize("k")).toBe(0);
    expect(store.canBackfill("k")).toBe(false);
  });
});
