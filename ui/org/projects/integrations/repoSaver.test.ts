import { describe, expect, it, vi } from "vitest";
import { RepoSaver } from "./repoSaver";
import type { RepoEntry } from "./repoRules";

const set = (...names: string[]): RepoEntry[] => names.map((n, i) => ({ name: n, path: `g/${n}`, role: i ? "warm" : "primary", git_ref: "" }));

function deferred<T>() {
  let resolve!: (v: T) => void;
  let reject!: (e: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

const flush = () => new Promise((r) => setTimeout(r, 0));

describe("working-set saves", () => {
  it("sends one at a time, coalesces waiting sets and reports only the newest answer", async () => {
    const calls: { repos: RepoEntry[]; d: ReturnType<typeof deferred<RepoEntry[]>> }[] = [];
    const events = { saved: vi.fn(), failed: vi.fn(), busy: vi.fn() };
    const saver = new RepoSaver((repos) => {
      const d = deferred<RepoEntry[]>();
      calls.push({ repos, d });
      return d.promise;
    }, events);
    saver.save(set("a"));
    saver.save(set("a", "b"));
    saver.save(set("a", "b", "c"));
    expect(calls.map((c) => c.repos.length)).toEqual([1]);
    calls[0].d.resolve(set("a"));
    await flush();
    // The middle set was never sent; the last one goes next.
    expect(calls.map((c) => c.repos.length)).toEqual([1, 3]);
    expect(events.saved).not.toHaveBeenCalled();
    calls[1].d.resolve(set("a", "b", "c"));
    await flush();
    expect(events.saved).toHaveBeenCalledTimes(1);
    expect(events.saved.mock.calls[0][0]).toHaveLength(3);
    expect(events.busy.mock.calls.at(-1)).toEqual([false]);
  });

  it("reports a failure of the newest save, and ignores a failure a newer save replaced", async () => {
    const answers = [deferred<RepoEntry[]>(), deferred<RepoEntry[]>(), deferred<RepoEntry[]>()];
    let n = 0;
    const events = { saved: vi.fn(), failed: vi.fn(), busy: vi.fn() };
    const saver = new RepoSaver(() => answers[n++].promise, events);
    saver.save(set("a"));
    saver.save(set("b"));
    answers[0].reject(new Error("older"));
    await flush();
    expect(events.failed).not.toHaveBeenCalled();
    answers[1].reject(new Error("newest"));
    await flush();
    expect(events.failed).toHaveBeenCalledWith(new Error("newest"));
    saver.save(set("c"));
    answers[2].resolve(set("c"));
    await flush();
    expect(events.saved).toHaveBeenCalledWith(set("c"));
  });
});
