// The editor's view of its world: zoom and pan, pointer to world, fitting the
// nodes to the canvas and placing popovers beside the chip that opened them.
import type { Point, Rect } from "../graph/flowEdges";

export const WORLD = { w: 3200, h: 1600 };
export const ZOOM_MIN = 0.3;
export const ZOOM_MAX = 2;
const FIT_MARGIN = 90;
const FIT_MAX = 1.1;

export interface View {
  zoom: number;
  pan: Point;
}

export const clampZoom = (zoom: number) => Math.min(ZOOM_MAX, Math.max(ZOOM_MIN, zoom));

/** A point of the canvas (pixels from its top-left corner) in world units. */
export function toWorld(view: View, p: Point): Point {
  return { x: (p.x - view.pan.x) / view.zoom, y: (p.y - view.pan.y) / view.zoom };
}

/** Zooms by a factor about a canvas point, which stays over the same world point. */
export function zoomAbout(view: View, p: Point, factor: number): View {
  const zoom = clampZoom(view.zoom * factor);
  const k = zoom / view.zoom;
  return { zoom, pan: { x: p.x - (p.x - view.pan.x) * k, y: p.y - (p.y - view.pan.y) * k } };
}

/** A wheel turn: away from the operator (negative delta) zooms in by 1.1, towards zooms out. */
export function wheelZoom(view: View, p: Point, deltaY: number): View {
  if (deltaY === 0) return view;
  return zoomAbout(view, p, deltaY < 0 ? 1.1 : 1 / 1.1);
}

/** The view that shows every rectangle with a margin, centred, at no more than 110 %. */
export function fitView(rects: readonly Rect[], canvas: { w: number; h: number }): View | null {
  if (rects.length === 0 || canvas.w <= 0 || canvas.h <= 0) return null;
  const left = Math.min(...rects.map((r) => r.x)) - FIT_MARGIN;
  const top = Math.min(...rects.map((r) => r.y)) - FIT_MARGIN;
  const right = Math.max(...rects.map((r) => r.x + r.w)) + FIT_MARGIN;
  const bottom = Math.max(...rects.map((r) => r.y + r.h)) + FIT_MARGIN;
  const bw = right - left;
  const bh = bottom - top;
  const zoom = Math.min(FIT_MAX, Math.max(ZOOM_MIN, Math.min((canvas.w - 180) / bw, (canvas.h - 180) / bh)));
  return { zoom, pan: { x: canvas.w / 2 - (left + bw / 2) * zoom, y: canvas.h / 2 - (top + bh / 2) * zoom } };
}

export interface Box {
  left: number;
  top: number;
  right: number;
  bottom: number;
}

/**
 * Where a popover opens: 6 px below its anchor, above it when it would pass the window's
 * bottom, and kept 12 px inside the window.
 */
export function placePopover(anchor: Box, size: { w: number; h: number }, win: { w: number; h: number }): { left: number; top: number } {
  let top = anchor.bottom + 6;
  if (top + size.h > win.h - 12) top = anchor.top - 6 - size.h;
  const top12 = Math.max(12, Math.min(top, win.h - 12 - size.h));
  const left = Math.max(12, Math.min(anchor.left, win.w - 12 - size.w));
  return { left, top: top12 };
}
