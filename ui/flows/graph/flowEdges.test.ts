import { describe, expect, it } from "vitest";
import { anchor, autoSide, connectionPath, defaultEdgePath, edgePath, readShape, writeShape, type Rect } from "./flowEdges";

const card: Rect = { x: 0, y: 0, w: 200, h: 100 };

describe("autoSide and anchor", () => {
  it.each([
    [{ x: 400, y: 50 }, "right", { x: 200, y: 50 }],
    [{ x: -300, y: 50 }, "left", { x: 0, y: 50 }],
    [{ x: 100, y: 400 }, "bottom", { x: 100, y: 100 }],
    [{ x: 100, y: -400 }, "top", { x: 100, y: 0 }],
    // On the diagonal of the card the horizontal side wins, to the right when dx is 0.
    [{ x: 300, y: 150 }, "right", { x: 200, y: 50 }],
    [{ x: 100, y: 50 }, "right", { x: 200, y: 50 }],
  ] as const)("towards %j leaves by the %s side at %j", (target, side, point) => {
    expect(autoSide(card, target)).toBe(side);
    expect(anchor(card, autoSide(card, target))).toEqual(point);
  });
});

describe("edgePath", () => {
  it.each([
    ["side by side at the same height is one straight line", { x: 0, y: 50 }, "right", { x: 300, y: 50 }, "left", "M 0 50 L 300 50"],
    [
      "a step down rounds both turns",
      { x: 0, y: 0 },
      "right",
      { x: 200, y: 100 },
      "left",
      "M 0 0 L 86 0 Q 100 0 100 14 L 100 86 Q 100 100 114 100 L 200 100",
    ],
    ["a small step keeps corners within half a segment", { x: 0, y: 0 }, "right", { x: 200, y: 10 }, "left", "M 0 0 L 95 0 Q 100 0 100 5 L 100 5 Q 100 10 105 10 L 200 10"],
    ["top to bottom turns at the middle height", { x: 0, y: 0 }, "bottom", { x: 100, y: 200 }, "top", "M 0 0 L 0 86 Q 0 100 14 100 L 86 100 Q 100 100 100 114 L 100 200"],
    ["a mixed pair makes one corner", { x: 0, y: 0 }, "right", { x: 100, y: 100 }, "top", "M 0 0 L 86 0 Q 100 0 100 14 L 100 100"],
    ["coordinates keep one decimal", { x: 0.04, y: 1.26 }, "right", { x: 300.55, y: 1.26 }, "left", "M 0 1.3 L 300.6 1.3"],
  ] as const)("round: %s", (_why, a, sa, b, sb, d) => {
    expect(edgePath(a, sa, b, sb, "round")).toBe(d);
  });

  it.each([
    ["far apart pulls by 0.45 of the width", { x: 0, y: 0 }, { x: 400, y: 100 }, "M 0 0 C 180 0, 220 100, 400 100"],
    ["close together pulls at least 24", { x: 0, y: 0 }, { x: 10, y: 100 }, "M 0 0 C 24 0, -14 100, 10 100"],
  ])("curve: %s", (_why, a, b, d) => {
    expect(defaultEdgePath(a, b, "curve")).toBe(d);
  });

  it("joins two cards by their facing sides", () => {
    const left: Rect = { x: 0, y: 0, w: 218, h: 120 };
    const right: Rect = { x: 500, y: 0, w: 218, h: 120 };
    const path = connectionPath(left, right, "round");
    expect([path.a, path.b]).toEqual([{ x: 218, y: 60 }, { x: 500, y: 60 }]);
    expect(path.d).toBe("M 218 60 L 500 60");
  });
});

describe("shape preference", () => {
  it.each([
    ["curve", "curve"],
    ["round", "round"],
    ["zigzag", "round"],
    [null, "round"],
  ] as const)("stored %j reads as %s", (stored, shape) => {
    expect(readShape({ getItem: () => stored })).toBe(shape);
  });

  it("survives a storage that throws", () => {
    const broken = { getItem: () => { throw new Error("denied"); }, setItem: () => { throw new Error("full"); } };
    expect(readShape(broken)).toBe("round");
    expect(() => writeShape(broken, "curve")).not.toThrow();
  });
});
