import { afterEach, describe, expect, it, vi } from "vitest";
import { LabelSheet } from "./labelSheet";

/** A context scaled by `ratio` that records drawImage's source and destination, and any text. */
function target(ratio: number) {
  const stamps: number[][] = [];
  const sources: unknown[] = [];
  const texts: string[] = [];
  const ctx = {
    getTransform: () => ({ a: ratio }),
    fillText: (text: string) => void texts.push(text),
    drawImage: (...args: unknown[]) => {
      sources.push(args[0]);
      stamps.push(args.slice(5) as number[]);
    },
  } as unknown as CanvasRenderingContext2D;
  return { ctx, stamps, sources, texts };
}

/** A sheet canvas that measures every text 40 pixels wide. */
function measuringSheet() {
  vi.spyOn(HTMLCanvasElement.prototype, "getContext").mockImplementation(
    () => ({ measureText: () => ({ width: 40 }), setTransform: () => {}, fillText: () => {} }) as unknown as CanvasRenderingContext2D,
  );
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
    // A bitmap made from the sheet at once.
    measuringSheet();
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

  it("stamps from the sheet's canvas until its bitmap is ready, then from the bitmap; a bitmap made for an earlier ratio is closed", async () => {
    measuringSheet();
    const made: { close: ReturnType<typeof vi.fn> }[] = [];
    const pending: ((bitmap: unknown) => void)[] = [];
    vi.stubGlobal("createImageBitmap", () => {
      const bitmap = { close: vi.fn() };
      made.push(bitmap);
      return new Promise((resolve) => pending.push(() => resolve(bitmap)));
    });
    const sheet = new LabelSheet(["first", "second"], "11px sans-serif", "#fff", 11);
    sheet.prepare(2);
    const { ctx, sources, texts } = target(2);
    sheet.draw(ctx, 0, 50, 20);
    expect(sources.at(-1)).toBeInstanceOf(HTMLCanvasElement);
    pending[0]!(undefined);
    await Promise.resolve();
    sheet.draw(ctx, 0, 50, 20);
    expect(sources.at(-1)).toBe(made[0]);
    expect(texts).toEqual([]);

    // Another ratio renders the sheet again: the old bitmap is closed, and so is one that lands late.
    sheet.prepare(1);
    expect(made[0]!.close).toHaveBeenCalled();
    sheet.prepare(2);
    pending[1]!(undefined);
    await Promise.resolve();
    expect(made[1]!.close).toHaveBeenCalled();
    sheet.draw(target(2).ctx, 1, 50, 20);
    pending[2]!(undefined);
    await Promise.resolve();
    expect(made[2]!.close).not.toHaveBeenCalled();
  });
});
