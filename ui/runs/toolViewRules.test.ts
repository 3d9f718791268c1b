import { describe, expect, it } from "vitest";
import { decisionStyle, editDiffRows, fnv1a, riskText, subAgentLook, titleCase, toolViewKind } from "./toolViewRules";

describe("tool views", () => {
  it.each([
    ["Agent", {}, "subagent"],
    ["Task", { description: "x" }, "subagent"],
    ["Edit", { old_string: "a" }, "diff"],
    ["MultiEdit", { old_string: "" }, "diff"],
    ["Edit", { new_string: "a" }, "generic"],
    ["Write", { content: "x" }, "diff"],
    ["Write", { content: 1 }, "generic"],
    ["Bash", { command: "ls" }, "generic"],
  ])("%s %j is %s", (name, input, kind) => {
    expect(toolViewKind(name, input)).toBe(kind);
  });

  it("shows an edit without new_string as removed rows and one empty added row", () => {
    expect(editDiffRows("Edit", { old_string: "a\nb" })).toEqual({
      tag: "edit",
      rows: [
        { kind: "del", oldNo: 1, newNo: null, code: "a" },
        { kind: "del", oldNo: 2, newNo: null, code: "b" },
        { kind: "add", oldNo: null, newNo: 1, code: "" },
      ],
    });
    expect(editDiffRows("Write", { content: "x\ny" }).rows.map((r) => [r.kind, r.newNo])).toEqual([
      ["add", 1],
      ["add", 2],
    ]);
  });

  it.each([
    ["head-of-architecture", "Head of Architecture"],
    ["qa_backend", "Qa Backend"],
    ["the  plan-FOR the_win", "The Plan for the Win"],
  ])("titles %s as %s", (kind, title) => {
    expect(titleCase(kind)).toBe(title);
  });

  it("picks titles and colours from kind, description, then tool name", () => {
    expect(fnv1a("")).toBe(-2128831035);
    expect(fnv1a("a")).toBe((0xe40c292c | 0));
    expect(subAgentLook("Task", { subagent_type: "qa-backend", description: "scan" })).toMatchObject({ title: "Qa Backend", description: "scan" });
    expect(subAgentLook("Task", { description: "scan" }).title).toBe("scan");
    expect(subAgentLook("Agent", {}).title).toBe("Agent");
    const colour = (s: string) => ["#FFC53D", "#3ED3C9", "#7C8CF8", "#146EF5", "#FF8284"][Math.abs(fnv1a(s)) % 5];
    expect(subAgentLook("Task", { subagent_type: "x" }).colour).toBe(colour("x"));
    expect(subAgentLook("Agent", {}).colour).toBe(colour("Agent"));
  });

  it("explains known risk classes only and styles decisions", () => {
    expect(riskText("delete")).toBe("This step performs a destructive operation.");
    expect(riskText("toString")).toBeNull();
    expect(["approve", "reject", "override", "edit", "later"].map(decisionStyle)).toEqual(["primary", "danger", "plain", "plain", "plain"]);
  });
});
