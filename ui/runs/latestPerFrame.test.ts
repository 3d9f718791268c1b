import { describe, expect, it } from "vitest";
import { latestPerFrame } from "./latestPerFrame";

/** A frame clock driven by the test. */
function frames() {
  let queued: Array<() => void> = [];
  return {
    schedule: (run: () => void) => {
      queued.push(run);
      return () => (queued = queued.filter((r) => r !== run));
    },
    tick: () => {
      const due = queued;
      queued = [];
      for (const run of due) run();
    },
    pending: () => queued.length,
  };
}

describe("latestPerFrame", () => {
  it.each<[string, (b: ReturnType<typeof latestPerFrame<number>>, clock: ReturnType<typeof frames>) => void, number[]]>([
    ["many values before a frame deliver the newest once", (b, clock) => (b.push(1), b.push(2), b.push(3), clock.tick()), [3]],
    ["values in two frames deliver twice", (b, clock) => (b.push(1), clock.tick(), b.push(2), clock.tick()), [1, 2]],
    ["a frame with nothing new delivers nothing", (b, clock) => (b.push(1), clock.tick(), clock.tick()), [1]],
    ["flush delivers now and the frame then has nothing", (b, clock) => (b.push(1), b.push(2), b.flush(), clock.tick()), [2]],
    ["cancel drops the waiting value", (b, clock) => (b.push(1), b.cancel(), clock.tick(), b.flush()), []],
    ["a value after cancel is delivered on the next frame", (b, clock) => (b.push(1), b.cancel(), b.push(5), clock.tick()), [5]],
  ])("%s", (_name, act, delivered) => {
    const clock = frames();
    const got: number[] = [];
    const batch = latestPerFrame<number>((v) => got.push(v), clock.schedule);
    act(batch, clock);
    expect(got).toEqual(delivered);
    expect(clock.pending()).toBe(0);
  });
});
