import { describe, expect, it } from "vitest";
import type { AgentRecord } from "../records";
import { changelogEntries, filterAgents, filterNarrow, isCurrentRelease, litDots, selectedAgent, shareLink } from "./rules";

const agent = (id: string, scope: string, role = "", name?: string): AgentRecord => ({ id, scope, role, name, model: "opus", domain_count: 0 });
const roster = [
  agent("head-of-architecture", "shared", "Architecture lead"),
  agent("protocol-engineer", "shared", "Prose drift Review"),
  agent("release-scribe", "local", "", "Release Scribe"),
  agent("secretary", "workspace", "Intake", "Personal Secretary"),
];
const ids = (list: AgentRecord[]) => list.map((a) => a.id);

describe("roster filter and search", () => {
  it.each([
    ["all", "", ["head-of-architecture", "protocol-engineer", "release-scribe", "secretary"]],
    ["shared", "", ["head-of-architecture", "protocol-engineer"]],
    ["mine", "", ["release-scribe", "secretary"]],
    ["all", "review", ["protocol-engineer"]],
    ["all", "PERSONAL", ["secretary"]],
    ["all", "head of", ["head-of-architecture"]],
    ["mine", "architecture", []],
    ["all", "  scribe ", ["release-scribe"]],
  ] as const)("filter %s, search %j", (filter, search, want) => {
    expect(ids(filterAgents(roster, filter, search))).toEqual(want);
  });

  it("the narrow search matches only ids and roles", () => {
    expect(ids(filterNarrow(roster, "personal"))).toEqual([]);
    expect(ids(filterNarrow(roster, "intake"))).toEqual(["secretary"]);
    expect(ids(filterNarrow(roster, ""))).toHaveLength(4);
  });

  it("keeps the chosen agent while it is listed and falls back to the first otherwise", () => {
    expect(selectedAgent(roster, "release-scribe")?.id).toBe("release-scribe");
    const hidden = filterAgents(roster, "all", "prose");
    expect(selectedAgent(hidden, "release-scribe")?.id).toBe("protocol-engineer");
    expect(selectedAgent(filterAgents(roster, "all", ""), "release-scribe")?.id).toBe("release-scribe");
    expect(selectedAgent([], "release-scribe")).toBeNull();
  });
});

describe("detail rules", () => {
  it.each([[0, 0], [3, 3], [5, 5], [7, 5], [-1, 0]])("%i domains light %i dots", (n, lit) => expect(litDots(n)).toBe(lit));

  it("reads at most five bullet lines of the change log without their markers", () => {
    const log = "# Changelog\n- one\n*   two\nprose - not a bullet\n  -three\n- four\n- five\n- six\n";
    expect(changelogEntries(log)).toEqual(["one", "two", "three", "four", "five"]);
    expect(changelogEntries(undefined)).toEqual([]);
  });

  it.each([
    ["1.4.0", "1.4.0", true],
    ["1.3.2", "1.4.0", false],
    ["1.4.0", null, false],
  ])("release %s against agent version %j is current: %s", (v, current, want) =>
    expect(isCurrentRelease({ version: v, status: "published" }, current)).toBe(want));

  it("encodes the agent id in the share link", () => {
    expect(shareLink("https://app.example", "a b&c=d/e")).toBe("https://app.example/agents?id=a%20b%26c%3Dd%2Fe");
  });
});
