import { describe, expect, it } from "vitest";
import { CanvasGrid } from "./canvasGrid";

describe("CanvasGrid", () => {
  it("shows the grid as the element's background, centred on its lines, and takes it away", () => {
    const el = document.createElement("canvas");
    const grid = new CanvasGrid(el);
    grid.show({ spacing: 22, x: 4, y: 10.5 });
    expect(el.style.backgroundImage).toContain("linear-gradient");
    expect(el.style.backgroundSize).toBe("22px 22px");
    expect(el.style.backgroundPosition).toBe("3.5px 10px");
    grid.show({ spacing: 11, x: 0, y: 1 });
    expect(el.style.backgroundSize).toBe("11px 11px");
    expect(el.style.backgroundPosition).toBe("-0.5px 0.5px");
    grid.show(null);
    expect(el.style.backgroundImage).toBe("");
    expect(el.style.backgroundSize).toBe("");
  });

  it("leaves the style alone while the grid stays the same", () => {
    const el = document.createElement("canvas");
    const grid = new CanvasGrid(el);
    grid.show({ spacing: 22, x: 4, y: 4 });
    el.style.backgroundSize = "1px 1px";
    grid.show({ spacing: 22, x: 4, y: 4 });
    expect(el.style.backgroundSize).toBe("1px 1px");
    grid.show(null);
    el.style.backgroundSize = "1px 1px";
    grid.show(null);
    expect(el.style.backgroundSize).toBe("1px 1px");
  });

  it("clears a grid an earlier keeper left on the element", () => {
    const el = document.createElement("canvas");
    new CanvasGrid(el).show({ spacing: 22, x: 4, y: 4 });
    new CanvasGrid(el).show(null);
    expect(el.style.backgroundImage).toBe("");
    expect(el.style.backgroundSize).toBe("");
  });
});
