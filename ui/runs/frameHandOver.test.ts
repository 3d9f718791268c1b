import { afterEach, describe, expect, it, vi } from "vitest";
import { browserFrames, frameHandOver, type FrameScheduler } from "./frameHandOver";

/** Frames that come only when the test says so. */
function manualFrames() {
  const queue: Array<() => void> = [];
  const frames: FrameScheduler = {
    request(run) {
      queue.push(run);
      return () => {
        const at = queue.indexOf(run);
        if (at !== -1) queue.splice(at, 1);
      };
    },
  };
  return { frames, tick: () => queue.splice(0).forEach((run) => run()), waiting: () => queue.length };
}

describe("frameHandOver", () => {
  it("delivers only the newest of many ordinary values, once, on the next frame", () => {
    const got: number[] = [];
    const { frames, tick, waiting } = manualFrames();
    const h = frameHandOver<number>((v) => got.push(v), frames);
    for (let i = 1; i <= 50; i++) h.offer(i, false);
    expect(got).toEqual([]);
    expect(waiting()).toBe(1);
    tick();
    expect(got).toEqual([50]);
    tick();
    expect(got).toEqual([50]);
  });

  it("delivers an urgent value at once and drops the frame it made unnecessary", () => {
    const got: string[] = [];
    const { frames, tick, waiting } = manualFrames();
    const h = frameHandOver<string>((v) => got.push(v), frames);
    h.offer("event", false);
    h.offer("open", true);
    expect(got).toEqual(["open"]);
    expect(waiting()).toBe(0);
    h.offer("after", false);
    tick();
    expect(got).toEqual(["open", "after"]);
  });

  it("never delivers after cancel", () => {
    const got: number[] = [];
    const { frames, tick } = manualFrames();
    const h = frameHandOver<number>((v) => got.push(v), frames);
    h.offer(1, false);
    h.cancel();
    tick();
    expect(got).toEqual([]);
  });
});

describe("browserFrames", () => {
  afterEach(() => vi.useRealTimers());

  it("falls back to a timer when no frame comes (a hidden page), and runs once", () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "requestAnimationFrame", "cancelAnimationFrame"] });
    const run = vi.fn();
    browserFrames(100).request(run);
    vi.advanceTimersByTime(99);
    // Fake frames come every 16 ms: the frame wins.
    expect(run).toHaveBeenCalledTimes(1);
    vi.advanceTimersByTime(500);
    expect(run).toHaveBeenCalledTimes(1);
  });

  it("runs by the timer when frames never come", () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    const raf = vi.spyOn(globalThis, "requestAnimationFrame").mockImplementation(() => 0);
    const run = vi.fn();
    browserFrames(100).request(run);
    vi.advanceTimersByTime(99);
    expect(run).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(run).toHaveBeenCalledTimes(1);
    raf.mockRestore();
  });
});
