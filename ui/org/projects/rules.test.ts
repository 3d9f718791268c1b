import { describe, expect, it } from "vitest";
import type { Epic, ProjectSummary } from "./records";
import {
  canCreate,
  chipStatus,
  groupBySubArea,
  isFlat,
  matchProjects,
  productEpics,
  projectDot,
  projectFigures,
  railGroups,
  railLine,
  slugify,
  sortEpics,
  unassignedEpics,
  worktreeLabel,
} from "./rules";

const epic = (id: string, more: Partial<Epic> = {}): Epic => ({ id, ...more });
const project = (key: string, more: Partial<ProjectSummary> = {}): ProjectSummary => ({ key, name: key, kind: "", ...more });

describe("slugify", () => {
  it.each([
    ["Customer Portal!", "customer-portal"],
    ["  Ünïcode  Täst  ", "n-code-t-st"],
    ["--already--dashed--", "already-dashed"],
    ["a".repeat(63) + " b", "a".repeat(63)],
    ["", ""],
    ["!!!", ""],
  ])("%j → %j", (name, slug) => {
    expect(slugify(name)).toBe(slug);
  });

  it("never ends a cut slug in a dash", () => {
    for (let n = 55; n < 70; n++) expect(slugify("ab ".repeat(n))).not.toMatch(/-$/);
  });

  it.each([
    ["Name", "abc", true],
    ["Name", "ab", false],
    ["   ", "abc", false],
  ])("create button for %j with slug %j is %s", (name, slug, ok) => {
    expect(canCreate(name, slug)).toBe(ok);
  });
});

describe("project figures", () => {
  it.each([
    {
      name: "no epics: zero progress, flows unknown",
      p: project("a"),
      want: { epicsTotal: 0, epicsInFlight: 0, proposed: 0, worktrees: 0, flows: null, progress: 0 },
    },
    {
      name: "counted from the epics when the service gives no aggregate",
      p: project("b", {
        epics: [
          epic("1", { status: "in-flight", completion_pct: 50, flow_count: 2 }),
          epic("2", { status: "proposed", worktree: { branch: "f/x", merged: false } }),
          epic("3", { status: "closed", completion_pct: 100, worktree: { branch: "f/y", merged: true } }),
        ],
      }),
      want: { epicsTotal: 3, epicsInFlight: 2, proposed: 1, worktrees: 2, flows: 2, progress: 50 },
    },
    {
      name: "the service's aggregate wins",
      p: project("c", { epics: [epic("1", { status: "in-flight" })], aggregate_activity: { epics_total: 9, epics_in_flight: 4 } }),
      want: { epicsTotal: 9, epicsInFlight: 4 },
    },
  ])("$name", ({ p, want }) => {
    expect(projectFigures(p)).toMatchObject(want);
  });

  it.each([
    [{ worktrees: 1, progress: 100 }, "active"],
    [{ worktrees: 0, progress: 100 }, "done"],
    [{ worktrees: 0, progress: 99.6 }, "queued"],
  ] as const)("dot for %j is %s", (f, dot) => {
    expect(projectDot({ epicsTotal: 0, epicsInFlight: 0, proposed: 0, flows: null, products: 0, ...f })).toBe(dot);
  });

  it("writes the rail line with singulars for exactly one", () => {
    const p = project("d", { products: [{ product_id: "p", name: "P" }], epics: [epic("1", { completion_pct: 33.5, worktree: {} })] });
    expect(railLine(projectFigures(p))).toBe("1 product · 1 worktree · 34%");
    expect(railLine(projectFigures(project("e")))).toBe("0 products · 0 worktrees · 0%");
  });
});

describe("epics", () => {
  it("sorts by status, unknown last, equal statuses keep their order", () => {
    const list = ["parked", "weird", "closed", "proposed:a", "in-flight", "proposed:b", "defined", "closing"].map((s) => {
      const [status, tag] = s.split(":");
      return epic(tag ? `${status}-${tag}` : status, { status });
    });
    expect(sortEpics(list).map((e) => e.id)).toEqual([
      "in-flight",
      "closing",
      "defined",
      "proposed-a",
      "proposed-b",
      "closed",
      "parked",
      "weird",
    ]);
  });

  it("groups by sub-area only across two or more, the unnamed group last", () => {
    const same = [epic("a", { sub_area: "api" }), epic("b", { sub_area: "api" })];
    expect(groupBySubArea(same).map((g) => g.name)).toEqual([null]);
    const mixed = [epic("a"), epic("b", { sub_area: "router", status: "proposed" }), epic("c", { sub_area: "api", status: "in-flight" })];
    expect(groupBySubArea(mixed).map((g) => [g.name, g.epics.map((e) => e.id)])).toEqual([
      ["api", ["c"]],
      ["router", ["b"]],
      [null, ["a"]],
    ]);
  });

  it("counts an epic under a vanished capability as unassigned", () => {
    const p = project("p", {
      products: [{ product_id: "prod", name: "Prod", capabilities: [{ capability_id: "cap", name: "Cap" }] }],
      epics: [epic("filed", { capability_id: "cap" }), epic("orphan", { capability_id: "gone" }), epic("loose", { capability_id: null })],
    });
    expect(unassignedEpics(p).map((e) => e.id)).toEqual(["orphan", "loose"]);
    expect(productEpics(p, p.products![0]).map((e) => e.id)).toEqual(["filed"]);
  });

  it.each([
    ["in-flight", "in-flight"],
    ["shipped", "defined"],
    [null, "defined"],
  ])("chip for %j shows %j", (status, chip) => {
    expect(chipStatus(status)).toBe(chip);
  });

  it.each([
    [epic("a"), null],
    [epic("b", { worktree: { branch: "feature/x" } }), "feature/x"],
    [epic("c", { worktree: { merged: true } }), "worktree · merged"],
  ])("worktree chip of %j", (e, label) => {
    expect(worktreeLabel(e)).toBe(label);
  });
});

describe("rail groups", () => {
  it("is flat when channel and kind are all empty", () => {
    const groups = railGroups([project("a"), project("b")], []);
    expect(isFlat(groups)).toBe(true);
  });

  it("is flat for a single kind without explicit channels", () => {
    expect(isFlat(railGroups([project("a", { kind: "product" }), project("b", { kind: "product" })], []))).toBe(true);
  });

  it("groups by first appearance, drafts before the projects without channel", () => {
    const groups = railGroups(
      [project("a", { kind: "ops" }), project("b", { channel: " core " }), project("c"), project("d", { kind: "ops" })],
      ["trading", "ops", "CORE"],
    );
    expect(groups.map((g) => [g.channel, g.projects.map((p) => p.key)])).toEqual([
      ["ops", ["a", "d"]],
      ["core", ["b"]],
      ["trading", []],
      [null, ["c"]],
    ]);
  });

  it("matches name or key, case-insensitive", () => {
    const list = [project("halcyr-core", { name: "Halcyr Core" }), project("docs", { name: "Docs Site" })];
    expect(matchProjects(list, "CORE").map((p) => p.key)).toEqual(["halcyr-core"]);
    expect(matchProjects(list, "site").map((p) => p.key)).toEqual(["docs"]);
    expect(matchProjects(list, "  ").length).toBe(2);
  });
});
