import { describe, expect, it } from "vitest";
import { VAULT, createSimulation, warmUp } from "./simulation";
import { WarmUp } from "./warmUpFrames";

describe("warm-up over frames", () => {
  it.each([
    { steps: 280, frames: 4, perFrame: [70, 70, 70, 70] },
    { steps: 280, frames: 3, perFrame: [94, 94, 92] },
    { steps: 280, frames: 1, perFrame: [280] },
    { steps: 5, frames: 8, perFrame: [1, 1, 1, 1, 1] },
  ])("$steps steps over $frames frames: $perFrame, ending where the warm-up at once ends", ({ steps, frames, perFrame }) => {
    const constants = { ...VAULT, warmUpSteps: steps };
    const spread = createSimulation([4, 5, 6], [[0, 1]], constants);
    const atOnce = createSimulation([4, 5, 6], [[0, 1]], constants);
    warmUp(atOnce);
    const warming = new WarmUp(spread, frames);
    const done: number[] = [];
    let clock = spread.t;
    while (!warming.done) {
      warming.advance();
      done.push((spread.t - clock) / 16);
      clock = spread.t;
    }
    expect(done).toEqual(perFrame);
    expect(spread.bodies).toEqual(atOnce.bodies);
    expect(warming.advance()).toBe(true);
    expect(spread.t).toBe(atOnce.t);
  });

  it("is over at once without warm-up steps", () => {
    const sim = createSimulation([4], [], { ...VAULT, warmUpSteps: 0 });
    expect(new WarmUp(sim, 4).done).toBe(true);
  });
});
