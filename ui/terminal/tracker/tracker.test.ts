import { describe, expect, it } from "vitest";
import { earlierButton, phaseMarkers, requestLines, requestRows, rowTime, turnForSeq } from "./requestList";
import { applyTrackerFrame, emptyTracker, hydrate, orderScenarios, type Scenario } from "./trackerState";
import { artifactRows, brainHeading, entries, fate, planSteps, planSummary, scenarioRow, stepRow } from "./trackerRules";

const frame = (section: string, version: unknown, snapshot: unknown) => ({ type: "session_tracker", section, version, snapshot });
const fold = (events: unknown[], from = emptyTracker("ws-1")) => events.reduce((s: ReturnType<typeof emptyTracker>, e) => applyTrackerFrame(s, "fix-login", e), from);

describe("the tracker's state", () => {
  it("applies a section only when newer, and only in its shape", () => {
    const s = fold([
      frame("plan", 2, { steps: [{ id: "a", title: "Read" }] }),
      frame("plan", 2, { steps: [] }),
      frame("plan", 1, { steps: [] }),
      frame("goal", 1, { text: "Ship login" }),
      frame("goal", 2, 42),
      frame("artifacts", 1, { items: [{ kind: "file", ref: "notes/a.md" }] }),
      frame("summary", 1, "not an object"),
      frame("nonsense", 9, {}),
      frame("result", Number.NaN, {}),
    ]);
    expect(s.tracker).toMatchObject({ work_session_id: "fix-login", has_tracker: true, goal: "Ship login", plan: { steps: [{ id: "a" }] }, plan_version: 2, artifacts: [{ ref: "notes/a.md" }] });
    expect(s.tracker?.summary).toBeUndefined();
    expect(s.versions).toEqual({ plan: 2, goal: 1, artifacts: 1 });
  });

  it("keeps a streamed plan newer than the one served, and takes the served one otherwise", () => {
    const streamed = fold([frame("plan", 5, { steps: [{ id: "new" }] }), frame("goal", 1, "streamed goal")]);
    const served = hydrate(streamed, { has_tracker: true, plan: { steps: [{ id: "old" }] }, plan_version: 3, goal: "served goal", title: "Login" });
    expect(served.tracker).toMatchObject({ plan: { steps: [{ id: "new" }] }, plan_version: 5, title: "Login" });
    // The goal counts as version 0 when served: the streamed version 1 stays.
    expect(served.tracker?.goal).toBe("streamed goal");
    const newer = hydrate(served, { has_tracker: true, plan: { steps: [{ id: "newest" }] }, plan_version: 6 });
    expect(newer.tracker?.plan).toEqual({ steps: [{ id: "newest" }] });
    expect(hydrate(newer, { has_tracker: false }).tracker).toBeNull();
    expect(hydrate(newer, null).tracker).toBeNull();
  });

  it("orders scenarios, and a replayed frame never replaces a newer served scenario", () => {
    const served = hydrate(emptyTracker("ws-1"), {
      has_tracker: true,
      scenarios: [
        { id: "s2", title: "b", ordinal: 2 },
        { id: "s3", title: "c" },
        { id: "s1", title: "a", ordinal: 1, status: "pass", version: 4 },
      ],
    });
    expect(served.scenarios.map((s) => s.id)).toEqual(["s1", "s2", "s3"]);
    const replayed = applyTrackerFrame(served, "x", frame("scenario", 2, { id: "s1", title: "a", status: "checking" }));
    expect(replayed.scenarios[0]).toMatchObject({ status: "pass" });
    const s1 = (state: typeof served) => state.scenarios.find((s) => s.id === "s1");
    const live = applyTrackerFrame(served, "x", frame("scenario", 5, { id: "s1", title: "a", status: "fail", ordinal: 1 }));
    expect(s1(live)).toMatchObject({ status: "fail" });
    expect(s1(hydrate(live, { has_tracker: true, scenarios: [{ id: "s1", title: "a", status: "pass", version: 4 }] }))).toMatchObject({ status: "fail" });
    expect(applyTrackerFrame(served, "x", frame("scenario", 9, { id: "", title: "x" }))).toBe(served);
  });

  it("orders by ordinal, missing last, then by creation", () => {
    const list: Scenario[] = [
      { id: "c", title: "", created_at: "2026-12-02" },
      { id: "b", title: "", created_at: "2026-12-01" },
      { id: "a", title: "", ordinal: 3 },
    ];
    expect(orderScenarios(list).map((s) => s.id)).toEqual(["a", "b", "c"]);
  });
});

