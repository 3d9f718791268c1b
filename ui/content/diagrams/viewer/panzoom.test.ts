import { describe, expect, it } from "vitest";
import { fitView, wheelZoom, zoomAround } from "./panzoom";

describe("pan and zoom", () => {
  it("keeps the point under the pointer in place", () => {
    const v = zoomAround({ x: 10, y: 20, scale: 1 }, 2, 110, 120, 0.2, 8);
    expect(v).toEqual({ x: -90, y: -80, scale: 2 });
  });

  it.each([
    [-100000, 8],
    [100000, 0.2],
    [0, 1],
  ])("wheel delta %i gives scale %s", (delta, scale) => {
    expect(wheelZoom({ x: 0, y: 0, scale: 1 }, delta, 0, 0).scale).toBeCloseTo(scale);
  });

  it("fits and centres, never above the maximum", () => {
    const rule = { inset: 24, marginX: 12, marginY: 12, min: 0.08, max: 1 };
    expect(fitView({ width: 100, height: 100 }, { width: 500, height: 300 }, rule)).toEqual({ scale: 1, x: 200, y: 100 });
    expect(fitView({ width: 1000, height: 100 }, { width: 524, height: 300 }, rule)).toEqual({ scale: 0.5, x: 12, y: 125 });
    expect(fitView({ width: 1, height: 1 }, { width: 0, height: 0 }, rule)).toBeNull();
  });
});
