import { describe, expect, it } from "vitest";
import { atlasBodyOpacity, atlasLinkStyle, legend, lensColour } from "./atlasRules";
import { agentDisplayName, agentInitials, modelAlias } from "../display";

describe("lens colours", () => {
  it.each([
    [{ model: "opus", scope: "shared" }, "mesh", "#71BEFD"],
    [{ model: "Sonnet", scope: "local" }, "model", "#3ED3C9"],
    [{ model: "haiku", scope: "local" }, "model", "#FFC53D"],
    [{ model: "fable", scope: "local" }, "model", "#F2884E"],
    [{ model: "gpt-x", scope: "local" }, "model", "#7C8CF8"],
    [{ model: null, scope: "local" }, "model", "#7C8CF8"],
    [{ scope: "local" }, "model", "#7C8CF8"],
    [{ model: "opus", scope: "shared" }, "scope", "#017BF1"],
    [{ model: "opus", scope: "team" }, "scope", "#00B9AF"],
  ] as const)("%j under %s is %s", (node, lens, colour) => {
    expect(lensColour(node, lens)).toBe(colour);
  });

  it("lists each model once, a missing one as other", () => {
    const nodes = [{ model: "opus", scope: "shared" }, { model: null, scope: "local" }, { model: "OPUS", scope: "local" }, { model: "gpt-x", scope: "local" }];
    expect(legend(nodes, "model")).toEqual([
      { colour: "#71BEFD", label: "Claude Opus" },
      { colour: "#7C8CF8", label: "other" },
      { colour: "#7C8CF8", label: "gpt-x" },
    ]);
    expect(legend(nodes, "scope").map((e) => e.label)).toEqual(["Shared (core)", "Mine (local)"]);
    expect(legend(nodes, "mesh")).toEqual([]);
  });

  it("dims outside the focus", () => {
    const near = new Set([0, 1]);
    expect(atlasLinkStyle(0, 1, near)).toEqual({ opacity: 0.6, width: 1.4 });
    expect(atlasLinkStyle(1, 2, near)).toEqual({ opacity: 0.06, width: 0.8 });
    expect(atlasLinkStyle(1, 2, null)).toEqual({ opacity: 0.22, width: 0.8 });
    expect([atlasBodyOpacity(2, near), atlasBodyOpacity(1, near), atlasBodyOpacity(2, null)]).toEqual([0.25, 1, 1]);
  });
});

describe("names", () => {
  it.each([
    ["qa-backend", undefined, "QA Backend", "QB"],
    ["head-of-architecture", undefined, "Head of Architecture", "HO"],
    ["x", "Code Reviewer", "Code Reviewer", "CR"],
    ["of-the-db", "single", "Of the DB", "OT"],
  ])("%s (%s) reads %j", (id, name, display, initials) => {
    expect(agentDisplayName(id, name)).toBe(display);
    expect(agentInitials(id, name)).toBe(initials);
  });

  it.each([
    [" Opus ", "Claude Opus"],
    ["fable", "Fable"],
    [" gpt-x ", "gpt-x"],
    ["", null],
    [null, null],
  ])("model %j is %j", (model, alias) => {
    expect(modelAlias(model)).toBe(alias);
  });
});
