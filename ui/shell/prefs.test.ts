import { afterEach, describe, expect, it, vi } from "vitest";
import { applyDisplayPrefs, DEFAULT_PREFS, getPrefs, PREFS_KEY, reloadPrefs, subscribePrefs, updatePrefs, validatePrefs } from "./prefs";

afterEach(() => {
  localStorage.clear();
  reloadPrefs();
  document.documentElement.className = "";
  delete document.documentElement.dataset.density;
});

describe("validatePrefs", () => {
  it.each([
    ["nothing stored", null, {}],
    ["not an object", [1, 2], {}],
    ["a text", "compact", {}],
    ["valid fields kept", { reduceMotion: true, density: "compact", theme: "dim", dictationLang: "en-US" }, { reduceMotion: true, density: "compact", theme: "dim", dictationLang: "en-US" }],
    ["unknown density reads comfortable", { density: "cosy" }, {}],
    ["unknown theme reads dark", { theme: "light" }, {}],
    ["unknown language reads ru-RU", { dictationLang: "de-DE" }, {}],
    ["a flag that is not a boolean takes its default", { reduceMotion: "yes", emailDigests: 0 }, {}],
    ["a blank default model takes the default", { defaultModel: "  " }, {}],
    ["an empty default model takes the default", { defaultModel: "" }, {}],
    ["a model name is kept", { defaultModel: "Haiku" }, { defaultModel: "Haiku" }],
    ["a role that is not text takes the default", { role: 3 }, {}],
  ])("%s", (_name, stored, expected) => {
    expect(validatePrefs(stored)).toEqual({ ...DEFAULT_PREFS, ...expected });
  });
});

describe("the preferences store", () => {
  it("loads the stored record, field by field", () => {
    localStorage.setItem(PREFS_KEY, JSON.stringify({ reduceMotion: true, theme: 7 }));
    reloadPrefs();
    expect(getPrefs()).toEqual({ ...DEFAULT_PREFS, reduceMotion: true });
  });

  it("gives the defaults for an unreadable record", () => {
    localStorage.setItem(PREFS_KEY, "{not json");
    reloadPrefs();
    expect(getPrefs()).toEqual(DEFAULT_PREFS);
  });

  it("merges, writes the whole record, re-applies the markers, then tells listeners", () => {
    const seen: boolean[] = [];
    const stop = subscribePrefs(() => seen.push(document.documentElement.classList.contains("reduce-motion")));
    updatePrefs({ reduceMotion: true });
    stop();
    updatePrefs({ reduceMotion: false });
    expect(seen).toEqual([true]);
    expect(JSON.parse(localStorage.getItem(PREFS_KEY)!)).toEqual({ ...DEFAULT_PREFS, reduceMotion: false });
  });

  it("keeps working when storage refuses the write", () => {
    const spy = vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new Error("quota");
    });
    updatePrefs({ density: "compact" });
    spy.mockRestore();
    expect(getPrefs().density).toBe("compact");
    expect(document.documentElement.dataset.density).toBe("compact");
  });
});

describe("applyDisplayPrefs", () => {
  it.each([
    [{ reduceMotion: true, density: "compact" as const }, true, "compact"],
    [{ reduceMotion: false, density: "comfortable" as const }, false, "comfortable"],
  ])("%o", (fields, reduced, density) => {
    const root = document.createElement("html");
    root.classList.add("reduce-motion");
    applyDisplayPrefs({ ...DEFAULT_PREFS, ...fields }, root);
    expect(root.classList.contains("reduce-motion")).toBe(reduced);
    expect(root.dataset.density).toBe(density);
  });
});
