// Labels rendered once into one bitmap and stamped from it each frame: copying a few pixels is
// far cheaper than rastering a run of text, and one source image serves every label. The text
// is drawn with fillText, so a title is always text, never markup.
import { canvasRatio, onDevicePixel } from "./batchedPaths";

interface Slot {
  sx: number;
  sy: number;
  /** Size in canvas (CSS) pixels. */
  w: number;
  h: number;
}

const SHEET_WIDTH = 2048;
const PAD = 2;

export class LabelSheet {
  /** The sheet as a canvas, then as a bitmap (the cheaper source) once that is ready. */
  private sheet: HTMLCanvasElement | ImageBitmap | null = null;
  private slots: Slot[] = [];
  private ratio = 0;

  constructor(
    private readonly texts: readonly string[],
    private readonly font: string,
    private readonly colour: string,
    private readonly sizePx: number,
  ) {}

  /** Renders the sheet for `ratio` device pixels per canvas pixel, unless it is already. */
  prepare(ratio: number): void {
    if (ratio !== this.ratio) this.build(ratio);
  }

  /** Draws label i centred on x with its top at y; falls back to fillText without a sheet. */
  draw(ctx: CanvasRenderingContext2D, i: number, x: number, y: number): void {
    const ratio = canvasRatio(ctx);
    this.prepare(ratio);
    const slot = this.slots[i];
    if (!this.sheet || !slot) {
      ctx.font = this.font;
      ctx.textAlign = "center";
      ctx.textBaseline = "top";
      ctx.fillStyle = this.colour;
      ctx.fillText(this.texts[i] ?? "", x, y);
      return;
    }
    // Stamped on whole device pixels: a stamp that falls between pixels is resampled, which costs
    // a software rasteriser about twice as much as a plain copy.
    ctx.drawImage(this.sheet, slot.sx, slot.sy, slot.w * ratio, slot.h * ratio, onDevicePixel(x - slot.w / 2, ratio), onDevicePixel(y, ratio), slot.w, slot.h);
  }

  private build(ratio: number): void {
    this.ratio = ratio;
    this.slots = [];
    if (this.sheet && "close" in this.sheet) this.sheet.close();
    this.sheet = null;
    if (typeof document === "undefined") return;
    const canvas = document.createElement("canvas");
    const ctx = canvas.getContext("2d");
    if (!ctx) return;
    ctx.font = this.font;
    const h = Math.ceil(this.sizePx * 1.3) + PAD;
    const widths = this.texts.map((t) => Math.ceil(ctx.measureText(t).width) + PAD * 2);
    // Shelf packing, in device pixels.
    const rowH = Math.ceil(h * ratio);
    let x = 0;
    let y = 0;
    const places = widths.map((w) => {
      const dw = Math.ceil(w * ratio);
      if (x + dw > SHEET_WIDTH && x > 0) {
        x = 0;
        y += rowH;
      }
      const at = { sx: x, sy: y, w, h };
      x += dw;
      return at;
    });
    canvas.width = SHEET_WIDTH;
    canvas.height = Math.max(1, y + rowH);
    ctx.setTransform(ratio, 0, 0, ratio, 0, 0);
    ctx.font = this.font;
    ctx.textAlign = "center";
    ctx.textBaseline = "top";
    ctx.fillStyle = this.colour;
    places.forEach((p, i) => ctx.fillText(this.texts[i]!, p.sx / ratio + p.w / 2, p.sy / ratio + PAD / 2));
    this.slots = places;
    this.sheet = canvas;
    // A bitmap is the cheapest source to stamp from; until it is ready, the canvas serves.
    if (typeof createImageBitmap !== "function") return;
    void createImageBitmap(canvas).then(
      (bitmap) => {
        if (this.sheet === canvas) this.sheet = bitmap;
        else bitmap.close();
      },
      () => undefined,
    );
  }
}
