import { describe, expect, it } from "vitest";
import type { StoredEvent } from "../wire/records";
import { createEventTimes, MAX_LOOKUPS } from "./eventTimes";

/** A lookup whose answers the test gives, one pending promise per asked number. */
function fakeLookup() {
  const asked: Array<{ after: number; answer: (events: StoredEvent[]) => void; fail: () => void }> = [];
  const lookup = (_slug: string, after: number) =>
    new Promise<StoredEvent[]>((resolve, reject) => asked.push({ after, answer: resolve, fail: () => reject(new Error("down")) }));
  return { asked, lookup };
}
const stored = (seq: number, created_at = `2026-12-16T10:0${seq % 10}:00Z`): StoredEvent => ({ seq, kind: "event", created_at, payload: "{}" });
const settle = () => new Promise((r) => setTimeout(r, 0));

describe("event times", () => {
  it("looks up at most six numbers at a time and the rest on a later call", async () => {
    const { asked, lookup } = fakeLookup();
    const times = createEventTimes(lookup);
    times.resolve("k", "s", [0, -1, 1, 2, 3, 4, 5, 6, 7, 8]);
    expect(asked.map((a) => a.after)).toEqual([0, 1, 2, 3, 4, 5]);
    times.resolve("k", "s", [7, 8]);
    expect(asked).toHaveLength(MAX_LOOKUPS);
    asked[0]!.answer([stored(1)]);
    await settle();
    times.resolve("k", "s", [7, 8]);
    expect(asked.map((a) => a.after).slice(MAX_LOOKUPS)).toEqual([6]);
  });

  it.each([
    ["the event itself", (a: { answer: (e: StoredEvent[]) => void }) => a.answer([stored(5, "2026-12-16T09:30:00Z")]), "2026-12-16T09:30:00Z", false],
    ["a later event (the asked one is gone)", (a: { answer: (e: StoredEvent[]) => void }) => a.answer([stored(9)]), undefined, false],
    ["nothing", (a: { answer: (e: StoredEvent[]) => void }) => a.answer([]), undefined, false],
    ["a failure", (a: { fail: () => void }) => a.fail(), undefined, true],
  ])("an answer of %s", async (_name, reply, time, askedAgain) => {
    const { asked, lookup } = fakeLookup();
    const times = createEventTimes(lookup);
    let heard = 0;
    times.subscribe("k", () => heard++);
    times.resolve("k", "s", [5]);
    reply(asked[0]! as never);
    await settle();
    expect(times.timeOf("k", 5)).toBe(time);
    expect(heard).toBe(1);
    times.resolve("k", "s", [5]);
    // Known and missing numbers are never asked again; a failed lookup may be.
    expect(asked.length > 1).toBe(askedAgain);
  });

  it("hydrating keeps the times already known and wakes readers only for new ones", () => {
    const times = createEventTimes(fakeLookup().lookup);
    let heard = 0;
    times.subscribe("k", () => heard++);
    times.hydrate("k", { 3: "2026-12-16T08:00:00Z" });
    times.hydrate("k", { 3: "2026-12-16T23:59:00Z" });
    expect(times.timeOf("k", 3)).toBe("2026-12-16T08:00:00Z");
    expect(heard).toBe(1);
    expect(times.timeOf("other", 3)).toBeUndefined();
    times.clear("k");
    expect(times.timeOf("k", 3)).toBeUndefined();
  });
});
