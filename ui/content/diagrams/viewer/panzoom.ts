/** Pan and zoom of a drawing: the view is an offset and a scale applied to the drawing. */

export interface View {
  x: number;
  y: number;
  scale: number;
}

const clamp = (v: number, lo: number, hi: number) => Math.min(hi, Math.max(lo, v));

/** Scales around a point of the view (in view pixels) so that the drawing point under it stays put. */
export function zoomAround(view: View, factor: number, px: number, py: number, min: number, max: number): View {
  const scale = clamp(view.scale * factor, min, max);
  const k = scale / view.scale;
  return { scale, x: px - (px - view.x) * k, y: py - (py - view.y) * k };
}

/** The general viewer's wheel: scale × e^(−0.0015 × delta), held within 0.2 … 8. */
export function wheelZoom(view: View, deltaY: number, px: number, py: number): View {
  return zoomAround(view, Math.exp(-0.0015 * deltaY), px, py, 0.2, 8);
}

export interface FitRule {
  /** Space kept free around the drawing when scaling. */
  inset: number;
  /** Smallest margin when centring. */
  marginX: number;
  marginY: number;
  min: number;
  max: number;
  /** Factor applied to the fitting scale before clamping (1 unless given). */
  shrink?: number;
}

/** Scales the drawing into the view and centres it; null when the view has no size. */
export function fitView(
  drawing: { width: number; height: number },
  viewport: { width: number; height: number },
  rule: FitRule,
): View | null {
  const shrink = rule.shrink ?? 1;
  if (viewport.width <= 0 || viewport.height <= 0) return null;
  const raw = Math.min((viewport.width - rule.inset) / drawing.width, (viewport.height - rule.inset) / drawing.height) * shrink;
  const scale = clamp(raw, rule.min, rule.max);
  return {
    scale,
    x: Math.max(rule.marginX, (viewport.width - drawing.width * scale) / 2),
    y: Math.max(rule.marginY, (viewport.height - drawing.height * scale) / 2),
  };
}
