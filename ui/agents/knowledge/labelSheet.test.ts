import { afterEach, describe, expect, it, vi } from "vitest";
import { LabelSheet } from "./labelSheet";

/** A context scaled by `ratio` that records drawImage's destination. */
function target(ratio: number) {
  const stamps: number[][] = [];
  const ctx = {
    getTransform: () => ({ a: ratio }),
    fillText: () => {}, // before the sheet's bitmap is ready
    drawImage: (...args: unknown[]) => void stamps.push((args.slice(5) as number[])),
  } as unknown as CanvasRenderingContext2D;
  return { ctx, stamps };
}

describe("LabelSheet", () => {
  afterEach(() => void vi.restoreAllMocks());
  afterEach(() => void vi.unstubAllGlobals());

  it.each([
    { x: 100, y: 40, ratio: 2 },
    { x: 100.3, y: 40.74, ratio: 2 },
    { x: 57.77, y: 12.2, ratio: 1 },
    { x: 33.3, y: 9.9, ratio: 1.5 },
  ])("stamps a label on whole device pixels, centred under ($x, $y) at ratio $ratio", async ({ x, y, ratio }) => {
    // A sheet canvas that measures every text 40 pixels wide, and a bitmap made from it at once.
    vi.spyOn(HTMLCanvasElement.prototype, "getContext").mockImplementation(
      () => ({ measureText: () => ({ width: 40 }), setTransform: () => {}, fillText: () => {} }) as unknown as CanvasRenderingContext2D,
    );
    vi.stubGlobal("createImageBitmap", () => Promise.resolve({ close: () => {} }));
    const sheet = new LabelSheet(["first", "second"], "11px sans-serif", "#fff", 11);
    const { ctx, stamps } = target(ratio);
    sheet.draw(ctx, 1, x, y); // builds the sheet; the bitmap lands a moment later
    await Promise.resolve();
    sheet.draw(ctx, 1, x, y);
    const [left, top, w, h] = stamps.at(-1)!;
    for (const v of [left!, top!]) expect(Math.abs(v * ratio - Math.round(v * ratio))).toBeLessThan(1e-9);
    expect([w, h]).toEqual([44, 17]); // the text and its padding, the line and its padding
    expect(Math.abs(left! + w! / 2 - x)).toBeLessThanOrEqual(0.5 / ratio + 1e-9);
    expect(Math.abs(top! - y)).toBeLessThanOrEqual(0.5 / ratio + 1e-9);
  });
});
