import { afterEach, describe, expect, it, vi } from "vitest";
import { isInsideHost, openExternal } from "./bridge";

afterEach(() => {
  delete window.__KESTROW_HOST__;
});

describe("openExternal", () => {
  it("is false at once outside the host", async () => {
    expect(isInsideHost()).toBe(false);
    expect(await openExternal("https://example.com/")).toBe(false);
  });

  it.each([
    ["resolves", () => Promise.resolve(null), true],
    ["refuses", () => Promise.reject(new Error("url not allowed by scope")), false],
  ])("inside the host, an opener that %s gives %s", async (_n, answer, expected) => {
    const invoke = vi.fn(answer);
    window.__KESTROW_HOST__ = { invoke };
    expect(isInsideHost()).toBe(true);
    expect(await openExternal("https://example.com/a")).toBe(expected);
    expect(invoke).toHaveBeenCalledWith("open_url", { url: "https://example.com/a", with: null });
  });
});
