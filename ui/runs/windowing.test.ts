import { describe, expect, it } from "vitest";
import { windowRange } from "./windowing";

describe("windowRange", () => {
  const rows = Array(100).fill(10);
  it.each([
    ["top of the list", 0, 50, 0, { start: 0, end: 5, padTop: 0, padBottom: 950 }],
    ["middle with overscan", 500, 50, 20, { start: 48, end: 57, padTop: 480, padBottom: 430 }],
    ["end of the list", 950, 50, 0, { start: 95, end: 100, padTop: 950, padBottom: 0 }],
    ["scrolled above the list", -300, 100, 0, { start: 0, end: 0, padTop: 0, padBottom: 1000 }],
    ["scrolled past the list", 5000, 100, 0, { start: 100, end: 100, padTop: 1000, padBottom: 0 }],
  ])("%s", (_name, top, height, overscan, expected) => {
    expect(windowRange(rows, top, height, overscan)).toEqual(expected);
  });

  it("keeps the total height whatever is drawn, with rows of any height", () => {
    const mixed = [5, 200, 30, 30, 400, 1, 1, 1, 90];
    const total = mixed.reduce((a, b) => a + b, 0);
    for (const top of [0, 100, 210, 260, 700]) {
      const r = windowRange(mixed, top, 50, 10);
      const drawn = mixed.slice(r.start, r.end).reduce((a, b) => a + b, 0);
      expect(r.padTop + drawn + r.padBottom).toBe(total);
      expect(r.padTop).toBeLessThanOrEqual(Math.max(0, top - 10));
    }
  });
});
