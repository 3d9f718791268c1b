import { describe, expect, it } from "vitest";
import { parseSequence } from "./model";
import { layoutSequence, sequencePitch } from "./layout";
import { focusOf, messageEmphasis, walkReducer, WALK_START, type Walk } from "./walkthrough";

const SRC = `sequenceDiagram
  title: Checkout <br> flow
  autonumber
  participant W as Web<br/>shop
  actor U
  %% comment
  U->>+W: open   cart
  W-->>-U: cart<br>page
  NOTE over U, W: both
  alt paid
    W-)Pay: charge
  else refused
    W-xU: sorry
  end
  W->>W: log
  end
  loop forever
  activate Pay
  deactivate Pay
  gibberish line`;

describe("sequence parser", () => {
  const m = parseSequence(SRC);
  it("reads participants, labels and the title", () => {
    expect(m.participants).toEqual([
      { id: "W", label: "Web\nshop" },
      { id: "U", label: "U" },
      { id: "Pay", label: "Pay" },
    ]);
    expect(m.title).toBe("Checkout flow");
  });

  it("reads rows in order, closing open frames at the end", () => {
    expect(m.rows.map((r) => r.kind)).toEqual([
      "message", "message", "note", "frameStart", "message", "divider", "message", "frameEnd",
      "message", "frameStart", "barStart", "barEnd", "frameEnd",
    ]);
    expect(m.rows[0]).toEqual({ kind: "message", from: 1, to: 0, text: "open cart", dashed: false, activate: true, deactivate: false });
    expect(m.rows[1]).toMatchObject({ dashed: true, deactivate: true, text: "cart page" });
    expect(m.rows[2]).toEqual({ kind: "note", participants: [1, 0], text: "both" });
  });

  it.each([
    ["A-->>B: x", true],
    ["A->>B: x", false],
    ["A--xB: x", true],
    ["A--)B: x", true],
    ["A->B: x", false],
  ])("%s dashed=%s", (line, dashed) => {
    const r = parseSequence(`sequenceDiagram\n${line}`).rows[0]!;
    expect(r).toMatchObject({ kind: "message", from: 0, to: 1, dashed });
  });

  it("ignores dividers and ends outside frames", () => {
    expect(parseSequence("sequenceDiagram\nelse x\nend\nA->>B: y").rows).toHaveLength(1);
  });
});

describe("sequence layout", () => {
  it.each([
    ["short", 5, 192],
    ["50 characters", 50, 376],
    ["100 characters", 100, 400],
  ])("a %s message between neighbours gives pitch", (_, n, pitch) => {
    expect(sequencePitch(parseSequence(`sequenceDiagram\nA->>B: ${"x".repeat(n)}`))).toBe(pitch);
  });

  it("puts a receiver never declared at the right end", () => {
    const l = layoutSequence(parseSequence("sequenceDiagram\nparticipant A\nparticipant B\nA->>C: hi"));
    expect(l.xs).toEqual([108, 300, 492]);
  });

  it("advances rows and keeps a bar open to 16 above the lifelines' end", () => {
    const l = layoutSequence(parseSequence("sequenceDiagram\nA->>+B: go\nB->>B: self\nNote over A: n"));
    expect(l.steps.map((s) => s.y)).toEqual([110, 156, 214]);
    expect(l.lifelineBottom).toBe(254 + 6);
    expect(l.bars).toEqual([{ participant: 1, top: 110, bottom: 260 - 16 }]);
    expect(l.height).toBe(260 + 76);
  });

  it("closes a bar at the matching minus", () => {
    const l = layoutSequence(parseSequence("sequenceDiagram\nA->>+B: go\nB-->>-A: back"));
    expect(l.bars).toEqual([{ participant: 1, top: 110, bottom: 156 }]);
  });

  it("draws no box for an empty frame or a rect, but spaces rows for visible frames", () => {
    const l = layoutSequence(parseSequence("sequenceDiagram\nA->>B: one\nopt nothing\nend\nrect rgb(0,0,0)\nA->>B: two\nelse x\nend"));
    expect(l.frames).toEqual([]);
    expect(l.steps.map((s) => s.y)).toEqual([110, 156 + 14 + 18]);
  });

  it("boxes a frame around the messages it encloses", () => {
    const l = layoutSequence(parseSequence("sequenceDiagram\nA->>B: x\nloop again\nB->>C: y\nelse other\nC->>B: z\nend"));
    expect(l.frames).toEqual([
      {
        keyword: "loop",
        caption: "again",
        depth: 0,
        box: { x: 300 - 56, y: 156 - 14 + 14 - 14, width: 492 + 76 - 244, height: 156 + 14 + 46 + 18 + 46 - 6 - 142 },
        dividers: [{ y: 216 - 6, caption: "other" }],
      },
    ]);
  });
});

describe("walkthrough", () => {
  const run = (walk: Walk, ...actions: Parameters<typeof walkReducer>[2][]) =>
    actions.reduce((w, a) => walkReducer(3, w, a), walk);

  it.each([
    ["play from the start goes to the first step", run(WALK_START, { type: "play" }), { active: true, current: 0, playing: true }],
    ["play from the last step starts again", run(WALK_START, { type: "goTo", step: 2 }, { type: "play" }), { active: true, current: 0, playing: true }],
    ["ticks stop at the last step", run(WALK_START, { type: "play" }, { type: "tick" }, { type: "tick" }, { type: "tick" }), { active: true, current: 2, playing: false }],
    ["going to a step clamps and pauses", run(WALK_START, { type: "play" }, { type: "goTo", step: 9 }), { active: true, current: 2, playing: false }],
    ["pause keeps the step", run(WALK_START, { type: "play" }, { type: "pause" }, { type: "tick" }), { active: true, current: 0, playing: false }],
  ])("%s", (_, got, want) => {
    expect(got).toEqual(want);
  });

  it("focuses the current step, else the pin, else the hover", () => {
    const steps = [[0, 1], [2]];
    expect(focusOf({ active: true, current: 1, playing: false }, steps, 0, [1])).toEqual([2]);
    expect(focusOf(WALK_START, steps, 0, [1])).toEqual([0]);
    expect(focusOf(WALK_START, steps, null, [1])).toEqual([1]);
  });

  it.each([
    [[0, 1], [], "plain"],
    [[0, 1], [2], "dim"],
    [[0, 1], [0], "on"],
    [[0, 1], [0, 1], "on"],
    [[0, 2], [0, 1], "plain"],
    [[0, 1], [0, 1, 2], "plain"],
  ])("message %j under focus %j is %s", (involved, focus, want) => {
    expect(messageEmphasis(involved, focus)).toBe(want);
  });
});
