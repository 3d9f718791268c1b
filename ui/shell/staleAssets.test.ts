import { beforeEach, describe, expect, it, vi } from "vitest";
import { isStaleAssetError, reloadOnceForStaleAssets, RELOAD_FLAG } from "./staleAssets";

beforeEach(() => sessionStorage.clear());

describe("isStaleAssetError", () => {
  it.each([
    [new TypeError("Failed to fetch dynamically imported module: http://x/assets/a.js"), true],
    [new TypeError("Importing a module script failed."), true],
    [new Error("error loading dynamically imported module"), true],
    [new TypeError("Cannot read properties of undefined (reading '_result.default')"), true],
    [new TypeError("Failed to fetch"), false],
    [{ name: "TypeError", message: "Failed to fetch dynamically imported module" }, true],
    ["plain text", false],
  ])("%s → %s", (error, expected) => expect(isStaleAssetError(error)).toBe(expected));
});

describe("reloadOnceForStaleAssets", () => {
  it("reloads once per window, then lets the error show", () => {
    const reload = vi.fn();
    const reloader = { storage: () => sessionStorage, reload };
    const stale = new TypeError("Failed to fetch dynamically imported module");
    expect(reloadOnceForStaleAssets(new Error("bug"), reloader)).toBe(false);
    expect(reloadOnceForStaleAssets(stale, reloader)).toBe(true);
    expect(sessionStorage.getItem(RELOAD_FLAG)).toBe("1");
    expect(reloadOnceForStaleAssets(stale, reloader)).toBe(false);
    expect(reload).toHaveBeenCalledOnce();
  });
});
