import { describe, expect, it } from "vitest";
import type { KnowledgeNote } from "./records";
import { groupByFolder, labelOpacity, labelShown, labelText, linkStyle, neighbourhood, noteMatches, noteOpacity, vaultGrid, type Emphasis } from "./vaultRules";

const note = (id: string, folder: string, title = id): KnowledgeNote => ({ id, title, folder, path: `agents/x/${folder}/${id}.md`, excerpt: "", refs: [], hub: false, links: 0 });

describe("folder grouping", () => {
  it("orders the known folders first, the rest as answered, notes by title", () => {
    const folders = [
      { key: "zeta", label: "Zeta", count: 1 },
      { key: "sessions", label: "Sessions", count: 1 },
      { key: "alpha", label: "Alpha", count: 1 },
      { key: "root", label: "Root", count: 2 },
    ];
    const notes = [note("r2", "root", "Beta"), note("r1", "root", "alpha"), note("s", "sessions"), note("z", "zeta"), note("a", "alpha"), note("u", "unlisted")];
    const groups = groupByFolder(folders, notes);
    expect(groups.map((g) => g.key)).toEqual(["root", "sessions", "zeta", "alpha", "unlisted"]);
    expect(groups[0].notes.map((n) => n.title)).toEqual(["alpha", "Beta"]);
    expect(groups.at(-1)!.count).toBe(1);
  });

  it("an empty vault has no groups", () => {
    expect(groupByFolder([], [])).toEqual([]);
  });
});

describe("filter", () => {
  it.each([
    ["api in the id", { search: "api", folder: null }, note("api-retries", "knowledge", "Retries"), true],
    ["API in the title, any case", { search: "api", folder: null }, note("n1", "knowledge", "Public API rules"), true],
    ["neither", { search: "api", folder: null }, note("n1", "knowledge", "Caching"), false],
    ["folder only", { search: "", folder: "inbox" }, note("n1", "inbox"), true],
    ["other folder", { search: "", folder: "inbox" }, note("n1", "books"), false],
    ["both must hold", { search: "api", folder: "inbox" }, note("api", "books"), false],
    ["blank search matches all", { search: "  ", folder: null }, note("n1", "books"), true],
  ])("%s", (_name, filter, n, matches) => {
    expect(noteMatches(n, filter)).toBe(matches);
  });
});

describe("emphasis", () => {
  const links = [
    [0, 1],
    [1, 2],
    [3, 4],
  ] as const;
  const near = neighbourhood(1, links);
  const none: Emphasis = { near: null, matches: null };
  const focused: Emphasis = { near, matches: null };
  const filtered: Emphasis = { near: null, matches: [true, false, false, false, false] };

  it("the neighbourhood is the focus and its linked notes", () => {
    expect([...near].sort()).toEqual([0, 1, 2]);
    expect(neighbourhood(-1, links).size).toBe(0);
  });

  it.each([
    ["plain", 3, 4, none, 0.3, 0.6],
    ["inside the focus", 0, 1, focused, 0.6, 1],
    ["half inside the focus", 1, 3, focused, 0.07, 0.6],
    ["a matching end", 0, 1, filtered, 0.3, 0.6],
    ["no matching end", 3, 4, filtered, 0.075, 0.6],
  ])("link %s", (_name, a, b, e, opacity, width) => {
    const s = linkStyle(a, b, e);
    expect(s.opacity).toBeCloseTo(opacity, 9);
    expect(s.width).toBe(width);
  });

  it.each([
    ["plain", 3, none, 1],
    ["not matching", 3, filtered, 0.12],
    ["matching", 0, filtered, 1],
    ["outside the focus", 3, focused, 0.3],
    ["inside the focus", 2, focused, 1],
    ["outside and not matching", 3, { near, matches: [false, false, false, false, false] }, 0.12],
  ])("note %s", (_name, i, e, opacity) => {
    expect(noteOpacity(i, e)).toBe(opacity);
  });

  it.each([
    [3, true, none, 1],
    [3, false, none, 0.62],
    [1, false, focused, 1],
    [3, true, focused, 0.22],
  ])("label of %i (hub %s)", (i, hub, e, opacity) => {
    expect(labelOpacity(i, hub, e)).toBe(opacity);
  });
});

describe("labels", () => {
  it.each([
    ["short", "short"],
    ["exactly twenty-six chars!!", "exactly twenty-six chars!!"],
    ["twenty-seven characters ok", "twenty-seven characters ok"],
    ["a title that is much too long to draw", "a title that is much too …"],
    ["<b>markup</b> stays text", "<b>markup</b> stays text"],
  ])("%j is drawn %j", (title, label) => {
    expect(labelText(title)).toBe(label);
    expect(Array.from(labelText(title)).length).toBeLessThanOrEqual(26);
  });

  it.each([
    [-60, 0, 1, true],
    [-61, 0, 1, false],
    [860, 616, 1, true],
    [400, 617, 1, false],
    [400, 300, 0.14, false],
    [400, 300, 0.15, true],
  ])("at (%i, %i) with opacity %f shown: %s", (x, y, opacity, shown) => {
    expect(labelShown(x, y, 800, 600, opacity)).toBe(shown);
  });
});

describe("the grid", () => {
  it.each([
    // scale, translation, canvas → spacing and the line through (x, y), or none
    { view: { scale: 1, tx: 0, ty: 0 }, w: 800, h: 600, grid: { spacing: 22, x: 400 % 22, y: 300 % 22 } },
    { view: { scale: 0.5, tx: 7, ty: -3 }, w: 800, h: 600, grid: { spacing: 11, x: 407 % 11, y: 297 % 11 } },
    // A translation far to the left or up still puts the line inside the first cell.
    { view: { scale: 1, tx: -1000, ty: -700 }, w: 800, h: 600, grid: { spacing: 22, x: 22 - (600 % 22), y: 22 - (400 % 22) } },
    { view: { scale: 2, tx: 0, ty: 0 }, w: 88, h: 44, grid: { spacing: 44, x: 0, y: 22 } },
    // Lines 6.6 px apart are drawn; 6 px or closer are not.
    { view: { scale: 0.3, tx: 0, ty: 0 }, w: 800, h: 600, grid: { spacing: 6.6, x: 400 % 6.6, y: 300 % 6.6 } },
    { view: { scale: 6 / 22, tx: 0, ty: 0 }, w: 800, h: 600, grid: null },
  ])("at scale $view.scale, moved by ($view.tx, $view.ty)", ({ view, w, h, grid }) => {
    const got = vaultGrid(view, w, h);
    if (grid === null) return expect(got).toBeNull();
    expect(got!.spacing).toBeCloseTo(grid.spacing);
    expect(got!.x).toBeCloseTo(grid.x);
    expect(got!.y).toBeCloseTo(grid.y);
  });
});
