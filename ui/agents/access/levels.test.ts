import { describe, expect, it } from "vitest";
import type { AccessDocument, AccessTrack } from "../records";
import { filterTracks, grantedCount, modeSummary, nextMode, openResources, resourceGlyph, trackColour, trackInitials, trackLevel, trackList } from "./levels";

const res = (name: string) => ({ name, detail: "", icon: "git" });
const core: AccessTrack = { key: "core", name: "Halcyr Core", kind: "product", resources: [res("GitHub"), res("Postgres"), res("canonry")] };
const bare: AccessTrack = { key: "ops", name: "ops-runbooks", kind: "ops", resources: [] };
const doc = (modes: Record<string, string>, tracks: AccessTrack[] = [core]): AccessDocument => ({ projects: tracks, access: { core: modes } });

describe("access levels", () => {
  it.each([
    [{}, "none", 0],
    [{ GitHub: "none", Postgres: "bogus" }, "none", 0],
    [{ GitHub: "read" }, "r", 1],
    [{ GitHub: "read", canonry: "write" }, "w", 2],
    [{ Removed: "write" }, "none", 0],
  ])("modes %j give level %s with %i granted", (modes, level, granted) => {
    expect(trackLevel(doc(modes), core)).toBe(level);
    expect(grantedCount(doc(modes), core)).toEqual({ granted, total: 3 });
  });

  it.each([
    [[], { none: false, read: false, write: false }, { none: 0, read: 0, write: 0 }],
    [["read", "read", "read"], { none: false, read: true, write: false }, { none: 0, read: 3, write: 0 }],
    [["none", "none"], { none: true, read: false, write: false }, { none: 2, read: 0, write: 0 }],
    [["write", "read", "none"], { none: false, read: false, write: false }, { none: 1, read: 1, write: 1 }],
  ] as const)("modes %j mark %j", (modes, marked, counts) => {
    expect(modeSummary(modes)).toEqual({ marked, counts });
  });

  it.each([["none", "read"], ["read", "write"], ["write", "none"]] as const)("cycles %s → %s", (a, b) => expect(nextMode(a)).toBe(b));

  it.each([
    ["branch", "branch"], ["git", "branch"], ["flag", "flag"], ["logs", "flag"], ["doc", "doc"], ["spec", "doc"],
    ["layers", "layers"], ["vector", "layers"], ["db", "db"], ["api", "code"], ["other", "layers"], [undefined, "layers"],
  ])("icon %j draws %s", (icon, glyph) => expect(resourceGlyph(icon)).toBe(glyph));
});

describe("track list", () => {
  it("adds every listed project the document lacks, once, with no resources", () => {
    const projects = [
      { key: "core", name: "Halcyr Core", kind: "product" },
      { key: "ops", name: "ops-runbooks", kind: "ops" },
      { key: "ops", name: "ops-runbooks", kind: "ops" },
    ];
    expect(trackList(doc({}), projects)).toEqual([core, bare]);
    expect(trackList(undefined, projects).map((t) => t.key)).toEqual(["core", "ops"]);
  });

  it.each([
    [0, "#F2884E"], [5, "#71BEFD"], [6, "#F2884E"], [13, "#7C8CF8"],
  ])("track %i has colour %s", (i, c) => expect(trackColour(i)).toBe(c));

  it.each([["Halcyr Core", "HC"], ["ops-runbooks", "OR"], ["one", "O"], ["a b c", "AB"]])("%s → %s", (n, i) => expect(trackInitials(n)).toBe(i));

  it("filters by name or initials and keeps each track's position", () => {
    const tracks = [core, bare];
    expect(filterTracks(tracks, "or").map((t) => t.index)).toEqual([0, 1]);
    expect(filterTracks(tracks, "RUN").map((t) => t.index)).toEqual([1]);
    expect(filterTracks(tracks, "zzz")).toEqual([]);
  });

  it("lets the project's integrations replace the track's resources only when there are any", () => {
    expect(openResources(core, [res("Jira")]).map((r) => r.name)).toEqual(["Jira"]);
    expect(openResources(core, [])).toBe(core.resources);
    expect(openResources(core, undefined)).toBe(core.resources);
  });
});
