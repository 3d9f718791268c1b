import { describe, expect, it } from "vitest";
import { focusOn, resourcePosition, ringRadius, trackAngle, trackPosition, zoomAbout } from "./geometry";

const close = (p: { x: number; y: number }, x: number, y: number) => {
  expect(p.x).toBeCloseTo(x, 6);
  expect(p.y).toBeCloseTo(y, 6);
};

describe("ring and fan geometry", () => {
  it.each([
    [900, 600, 180],
    [400, 300, 150],
    [2000, 1000, 300],
  ])("a %ix%i stage has radius %i", (w, h, r) => expect(ringRadius(w, h)).toBe(r));

  it("puts the first of four tracks straight above and the others clockwise at right angles", () => {
    const at = [0, 1, 2, 3].map((i) => trackPosition(i, 4, 200));
    close(at[0]!, 0, -200);
    close(at[1]!, 200, 0);
    close(at[2]!, 0, 200);
    close(at[3]!, -200, 0);
  });

  it("counts an empty ring as one track", () => expect(trackAngle(0, 0)).toBeCloseTo(-Math.PI / 2));

  it("places a single resource straight out along the spoke", () => {
    const ang = trackAngle(1, 4);
    const track = trackPosition(1, 4, 200);
    close(resourcePosition(track, ang, 0, 1), 328, 0);
  });

  it.each([
    [2, 0.85],
    [3, 0.8],
    [6, 0.4],
  ])("fans %i resources symmetrically with spread %f", (l, spread) => {
    const ang = trackAngle(0, 1);
    const track = trackPosition(0, 1, 200);
    const first = resourcePosition(track, ang, 0, l);
    const last = resourcePosition(track, ang, l - 1, l);
    close(first, track.x + 128 * Math.cos(ang - ((l - 1) / 2) * spread), track.y + 128 * Math.sin(ang - ((l - 1) / 2) * spread));
    expect(first.x).toBeCloseTo(-last.x, 6);
    expect(first.y).toBeCloseTo(last.y, 6);
  });
});

describe("view transform", () => {
  it("keeps the world point under the pointer in place", () => {
    const view = { zoom: 0.9, pan: { x: 30, y: -20 } };
    const pointer = { x: 120, y: 80 };
    const world = { x: (pointer.x - view.pan.x) / view.zoom, y: (pointer.y - view.pan.y) / view.zoom };
    const next = zoomAbout(view, 1.08, pointer);
    expect(next.zoom).toBeCloseTo(0.972);
    close({ x: world.x * next.zoom + next.pan.x, y: world.y * next.zoom + next.pan.y }, pointer.x, pointer.y);
  });

  it.each([
    [1.75, 1.08, 1.8],
    [0.41, 1 / 1.08, 0.4],
  ])("clamps zoom %f × %f to %f", (z, f, want) => expect(zoomAbout({ zoom: z, pan: { x: 0, y: 0 } }, f, { x: 0, y: 0 }).zoom).toBeCloseTo(want));

  it("focuses a track at its zoom of at least 1.05 with the track at the centre", () => {
    expect(focusOn({ zoom: 0.9, pan: { x: 5, y: 5 } }, { x: 100, y: -50 })).toEqual({ zoom: 1.05, pan: { x: -105, y: 52.5 } });
    expect(focusOn({ zoom: 1.5, pan: { x: 0, y: 0 } }, { x: 10, y: 0 }).zoom).toBe(1.5);
  });
});
