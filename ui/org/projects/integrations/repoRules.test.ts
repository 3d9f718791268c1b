import { describe, expect, it } from "vitest";
import { displayName, parentPath, repoTree, track, uniqueName, untrack, type RepoEntry } from "./repoRules";

describe("repository picker rules", () => {
  it.each([
    ["chain/indexer", "indexer", "chain"],
    ["chain/shared/indexer.git", "indexer", "chain/shared"],
    ["sandbox", "sandbox", "(root)"],
  ])("%s shows as %s under %s", (path, name, parent) => {
    expect([displayName(path), parentPath(path)]).toEqual([name, parent]);
  });

  it.each([
    ["chain/indexer", [], "indexer"],
    ["chain/shared/indexer.git", ["indexer"], "shared-indexer"],
    ["shared/indexer", ["indexer", "shared-indexer"], "indexer-2"],
    ["indexer", ["indexer"], "indexer-2"],
    ["x/indexer", ["indexer", "x-indexer", "indexer-2"], "indexer-3"],
  ])("%s among %j is named %s", (path, taken, name) => {
    expect(uniqueName(path, taken)).toBe(name);
  });

  it("makes the first tracked repository primary and elects the next when the primary goes", () => {
    let set: RepoEntry[] = [];
    set = track(set, "chain/indexer");
    set = track(set, "chain/shared/indexer.git");
    set = track(set, "tools/deploy");
    expect(set.map((r) => [r.name, r.role])).toEqual([
      ["indexer", "primary"],
      ["shared-indexer", "warm"],
      ["deploy", "warm"],
    ]);
    set = untrack(set, "chain/indexer");
    expect(set.map((r) => [r.name, r.role])).toEqual([
      ["shared-indexer", "primary"],
      ["deploy", "warm"],
    ]);
    expect(untrack(set, "tools/deploy").map((r) => r.role)).toEqual(["primary"]);
  });

  it("lists candidates first, no path twice, grouped by parent, and filters by name or group", () => {
    const tracked: RepoEntry[] = [
      { name: "indexer", path: "chain/indexer", role: "primary", git_ref: "" },
      { name: "old", path: "legacy/old", role: "warm", git_ref: "" },
    ];
    const candidates = [{ path: "chain/indexer" }, { path: "chain/tools/deploy" }, { path: "chain/indexer-ui" }];
    expect(repoTree(candidates, tracked)).toEqual([
      { path: "chain", repos: ["chain/indexer", "chain/indexer-ui"] },
      { path: "chain/tools", repos: ["chain/tools/deploy"] },
      { path: "legacy", repos: ["legacy/old"] },
    ]);
    expect(repoTree(candidates, tracked, "TOOLS")).toEqual([{ path: "chain/tools", repos: ["chain/tools/deploy"] }]);
    expect(repoTree(candidates, tracked, "ui")).toEqual([{ path: "chain", repos: ["chain/indexer-ui"] }]);
    expect(repoTree(candidates, tracked, "nothing")).toEqual([]);
  });
});
