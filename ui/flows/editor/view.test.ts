import { describe, expect, it } from "vitest";
import { fitView, placePopover, toWorld, wheelZoom, zoomAbout, type View } from "./view";

const identity: View = { zoom: 1, pan: { x: 0, y: 0 } };

describe("zooming", () => {
  it.each([
    ["in stops at 200 %", -1, 2],
    ["out stops at 30 %", 1, 0.3],
  ])("the wheel %s", (_name, delta, limit) => {
    let view = identity;
    for (let i = 0; i < 40; i++) view = wheelZoom(view, { x: 50, y: 40 }, delta);
    expect(view.zoom).toBeCloseTo(limit, 10);
  });

  it("keeps the world point under the pointer where it was", () => {
    const start: View = { zoom: 0.8, pan: { x: 120, y: -40 } };
    const p = { x: 333, y: 211 };
    const before = toWorld(start, p);
    for (const view of [wheelZoom(start, p, -100), wheelZoom(start, p, 100), zoomAbout(start, p, 1.15), zoomAbout(start, p, 5)]) {
      const after = toWorld(view, p);
      expect(after.x).toBeCloseTo(before.x, 9);
      expect(after.y).toBeCloseTo(before.y, 9);
    }
  });

  it("a wheel event without vertical travel leaves the view alone", () => {
    expect(wheelZoom(identity, { x: 1, y: 1 }, 0)).toBe(identity);
  });
});

describe("fitting the nodes to the canvas", () => {
  it("zooms a single node to at most 110 % and centres it", () => {
    const view = fitView([{ x: 500, y: 300, w: 96, h: 62 }], { w: 1200, h: 800 })!;
    expect(view.zoom).toBe(1.1);
    const centre = toWorld(view, { x: 600, y: 400 });
    expect(centre.x).toBeCloseTo(548);
    expect(centre.y).toBeCloseTo(331);
  });

  it("shrinks a wide flow to fit with its margin, never below 30 %", () => {
    const wide = fitView([{ x: 0, y: 0, w: 100, h: 100 }, { x: 1900, y: 0, w: 100, h: 100 }], { w: 1180, h: 800 })!;
    expect(wide.zoom).toBeCloseTo(1000 / 2180);
    const huge = fitView([{ x: 0, y: 0, w: 100, h: 100 }, { x: 30000, y: 0, w: 100, h: 100 }], { w: 1180, h: 800 })!;
    expect(huge.zoom).toBe(0.3);
  });

  it("does nothing without nodes or without a measured canvas", () => {
    expect(fitView([], { w: 800, h: 600 })).toBeNull();
    expect(fitView([{ x: 0, y: 0, w: 1, h: 1 }], { w: 0, h: 0 })).toBeNull();
  });
});

describe("placing a popover", () => {
  const win = { w: 1000, h: 700 };
  it.each([
    ["6 px below its anchor", { left: 100, top: 100, right: 160, bottom: 120 }, { w: 200, h: 300 }, { left: 100, top: 126 }],
    ["above when it would pass the bottom", { left: 100, top: 500, right: 160, bottom: 520 }, { w: 200, h: 300 }, { left: 100, top: 194 }],
    ["12 px inside the right edge", { left: 900, top: 100, right: 960, bottom: 120 }, { w: 200, h: 100 }, { left: 788, top: 126 }],
    ["12 px inside the top when neither fits", { left: 5, top: 300, right: 60, bottom: 320 }, { w: 200, h: 650 }, { left: 12, top: 12 }],
  ])("%s", (_name, anchor, size, expected) => {
    expect(placePopover(anchor, size, win)).toEqual(expected);
  });
});
