// Drawing many links cheaply: screen positions projected into reused buffers, links stroked with
// their style set once per style.
import type { Body, LinkPair, View } from "./simulation";

/** Screen positions of the bodies, in buffers kept between frames. */
export class ScreenPoints {
  xs = new Float64Array(0);
  ys = new Float64Array(0);
  /** The bodies' radii in world units. */
  rs = new Float64Array(0);

  project(bodies: readonly Body[], view: View, width: number, height: number): void {
    if (this.xs.length !== bodies.length) {
      this.xs = new Float64Array(bodies.length);
      this.ys = new Float64Array(bodies.length);
      this.rs = new Float64Array(bodies.length);
    }
    const ox = width / 2 + view.tx;
    const oy = height / 2 + view.ty;
    for (let i = 0; i < bodies.length; i++) {
      this.xs[i] = bodies[i]!.x * view.scale + ox;
      this.ys[i] = bodies[i]!.y * view.scale + oy;
      this.rs[i] = bodies[i]!.r;
    }
  }
}

/** The device pixels per canvas pixel of a context scaled by the device pixel ratio. */
export const canvasRatio = (ctx: CanvasRenderingContext2D): number => Math.abs(ctx.getTransform().a) || 1;

/** `v` (canvas pixels) moved to the nearest whole device pixel. */
export const onDevicePixel = (v: number, ratio: number): number => Math.round(v * ratio) / ratio;

export interface LinkStyle {
  opacity: number;
  width: number;
}

/**
 * The stroke that draws a link of `style` on a canvas scaled by `ratio`. A line a little wider
 * than one device pixel is drawn one device pixel wide with its opacity raised by as much, the
 * same ink: a rasteriser without a GPU draws one-pixel lines on a fast path, and wider ones as
 * filled shapes.
 */
export function deviceStroke(style: LinkStyle, ratio: number): LinkStyle {
  const device = style.width * ratio;
  if (device <= 1 || device >= 1.5) return style;
  return { opacity: Math.min(1, style.opacity * device), width: 1 / ratio };
}

/**
 * Strokes every link, setting the style once per distinct style. Each link is a path of its own:
 * a rasteriser without a GPU dashes and fills one long path of many lines far more slowly than
 * the same lines one by one (the 200-note vault drew 7 frames a second the first way, 25 the other).
 */
export function strokeBatched(
  ctx: CanvasRenderingContext2D,
  links: readonly LinkPair[],
  at: ScreenPoints,
  style: (a: number, b: number) => LinkStyle,
): void {
  const batches = new Map<number, { style: LinkStyle; pairs: LinkPair[] }>();
  for (const link of links) {
    const s = style(link[0], link[1]);
    const key = s.opacity * 1024 + s.width;
    let batch = batches.get(key);
    if (!batch) batches.set(key, (batch = { style: s, pairs: [] }));
    batch.pairs.push(link);
  }
  const { xs, ys } = at;
  const ratio = canvasRatio(ctx);
  for (const batch of batches.values()) {
    const s = deviceStroke(batch.style, ratio);
    ctx.strokeStyle = `rgba(140,180,220,${s.opacity})`;
    ctx.lineWidth = s.width;
    for (const [a, b] of batch.pairs) {
      ctx.beginPath();
      ctx.moveTo(xs[a]!, ys[a]!);
      ctx.lineTo(xs[b]!, ys[b]!);
      ctx.stroke();
    }
  }
}
