import { describe, expect, it } from "vitest";
import { clampOffset, dropTarget, filesTo, isLift } from "./dragRules";

const boxes = [
  { id: "a", top: 100, bottom: 200, epicMiddles: [130, 170] },
  { id: "b", top: 220, bottom: 300, epicMiddles: [] },
];

describe("filing an epic by drag", () => {
  it.each([
    [7, false],
    [-7, false],
    [8, true],
    [-8, true],
  ])("a vertical move of %d lifts: %s", (dy, lifted) => {
    expect(isLift(dy)).toBe(lifted);
  });

  it.each([
    { y: 95, want: { capabilityId: "a", gapIndex: 0 } },
    { y: 150, want: { capabilityId: "a", gapIndex: 1 } },
    { y: 205, want: { capabilityId: "a", gapIndex: 2 } },
    { y: 214, want: { capabilityId: "b", gapIndex: 0 } },
    { y: 210, want: null },
    { y: 400, want: null },
  ])("pointer at $y", ({ y, want }) => {
    expect(dropTarget(boxes, y)).toEqual(want);
  });

  it.each([
    ["a", { capabilityId: "a", gapIndex: 0 }, null],
    ["a", { capabilityId: "b", gapIndex: 0 }, "b"],
    [null, { capabilityId: "b", gapIndex: 0 }, "b"],
    ["a", null, null],
  ] as const)("from %j over %j files to %j", (from, target, want) => {
    expect(filesTo(from, target)).toBe(want);
  });

  it("holds the dragged epic inside the list", () => {
    expect(clampOffset(-500, 150, 180, 100, 400)).toBe(-50);
    expect(clampOffset(500, 150, 180, 100, 400)).toBe(220);
    expect(clampOffset(20, 150, 180, 100, 400)).toBe(20);
  });
});
