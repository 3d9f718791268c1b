// Links drawn as one path per style: a few strokes a frame instead of one per link.
import type { LinkPair } from "./simulation";

type Style = { opacity: number; width: number };

export function strokeBatched(
  ctx: CanvasRenderingContext2D,
  links: readonly LinkPair[],
  points: readonly (readonly [number, number])[],
  style: (a: number, b: number) => Style,
): void {
  const batches = new Map<string, { style: Style; pairs: LinkPair[] }>();
  for (const link of links) {
    const s = style(link[0], link[1]);
    const key = `${s.opacity} ${s.width}`;
    let batch = batches.get(key);
    if (!batch) batches.set(key, (batch = { style: s, pairs: [] }));
    batch.pairs.push(link);
  }
  for (const { style: s, pairs } of batches.values()) {
    ctx.strokeStyle = `rgba(140,180,220,${s.opacity})`;
    ctx.lineWidth = s.width;
    ctx.beginPath();
    for (const [a, b] of pairs) {
      ctx.moveTo(points[a][0], points[a][1]);
      ctx.lineTo(points[b][0], points[b][1]);
    }
    ctx.stroke();
  }
}
