// The vault's notes drawn as stamps: each look (hub or not, drawn radius) is painted once into a
// small bitmap — glow, dot and a hub's outline — and copied onto whole device pixels every frame.
// A software rasteriser copies a few hundred such stamps in about half the time it takes to fill
// the same circles as paths, frame after frame.
import { canvasRatio, onDevicePixel } from "./batchedPaths";

const HUB = "106,156,204";
const NOTE = "95,160,216";

/** Radii are kept to a quarter of a device pixel, so a view holds few distinct stamps. */
const STEPS_PER_PIXEL = 4;
/** Past this many looks (a zoom runs through many radii), the stamps are painted afresh. */
const MOST_STAMPS = 512;

/** One note's look centred on (x, y): a soft glow of twice the radius, the dot, a light outline on hubs. */
export function paintNote(ctx: CanvasRenderingContext2D, x: number, y: number, radius: number, hub: boolean): void {
  const rgb = hub ? HUB : NOTE;
  ctx.fillStyle = `rgba(${rgb},0.16)`;
  ctx.beginPath();
  ctx.arc(x, y, radius * 2, 0, Math.PI * 2);
  ctx.fill();
  ctx.fillStyle = `rgb(${rgb})`;
  ctx.beginPath();
  ctx.arc(x, y, radius, 0, Math.PI * 2);
  ctx.fill();
  if (hub) {
    ctx.strokeStyle = "rgba(230,240,255,0.7)";
    ctx.lineWidth = 1;
    ctx.stroke();
  }
}

/** A square canvas of `size` device pixels, or null where none can be made. */
export type MakeCanvas = (size: number) => HTMLCanvasElement | null;

const newCanvas: MakeCanvas = (size) => {
  if (typeof document === "undefined") return null;
  const canvas = document.createElement("canvas");
  canvas.width = size;
  canvas.height = size;
  return canvas;
};

export class NoteStamps {
  private stamps = new Map<number, HTMLCanvasElement | ImageBitmap | null>();
  private ratio = 0;

  constructor(private readonly makeCanvas: MakeCanvas = newCanvas) {}

  /** Paints the stamp a note of `radius` (canvas pixels) will be drawn from, unless it is already. */
  prepare(ratio: number, radius: number, hub: boolean): void {
    this.stampFor(ratio, radius, hub);
  }

  /** Draws a note of `radius` (canvas pixels) centred on (x, y), at the context's alpha. */
  draw(ctx: CanvasRenderingContext2D, x: number, y: number, radius: number, hub: boolean): void {
    const ratio = canvasRatio(ctx);
    const stamp = this.stampFor(ratio, radius, hub);
    if (!stamp) {
      paintNote(ctx, x, y, radius, hub);
      return;
    }
    // The stamp's centre is a pixel corner; so is the point it lands on.
    const half = stamp.width / 2 / ratio;
    ctx.drawImage(stamp, onDevicePixel(x, ratio) - half, onDevicePixel(y, ratio) - half, stamp.width / ratio, stamp.height / ratio);
  }

  private stampFor(ratio: number, radius: number, hub: boolean): HTMLCanvasElement | ImageBitmap | null {
    if (ratio !== this.ratio || this.stamps.size > MOST_STAMPS) {
      for (const stamp of this.stamps.values()) if (stamp && "close" in stamp) stamp.close();
      this.stamps.clear();
      this.ratio = ratio;
    }
    const steps = Math.max(1, Math.round(radius * ratio * STEPS_PER_PIXEL));
    const key = steps * 2 + (hub ? 1 : 0);
    let stamp = this.stamps.get(key);
    if (stamp === undefined) {
      const painted = this.paint(steps / STEPS_PER_PIXEL / ratio, hub, ratio);
      this.stamps.set(key, (stamp = painted));
      // A bitmap costs less script time to stamp from than a canvas (about a millisecond a frame
      // for a 200-note vault); the canvas serves until it is ready, and for good if it never is.
      if (painted && typeof createImageBitmap === "function")
        createImageBitmap(painted).then(
          (bitmap) => {
            if (this.stamps.get(key) === painted) this.stamps.set(key, bitmap);
            else bitmap.close();
          },
          () => undefined,
        );
    }
    return stamp;
  }

  private paint(radius: number, hub: boolean, ratio: number): HTMLCanvasElement | null {
    // The glow reaches twice the radius; the outline half a pixel past the dot.
    const half = Math.ceil(radius * 2 * ratio) + 1;
    const canvas = this.makeCanvas(half * 2);
    const ctx = canvas?.getContext("2d");
    if (!canvas || !ctx) return null;
    ctx.setTransform(ratio, 0, 0, ratio, half, half);
    paintNote(ctx, 0, 0, radius, hub);
    return canvas;
  }
}
