import { describe, expect, it } from "vitest";
import { edgeShape } from "./edges";

const box = (x: number, y: number) => ({ x, y, width: 100, height: 40 });

describe("flowchart edges", () => {
  it.each([
    ["right", box(0, 0), box(300, 0), "M100,20 C180,20 220,20 300,20", "300,20 291,15.5 291,24.5"],
    ["left", box(300, 0), box(0, 0), "M300,20 C220,20 180,20 100,20", "100,20 109,15.5 109,24.5"],
    ["down", box(0, 0), box(0, 100), "M50,40 C50,74 50,66 50,100", "50,100 45.5,91 54.5,91"],
    ["up", box(0, 100), box(0, 0), "M50,100 C50,66 50,74 50,40", "50,40 45.5,49 54.5,49"],
  ])("an edge to the %s leaves and enters the facing sides", (_, a, b, path, head) => {
    const s = edgeShape(a, b);
    expect(s.path).toBe(path);
    expect(s.head).toBe(head);
  });

  it("puts the label 7 above the middle of the ends", () => {
    expect(edgeShape(box(0, 0), box(300, 0)).label).toEqual({ x: 200, y: 13 });
  });
});
