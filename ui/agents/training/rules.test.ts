import { describe, expect, it } from "vitest";
import {
  agentSlug,
  changelogEntries,
  changelogHead,
  domainBars,
  forgeCommand,
  forgeReady,
  roundStatusColour,
  roundText,
  trainCommand,
  withProposed,
} from "./rules";

describe("agent slug", () => {
  it.each([
    ["  Frontend Architect!!! ", "frontend-architect"],
    ["QA / Backend — v2", "qa-backend-v2"],
    ["---already-slugged---", "already-slugged"],
    ["Ünïcode Ágent", "n-code-gent"],
    ["", ""],
    ["!!!", ""],
  ])("%j gives %j", (name, slug) => {
    expect(agentSlug(name)).toBe(slug);
  });
});

describe("commands", () => {
  it.each([
    ["a double quote is escaped", 'say "no" twice', '/train qa-backend "say \\"no\\" twice"'],
    ["a blank guidance shows the placeholder", "   ", '/train qa-backend "<what it should learn>"'],
    ["newlines and backslashes use JSON escapes", " a\\b\nc ", '/train qa-backend "a\\\\b\\nc"'],
  ])("train: %s", (_case, guidance, command) => {
    expect(trainCommand("qa-backend", guidance)).toBe(command);
  });

  it.each([
    ["Frontend Architect", ' Owns "UI" ', "WRITE", '/forge frontend-architect "Owns \\"UI\\"" --perm WRITE'],
    ["", "", "READ_ONLY", '/forge <agent-name> "<domain · what it owns · what it must not touch>" --perm READ_ONLY'],
  ] as const)("forge of %j", (name, description, perm, command) => {
    expect(forgeCommand(name, description, perm)).toBe(command);
  });

  it.each([
    ["Frontend Architect", "owns the UI", true],
    ["F", "owns the UI", false],
    ["!!", "owns the UI", false],
    ["ab", "   ", false],
    ["ab", "x", true],
  ])("forge ready for name %j and description %j: %s", (name, description, ready) => {
    expect(forgeReady(name, description)).toBe(ready);
  });
});

describe("rounds", () => {
  it.each([
    ["RELEASED", "#3ED3C9"],
    ["MERGED", "#3ED3C9"],
    ["DRYRUN_PASSED", "#3ED3C9"],
    ["DISCARDED", "#FF8FB0"],
    ["DRYRUN_FAILED", "#FF8FB0"],
    ["PROPOSED", "#FFC53D"],
    ["", "#FFC53D"],
  ])("%s is drawn %s", (status, colour) => {
    expect(roundStatusColour(status)).toBe(colour);
  });

  it.each([
    [{ round_id: "a", guidance: "  teach  ", topic: "x" }, "teach"],
    [{ round_id: "a", guidance: " ", topic: "api" }, "topic: api"],
    [{ round_id: "a", guidance: "" }, "learn from signals only"],
  ])("round text %#", (round, text) => {
    expect(roundText(round)).toBe(text);
  });

  it("puts the proposed round first only while the list lacks it", () => {
    const listed = [{ round_id: "r1" }, { round_id: "r2" }];
    expect(withProposed(listed, { round_id: "r3" }).map((r) => r.round_id)).toEqual(["r3", "r1", "r2"]);
    expect(withProposed(listed, { round_id: "r2" }).map((r) => r.round_id)).toEqual(["r1", "r2"]);
    expect(withProposed(listed, null).map((r) => r.round_id)).toEqual(["r1", "r2"]);
  });
});

describe("signals", () => {
  const log = "# Changelog\n\n## 3.2.0\n- tighter API rules\n##no-space\n## 3.1.0\n* split the codex\n\t## indented\n## 3.0.0\n";

  it("counts only lines opening with ## and a blank", () => {
    expect(changelogEntries(log)).toBe(3);
    expect(changelogEntries(undefined)).toBe(0);
  });

  it("shows the first non-empty trimmed lines", () => {
    expect(changelogHead(log, 3)).toEqual(["# Changelog", "## 3.2.0", "- tighter API rules"]);
  });

  it("sizes domain bars against the largest count", () => {
    expect(domainBars([{ name: "a", file_count: 31 }, { name: "b", file_count: 12 }, { name: "c", file_count: 0 }]).map((b) => b.percent)).toEqual([100, 39, 0]);
    expect(domainBars([{ name: "a", file_count: 0 }])[0].percent).toBe(0);
  });
});
