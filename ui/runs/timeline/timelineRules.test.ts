import { describe, expect, it } from "vitest";
import type { TraceStep } from "../records";
import {
  countStates,
  elapsedSeconds,
  heroEnding,
  openPhase,
  phaseState,
  recordedTotal,
  replayDurationMs,
  runTitle,
  shownStates,
  stepWho,
  stepWindows,
  timelineLiveIndex,
  timelinePill,
  timelineStepState,
  tooltipPlace,
  type TimelineState,
} from "./timelineRules";

const step = (action: string, status: string | null, latency_ms: number | null = null, over: Partial<TraceStep> = {}): TraceStep => ({
  idx: 0,
  action,
  action_label: "",
  routed_to: "",
  model_id: null,
  status,
  latency_ms,
  tokens: null,
  ...over,
});

describe("states", () => {
  it.each([
    [null, "queued"],
    ["COMPLETED", "done"],
    ["succeeded", "done"],
    ["in_progress", "run"],
    ["rejected", "failed"],
    ["blocked", "queued"],
    ["paused_for_approval", "queued"],
    ["whatever", "queued"],
  ])("a step %s is %s", (status, state) => {
    expect(timelineStepState(status)).toBe(state);
  });

  it.each([
    ["paused_for_approval", "blocked", "awaiting approval"],
    ["completed", "done", "completed"],
    ["completed_partial", "done", "partial"],
    ["orphaned", "terminal", "orphaned"],
    ["resuming", "run", "running"],
    ["mystery", "run", "mystery"],
    [null, "run", "unknown"],
    ["constructor", "run", "constructor"],
  ])("the pill of %s is %s %s", (status, cls, text) => {
    expect(timelinePill(status)).toEqual({ cls, text });
  });

  it.each<[string, string | null, TraceStep[], number]>([
    ["no steps", null, [], -1],
    ["the record's node when not done", "b", [step("a", "completed"), step("b", "running"), step("c", null)], 1],
    ["the first not done when the record's node is done", "a", [step("a", "completed"), step("b", null)], 1],
    ["the first not done for an unknown node", "zz", [step("a", null), step("b", null)], 0],
    ["none when every step is done", "a", [step("a", "done"), step("b", "ok")], -1],
  ])("the live step with %s", (_name, node, steps, live) => {
    expect(timelineLiveIndex(node, steps)).toBe(live);
  });

  it("a run that has ended has no live step: a cancelled run's next step shows no spinner", () => {
    const steps = [step("a", "completed", 100), step("b", null), step("c", null)];
    expect(timelineLiveIndex("b", steps, true)).toBe(-1);
    expect(shownStates(steps, timelineLiveIndex("b", steps, true), stepWindows(steps, -1), null)).toEqual(["done", "queued", "queued"]);
  });
});

describe("windows and the replay", () => {
  it("lays three finished steps end to end: a 4.0 s clock and a replay capped at 3.2 s", () => {
    const steps = [step("a", "completed", 1200), step("b", "completed", 800), step("c", "completed", 2000)];
    const windows = stepWindows(steps, -1);
    expect(windows.map((w) => [w.start, w.end])).toEqual([
      [0, 1.2],
      [1.2, 2],
      [2, 4],
    ]);
    expect(elapsedSeconds(steps).toFixed(1)).toBe("4.0");
    expect(replayDurationMs(recordedTotal(windows))).toBe(3200);
    expect(replayDurationMs(0.5)).toBe(1600);
    expect(replayDurationMs(2.4)).toBe(2400);
  });

  it("gives a running step without latency a 1.5 s window and other steps without one none", () => {
    const steps = [step("a", "completed", 1000), step("b", "running"), step("c", null)];
    expect(stepWindows(steps, 1).map((w) => [w.start, w.end])).toEqual([
      [0, 1],
      [1, 2.5],
      [2.5, 2.5],
    ]);
  });

  it.each<[string, number | null, TimelineState[]]>([
    ["without a clock: plain, the queued live step running", null, ["done", "run", "queued", "failed"]],
    ["early: queued steps stay queued, the rest follow the clock", 0.5, ["run", "queued", "queued", "queued"]],
    ["midway: a step in its window runs; a running step stays running after it", 3, ["done", "run", "queued", "run"]],
    ["at the end: a failed step ends failed, not done", 10, ["done", "run", "queued", "failed"]],
  ])("%s", (_name, clock, states) => {
    const steps = [step("a", "completed", 1000), step("b", null), step("c", null), step("d", "failed", 1000)];
    const windows = stepWindows(steps, 1);
    expect(shownStates(steps, 1, windows, clock)).toEqual(states);
  });
});

describe("phases, counters and words", () => {
  it.each<[TimelineState[], TimelineState]>([
    [["done", "done"], "done"],
    [["done", "failed"], "failed"],
    [["failed", "run"], "run"],
    [["failed", "queued"], "run"],
    [["queued", "queued"], "queued"],
    [[], "queued"],
  ])("steps %j make a phase %s", (states, state) => {
    expect(phaseState(states)).toBe(state);
  });

  it.each<[string, number | null, boolean, TimelineState[], boolean, number | null]>([
    ["opens the running phase of a live run", null, false, ["done", "run"], false, 1],
    ["opens the first phase of a final run", null, false, ["done", "run"], true, 0],
    ["keeps what the operator closed", null, true, ["run"], false, null],
    ["keeps what the operator opened", 0, true, ["done", "run"], false, 0],
    ["opens nothing without phases", null, false, [], false, null],
  ])("%s", (_name, open, toggled, states, final, shown) => {
    expect(openPhase(open, toggled, states, final)).toBe(shown);
  });

  it("counts a blocked step as queued", () => {
    const states = shownStates([step("a", "completed", 100), step("b", "blocked"), step("c", "running")], 2, stepWindows([], -1), null);
    expect(countStates(states)).toEqual({ done: 1, running: 1, queued: 1, donePct: 33 });
  });

  it.each([
    [false, "plan", 2, " — live at plan."],
    [true, null, 2, " · 2 complete."],
    [true, "plan", 3, " · 3 complete."],
    [false, null, 0, "."],
  ])("ends the hero's sentence (final %s, live %s)", (final, live, done, text) => {
    expect(heroEnding(final, live, done)).toBe(text);
  });

  it("names the run by its flow, else by its id", () => {
    expect(runTitle("Drift check", "run_0123456789")).toBe("Drift check");
    expect(runTitle("  ", "run_0123456789")).toBe("Run run_0123");
    expect(runTitle(undefined, "abc")).toBe("Run abc");
  });

  it("says who ran a step", () => {
    expect(stepWho(step("a", null, null, { routed_to: "frontend-engineer", model_id: "m-1" }))).toBe("Frontend Engineer · m-1");
    expect(stepWho(step("a", null, null, { routed_to: "frontend-engineer" }))).toBe("Frontend Engineer · GPT-5.5");
    expect(stepWho(step("a", null))).toBe("—");
  });

  it("keeps the tooltip 240 px clear of the window's right edge", () => {
    expect(tooltipPlace({ x: 100, y: 50 }, 1200)).toEqual({ left: 114, top: 66 });
    expect(tooltipPlace({ x: 1100, y: 50 }, 1200)).toEqual({ left: 960, top: 66 });
  });
});
