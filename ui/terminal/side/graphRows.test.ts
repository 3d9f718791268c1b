import { describe, expect, it } from "vitest";
import { agentsLegend, branchRows, childRows, workspaceLegend, workspaceRows } from "./graphRows";

describe("the agent tree", () => {
  it("puts the base first and gives every branch its lane, role and subtitle", () => {
    const rows = branchRows({
      base: "main",
      branches: [
        { name: "main", current: false, ahead: 0, behind: 0, subject: "" },
        { name: "ws/a", current: true, ahead: 2, behind: 1, subject: "Add login" },
        { name: "ws/b", current: false, ahead: 1, behind: 0, subject: "" },
        { name: "ws/c", current: false, ahead: 0, behind: 0, subject: "" },
        { name: "ws/d", current: false, ahead: 0, behind: 3, subject: "x" },
        { name: "ws/e", current: false, ahead: 0, behind: 0, subject: "" },
      ],
      children: [],
    });
    expect(rows.map((r) => [r.name, r.lane, r.role, r.subtitle])).toEqual([
      ["main", 0, "base", "baseline"],
      ["ws/a", 1, "current", "● ↑2 ↓1 · Add login"],
      ["ws/b", 2, "ahead", "↑1"],
      ["ws/c", 3, "dormant", "up to date"],
      ["ws/d", 4, "dormant", "↓3 · x"],
      ["ws/e", 1, "dormant", "up to date"],
    ]);
    expect(branchRows({ base: "", branches: [], children: [] })).toEqual([]);
  });

  it.each([
    [{ slug: "c1", dispatch_task: "fix lint", alive: true }, "current", "● c1", "fix lint"],
    [{ slug: "c2", alive: false, attached: 2 }, "ahead", "c2", "c2"],
    [{ slug: "c3", attached: 1 }, "current", "● c3", "c3"],
    [{ slug: "c4", status: "dormant", alive: true }, "dormant", "● c4", "c4"],
  ])("a dispatched session %j", (child, role, label, task) => {
    expect(childRows({ base: "main", branches: [], children: [child] })[0]).toMatchObject({ role, label, task });
  });

  it("counts branches and dispatched sessions", () => {
    expect([agentsLegend(1, 0), agentsLegend(3, 2)]).toEqual(["1 branch", "3 branches · 2 dispatched"]);
  });
});

describe("the workspace graph", () => {
  it("gives each repository a lane in order of first appearance, joins neighbours in one lane, and opens only active sessions", () => {
    const rows = workspaceRows([
      { slug: "a", repo: "https://git.example/acme/api.git", branch: "ws/a", status: "active", attached: 1 },
      { slug: "b", repo: "git@x:acme/api", branch: "ws/b", status: "dormant" },
      { slug: "c", branch: "ws/c", status: "active" },
      { slug: "gone", status: "reaped" },
      { slug: "d", repo: "/srv/web/", status: "paused" },
    ]);
    expect(rows.map((r) => [r.slug, r.lane, r.role, r.subtitle, r.joined, r.opens])).toEqual([
      ["a", 0, "current", "● api · ws/a", false, true],
      ["b", 0, "dormant", "api · ws/b", true, false],
      ["c", 1, "base", "scratch · ws/c", false, true],
      ["d", 2, "base", "web", false, false],
    ]);
    expect(workspaceLegend(rows.length)).toBe("4 sessions");
  });
});
