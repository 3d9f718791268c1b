import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { QueryObserver, focusManager, onlineManager } from "@tanstack/react-query";
import { createQueryCache, createWorkspaceCaches } from "./queryCache";
import { ProblemError } from "./problem";

const problem = (status: number) => new ProblemError({ type: "about:blank", title: "x", status }, status);

beforeEach(() => {
  vi.useFakeTimers();
  focusManager.setFocused(true);
  onlineManager.setOnline(true);
});
afterEach(() => {
  focusManager.setFocused(undefined);
  onlineManager.setOnline(true);
  vi.useRealTimers();
});

function observe(queryFn: () => Promise<unknown>, extra: object = {}) {
  const cache = createQueryCache();
  cache.mount();
  const observer = new QueryObserver(cache, { queryKey: ["thing"], queryFn, ...extra });
  const unsubscribe = observer.subscribe(() => {});
  return { cache, observer, unsubscribe };
}

describe("retry policy", () => {
  it.each([
    ["a client problem (404)", problem(404), [0]],
    ["a rate limit (429)", problem(429), [0]],
    ["a server problem (503)", problem(503), [0, 1000, 3000]],
    ["a network error", new TypeError("Failed to fetch"), [0, 1000, 3000]],
    ["a decoding error", new SyntaxError("Unexpected token"), [0, 1000, 3000]],
  ])("%s: attempts at the expected times", async (_n, error, times) => {
    const start = Date.now();
    const attempts: number[] = [];
    const { observer, unsubscribe } = observe(async () => {
      attempts.push(Date.now() - start);
      throw error;
    });
    await vi.advanceTimersByTimeAsync(10_000);
    expect(attempts).toEqual(times);
    expect(observer.getCurrentResult().error).toBe(error);
    unsubscribe();
  });

  it("holds a retry that falls due while the page is hidden until it is visible", async () => {
    let attempts = 0;
    const { unsubscribe } = observe(async () => {
      attempts++;
      throw problem(500);
    });
    await vi.advanceTimersByTimeAsync(10);
    focusManager.setFocused(false);
    await vi.advanceTimersByTimeAsync(10_000);
    expect(attempts).toBe(1);
    focusManager.setFocused(true);
    await vi.advanceTimersByTimeAsync(10_000);
    expect(attempts).toBe(3);
    unsubscribe();
  });

  it("never retries a mutation", async () => {
    const cache = createQueryCache();
    const fn = vi.fn(async () => {
      throw problem(503);
    });
    const run = cache.getMutationCache().build(cache, { mutationFn: fn }).execute(undefined);
    await expect(run).rejects.toBeInstanceOf(ProblemError);
    await vi.advanceTimersByTimeAsync(10_000);
    expect(fn).toHaveBeenCalledTimes(1);
  });
});

describe("freshness and polling", () => {
  it("serves a fresh entry without a request and refetches a stale one for a new view", async () => {
    const fn = vi.fn(async () => "v");
    const { cache, unsubscribe } = observe(fn);
    await vi.advanceTimersByTimeAsync(10);
    const second = new QueryObserver(cache, { queryKey: ["thing"], queryFn: fn });
    const off2 = second.subscribe(() => {});
    await vi.advanceTimersByTimeAsync(10);
    expect(fn).toHaveBeenCalledTimes(1);
    off2();
    await vi.advanceTimersByTimeAsync(5000);
    const third = new QueryObserver(cache, { queryKey: ["thing"], queryFn: fn });
    const off3 = third.subscribe(() => {});
    await vi.advanceTimersByTimeAsync(10);
    expect(fn).toHaveBeenCalledTimes(2);
    off3();
    unsubscribe();
  });

  it("does not refetch when the window regains focus", async () => {
    const fn = vi.fn(async () => "v");
    const { unsubscribe } = observe(fn);
    await vi.advanceTimersByTimeAsync(6000);
    focusManager.setFocused(false);
    focusManager.setFocused(true);
    await vi.advanceTimersByTimeAsync(10);
    expect(fn).toHaveBeenCalledTimes(1);
    unsubscribe();
  });

  it("polls only while the page is visible", async () => {
    const fn = vi.fn(async () => "v");
    const { unsubscribe } = observe(fn, { refetchInterval: 10_000 });
    await vi.advanceTimersByTimeAsync(25_000);
    expect(fn).toHaveBeenCalledTimes(3);
    focusManager.setFocused(false);
    await vi.advanceTimersByTimeAsync(60_000);
    expect(fn).toHaveBeenCalledTimes(3);
    unsubscribe();
  });

  it("drops an entry five minutes after its last view goes away", async () => {
    const { cache, unsubscribe } = observe(async () => "v");
    await vi.advanceTimersByTimeAsync(10);
    unsubscribe();
    await vi.advanceTimersByTimeAsync(5 * 60_000 - 100);
    expect(cache.getQueryData(["thing"])).toBe("v");
    await vi.advanceTimersByTimeAsync(200);
    expect(cache.getQueryData(["thing"])).toBeUndefined();
  });
});

describe("per-workspace caches", () => {
  it("gives each workspace key its own lasting cache", () => {
    const forWorkspace = createWorkspaceCaches();
    const none = forWorkspace(null);
    const fresh = forWorkspace("new");
    const a = forWorkspace("ws_a");
    expect(new Set([none, fresh, a, forWorkspace("ws_b")]).size).toBe(4);
    a.setQueryData(["health"], { status: "ok" });
    forWorkspace("ws_b");
    expect(forWorkspace("ws_a")).toBe(a);
    expect(forWorkspace("ws_a").getQueryData(["health"])).toEqual({ status: "ok" });
    expect(forWorkspace(null)).toBe(none);
  });
});
