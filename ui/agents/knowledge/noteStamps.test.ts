import { afterEach, describe, expect, it, vi } from "vitest";
import { NoteStamps } from "./noteStamps";

/** A context scaled by `ratio` that records its drawing calls. */
function context(ratio: number) {
  const calls: Array<{ name: string; args: number[]; source: unknown; fillStyle: string; transform: number[] }> = [];
  let transform = [ratio, 0, 0, ratio, 0, 0];
  const ctx: Record<string, unknown> = { fillStyle: "", strokeStyle: "", lineWidth: 1, globalAlpha: 1 };
  ctx.getTransform = () => ({ a: transform[0] });
  ctx.setTransform = (...m: number[]) => void (transform = m);
  for (const name of ["beginPath", "arc", "fill", "stroke", "drawImage"])
    ctx[name] = (...args: unknown[]) => void calls.push({ name, args: args.filter((a) => typeof a === "number") as number[], source: args[0], fillStyle: ctx.fillStyle as string, transform });
  return { ctx: ctx as unknown as CanvasRenderingContext2D, calls, named: (name: string) => calls.filter((c) => c.name === name) };
}

function stampsWithCanvases() {
  const painted: Array<{ size: number; drawing: ReturnType<typeof context> }> = [];
  const stamps = new NoteStamps((size) => {
    const drawing = context(1);
    painted.push({ size, drawing });
    return { width: size, height: size, getContext: () => drawing.ctx } as unknown as HTMLCanvasElement;
  });
  return { stamps, painted };
}

describe("NoteStamps", () => {
  it.each([
    { x: 100, y: 50, ratio: 2 },
    { x: 100.3, y: 50.74, ratio: 2 },
    { x: 7.25, y: 9.9, ratio: 1 },
    { x: 33.3, y: 12.1, ratio: 1.5 },
  ])("lands a stamp on whole device pixels, centred on ($x, $y) at ratio $ratio", ({ x, y, ratio }) => {
    const { stamps } = stampsWithCanvases();
    const target = context(ratio);
    stamps.draw(target.ctx, x, y, 5, false);
    const [left, top, w, h] = target.named("drawImage")[0]!.args;
    for (const v of [left!, top!]) expect(Math.abs(v * ratio - Math.round(v * ratio))).toBeLessThan(1e-9);
    expect(w! * ratio).toBe(h! * ratio); // copied pixel for pixel
    expect(Math.abs(left! + w! / 2 - x)).toBeLessThanOrEqual(0.5 / ratio + 1e-9);
    expect(Math.abs(top! + h! / 2 - y)).toBeLessThanOrEqual(0.5 / ratio + 1e-9);
  });

  it("paints a look once: the glow at twice the radius, the dot, an outline only on hubs", () => {
    const { stamps, painted } = stampsWithCanvases();
    const target = context(2);
    for (let i = 0; i < 50; i++) stamps.draw(target.ctx, i * 10, 20, 6, i % 2 === 0);
    expect(painted).toHaveLength(2);
    expect(target.named("drawImage")).toHaveLength(50);
    const [hub, note] = painted;
    // Drawn in the stamp at the target's ratio, about its centre.
    expect(hub!.drawing.named("arc").map((c) => c.args[2])).toEqual([12, 6]);
    expect(hub!.drawing.calls[0]!.transform).toEqual([2, 0, 0, 2, hub!.size / 2, hub!.size / 2]);
    expect(hub!.size).toBeGreaterThanOrEqual(2 * 12 * 2);
    expect(hub!.drawing.named("stroke")).toHaveLength(1);
    expect(note!.drawing.named("stroke")).toHaveLength(0);
    expect(note!.drawing.named("fill").map((c) => c.fillStyle)).toEqual(["rgba(95,160,216,0.16)", "rgb(95,160,216)"]);
  });

  it("shares a stamp between radii a fraction of a device pixel apart, and paints anew for another radius or ratio", () => {
    const { stamps, painted } = stampsWithCanvases();
    stamps.draw(context(2).ctx, 0, 0, 6, false);
    stamps.draw(context(2).ctx, 0, 0, 6.05, false);
    expect(painted).toHaveLength(1);
    stamps.draw(context(2).ctx, 0, 0, 6.5, false);
    expect(painted).toHaveLength(2);
    stamps.draw(context(1).ctx, 0, 0, 6, false);
    expect(painted).toHaveLength(3);
  });

  describe("with bitmaps", () => {
    afterEach(() => void vi.unstubAllGlobals());

    it("stamps from a bitmap of the stamp once it is ready, and closes one that comes too late", async () => {
      const made: Array<{ width: number; height: number; close: () => void; from: unknown }> = [];
      vi.stubGlobal("createImageBitmap", (from: HTMLCanvasElement) => {
        const bitmap = { width: from.width, height: from.height, close: vi.fn(), from };
        made.push(bitmap);
        return Promise.resolve(bitmap);
      });
      const { stamps, painted } = stampsWithCanvases();
      const target = context(2);
      stamps.draw(target.ctx, 10, 10, 6, false);
      await Promise.resolve();
      stamps.draw(target.ctx, 10, 10, 6, false);
      const [first, second] = target.named("drawImage");
      expect(made).toHaveLength(1);
      expect(painted).toHaveLength(1);
      expect(first!.source).toBe(made[0]!.from); // the canvas while the bitmap is made
      expect(second!.source).toBe(made[0]); // then the bitmap, in the same place
      expect(second!.args).toEqual(first!.args);

      // A ratio change drops the stamps (closing the bitmap); a bitmap that lands after that is closed.
      stamps.draw(context(1).ctx, 0, 0, 6, false);
      expect(made[0]!.close).toHaveBeenCalled();
      stamps.draw(context(2).ctx, 0, 0, 6, false);
      await Promise.resolve();
      expect(made[1]!.close).toHaveBeenCalled();
    });
  });

  it("paints the note straight onto the canvas where no stamp can be made", () => {
    const stamps = new NoteStamps(() => null);
    const target = context(2);
    stamps.draw(target.ctx, 40, 30, 5, true);
    stamps.draw(target.ctx, 60, 30, 5, true);
    expect(target.named("drawImage")).toHaveLength(0);
    expect(target.named("arc").map((c) => c.args.slice(0, 3))).toEqual([
      [40, 30, 10],
      [40, 30, 5],
      [60, 30, 10],
      [60, 30, 5],
    ]);
  });
});
