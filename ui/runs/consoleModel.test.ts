import { describe, expect, it } from "vitest";
import { artifactsCounter, consoleSteps, liveIndex, orderArtifacts, prettyJson, shownGroup, shownIndex, stickAfterScroll } from "./consoleModel";
import { groupTranscriptBySteps } from "./grouping";
import type { Artifact, TraceStep } from "./records";
import { ev, fold } from "./testing/events";

const step = (idx: number, status: string | null, action = `a${idx}`, label = ""): TraceStep => ({
  idx,
  action,
  action_label: label,
  routed_to: "",
  model_id: null,
  status,
  latency_ms: null,
  tokens: null,
});

describe("live and shown stage", () => {
  const five = [step(0, "completed"), step(1, "completed"), step(2, "running"), step(3, null), step(4, null)];

  it("follows the current node while it is not done; picking another stops following", () => {
    const live = liveIndex("running", "a2", five);
    expect(live).toBe(2);
    expect(shownIndex(5, true, live, -1)).toBe(2);
    expect(shownIndex(5, false, live, 0)).toBe(0);
  });

  it.each([
    ["final run has no live stage", "completed", "a2", five, -1],
    ["orphaned is final for the console", "orphaned", "a2", five, -1],
    ["current node done falls to first not done", "running", "a0", five, 2],
    ["unknown current node", "paused_for_approval", "zzz", five, 2],
    ["all done", "running", null, [step(0, "ok")], -1],
    ["no steps", "running", "a0", [], -1],
  ])("%s", (_name, status, node, steps, expected) => {
    expect(liveIndex(status, node, steps)).toBe(expected);
  });

  it.each([
    [0, true, -1, 3, -1],
    [4, true, -1, -1, 3],
    [4, false, 1, 9, 3],
    [4, false, 1, -1, 0],
  ])("steps %i following %s live %i chosen %i shows %i", (steps, following, live, chosen, expected) => {
    expect(shownIndex(steps, following, live, chosen)).toBe(expected);
  });
});

describe("steps and groups", () => {
  it("builds steps from the stream before the trace arrives", () => {
    const t = fold([
      ev("step.started", { step_id: "x", action: "draft", action_label: "Draft" }),
      ev("step.output", { step_id: "y", delta: "hi" }),
      ev("conv.user", { step_id: "z", turn: 1, text: "q" }),
    ]);
    const steps = consoleSteps(undefined, groupTranscriptBySteps(t.items, []));
    expect(steps.map((s) => [s.idx, s.action, s.action_label, s.status])).toEqual([
      [0, "draft", "Draft", "running"],
      [1, "y", "y", "running"],
      [2, "z", "z", "running"],
    ]);
  });

  it("shows a group matched by label when the step's own group is empty", () => {
    const t = fold([ev("step.started", { step_id: "custom", action: "review", action_label: "Review" }), ev("step.output", { step_id: "custom", delta: "ok" })]);
    const trace = [step(0, "completed", "intake"), step(1, "running", "x", " REVIEW ")];
    const groups = groupTranscriptBySteps(t.items, trace);
    expect(shownGroup(groups, trace[1], 1)?.stepId).toBe("custom");
    expect(shownGroup(groups, trace[0], 0)?.stepId).toBe("step-0");
  });

  it("prefers the step's own group when it has items", () => {
    const t = fold([ev("step.output", { step_id: "step-1", delta: "mine" })]);
    const trace = [step(0, "completed"), step(1, "running")];
    const groups = groupTranscriptBySteps(t.items, trace);
    expect(shownGroup(groups, trace[1], 1)?.stepId).toBe("step-1");
  });
});

describe("artifacts", () => {
  it.each([
    [undefined, 4, "0/4"],
    [{ run_id: "r", artifacts: [], produced: 3, expected: 2 }, 4, "3/3"],
    [{ run_id: "r", artifacts: [], produced: 1, expected: 5 }, 2, "1/5"],
  ])("counter %#", (artifacts, steps, text) => {
    expect(artifactsCounter(artifacts, steps)).toBe(text);
  });

  it("orders files first, then kind, then answer order", () => {
    const a = (id: string, kind: Artifact["kind"], file?: string): Artifact => ({ id, kind, label: id, sizeBytes: 1, file });
    const ordered = orderArtifacts([a("t", "text"), a("j", "json", "j.json"), a("h", "html"), a("s", "svg", "s.svg"), a("h2", "html", "h.html"), a("m", "markdown")]);
    expect(ordered.map((x) => x.id)).toEqual(["h2", "s", "j", "h", "m", "t"]);
  });

  it("pretty-prints JSON that parses and leaves broken JSON unchanged", () => {
    expect(prettyJson('{"a":[1]}')).toBe('{\n  "a": [\n    1\n  ]\n}');
    expect(prettyJson('{"a":')).toBe('{"a":');
  });
});

describe("stickAfterScroll", () => {
  it.each([
    // stick, from, to, end, expected, why
    [false, 100, 950, 1000, true, "reaching the end follows again"],
    [true, 900, 200, 1000, false, "scrolling up leaves the end"],
    [true, 900, 990, 2400, true, "content grew under a following pane: the end moved away, the operator did not"],
    [false, 200, 400, 2400, false, "scrolling down short of the end keeps not following"],
    [true, 0, 0, 0, true, "a pane with nothing to scroll follows"],
  ])("%s from %i to %i of %i → %s (%s)", (stick, from, to, end, expected) => {
    expect(stickAfterScroll(stick, from, to, end, 80)).toBe(expected);
  });
});