describe("what the panel shows", () => {
  const tracker = {
    plan: {
      steps: [
        { id: "p1", title: "Read the code", status: "completed", verification_scenario_id: "v1", related: { seqs: [12, 9] } },
        { id: "p2", title: "Change it", status: "completed" },
        { id: "p3", title: "Test it", status: "completed" },
        { id: "p4", title: "Ship", status: "in_progress", related: { seqs: [40] } },
        { id: "p5", title: "Tell", status: "blocked" },
      ],
    },
  };
  const scenarios: Scenario[] = [
    { id: "v1", title: "reads", status: "pass" },
    { id: "v3", title: "tests", status: "fail", plan_step_id: "p3", verdict: { summary: "2 failing" } },
  ];
  const steps = planSteps(tracker);

  it("sums the plan up: done, verified and unchecked", () => {
    expect(planSummary(steps, scenarios)).toEqual({ text: "5 tasks · 3 done · 1 verified, 2 unchecked", done: 3, total: 5 });
    expect(planSummary([], scenarios)).toBeNull();
  });

  it("marks each step; a completed step without a scenario is not called unverified", () => {
    expect(steps.map((s) => stepRow(s, scenarios))).toEqual([
      { glyph: "✔", text: "Read the code" },
      { glyph: "✔", text: "Change it" },
      { glyph: "✔", text: "Test it · unverified" },
      { glyph: "›", text: "Ship" },
      { glyph: "–", text: "Tell · blocked" },
    ]);
  });

  it.each<[string, string, string, string]>([
    ["pass", "all good", "[x]", "→ pass · all good"],
    ["fail", "", "[!]", "→ fail"],
    ["checking", "x", "[>]", "→ checking…"],
    ["inconclusive", "no logs", "[ ]", "→ needs evidence · no logs"],
    ["deferred_budget", "", "[ ]", "→ deferred · budget"],
    ["whatever", "", "[ ]", "→ pending"],
  ])("a %s scenario (verdict %j)", (status, summary, mark, tail) => expect(scenarioRow({ id: "s", title: "t", status, verdict: { summary } })).toMatchObject({ mark, tail }));

  it("lists constraints and decisions with whose and what replaced them", () => {
    expect(entries([{ id: "d1", text: "  use JWT ", origin: "user", source_seq: 7, rationale: "simple" }, { id: "d2", text: "cookies", superseded_by: "d1", source_seq: 0 }, "junk"])).toEqual([
      { id: "d1", text: "use JWT · yours", superseded: false, jumpSeq: 7, rationale: "simple" },
      { id: "d2", text: "cookies · superseded by d1", superseded: true, jumpSeq: null, rationale: null },
    ]);
  });

  it("names artifacts and tells the fate of each path at the close", () => {
    expect(artifactRows({ artifacts: [{ kind: "file", ref: "notes/a.md", title: "Design" }, { kind: "link", ref: "https://x" }, {}] })).toEqual([
      { title: "Design", file: "notes/a.md" },
      { title: "https://x", file: null },
      { title: "artifact", file: null },
    ]);
    const paths = ["notes/a.md", "notes/b.txt", "uploads/c.png", "src/x.ts"];
    expect(paths.map((p) => fate(p).kind)).toEqual(["brain", "stays", "stays", "lost"]);
    expect(brainHeading(paths)).toBe("Goes to brain · 1 → brain · 2 stay behind");
  });
});

describe("your requests", () => {
  const turns = [
    { id: "u:1", text: "first", seq: 10 },
    { id: "u:2", text: "second", seq: 30 },
    { id: "u:3", text: "unsent" },
  ];
  const timeline = [
    { seq: 30, ts: "2026-12-15T09:00:00", excerpt: "second (served)" },
    { seq: 20, ts: "2026-12-14T18:00:00", excerpt: "from the archive" },
  ];

  it("puts unsent turns first, then stored ones newest first, taking times from the timeline and the store", () => {
    const rows = requestRows(turns, timeline, (seq) => (seq === 10 ? "2026-12-14T08:00:00" : undefined));
    expect(rows.map((r) => [r.text, r.seq, r.time, r.jump])).toEqual([
      ["unsent", null, null, "u:3"],
      ["second", 30, "2026-12-15T09:00:00", "u:2"],
      ["from the archive", 20, "2026-12-14T18:00:00", null],
      ["first", 10, "2026-12-14T08:00:00", "u:1"],
    ]);
  });

  it("labels days and places phase markers before the first row at or below them", () => {
    const rows = requestRows(turns, timeline, () => "2026-12-14T08:00:00");
    const markers = phaseMarkers(planSteps({ plan: { steps: [{ id: "p1", title: "Plan", related: { seqs: [25, 22] } }, { id: "p2", title: "No events" }] } }));
    const lines = requestLines(rows, markers, 15).map((l) => (l.kind === "row" ? l.text : l.kind === "day" ? `[${l.label}]` : `<${l.title} ${l.tooltip}>`));
    expect(lines).toEqual(["unsent", "[Tue 15 Dec]", "second", "<Plan from seq 22>", "[Mon 14 Dec]", "from the archive", "first"]);
    expect(requestLines(rows, markers, 2).filter((l) => l.kind === "row")).toHaveLength(2);
  });

  it.each([
    [20, 15, false, false, "· earlier · 15 ·"],
    [15, 15, true, false, "· earlier · 15 ·"],
    [15, 15, true, true, "· reading ·"],
    [10, 15, false, false, null],
  ])("with %i rows, %i shown, older pages %s, loading %s: %j", (count, shown, older, loading, text) => expect(earlierButton(count, shown, older, loading)).toBe(text));

  it.each([
    [30, "u:2"],
    [29, "u:1"],
    [5, "u:1"],
  ])("a jump to seq %i lands on %s", (seq, id) => expect(turnForSeq(turns, seq)?.id).toBe(id));

  it("shows times as hours and minutes, or a dash", () => {
    expect([rowTime("2026-12-15T07:05:00"), rowTime(null), rowTime("soon")]).toEqual(["07:05", "—", "—"]);
  });
});
