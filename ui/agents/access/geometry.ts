// The radial layout of the access graph and its view transform; coordinates are relative to
// the agent at the centre.

export interface Point {
  x: number;
  y: number;
}

export const DEFAULT_STAGE = { width: 900, height: 600 };
export const RESOURCE_DISTANCE = 128;
export const START_ZOOM = 0.9;
export const MIN_ZOOM = 0.4;
export const MAX_ZOOM = 1.8;
/** A press that moves less than this in total is a click, not a pan. */
export const CLICK_SLOP_PX = 3;

export const ringRadius = (width: number, height: number): number => Math.max(150, 0.3 * Math.min(width, height));

/** Track i of n: the first straight above, the rest clockwise (screen y grows downwards). */
export function trackAngle(i: number, n: number): number {
  return -Math.PI / 2 + (i * 2 * Math.PI) / Math.max(1, n);
}

export const polar = (angle: number, r: number, from: Point = { x: 0, y: 0 }): Point => ({
  x: from.x + r * Math.cos(angle),
  y: from.y + r * Math.sin(angle),
});

export function trackPosition(i: number, n: number, radius: number): Point {
  return polar(trackAngle(i, n), radius);
}

/** Resource j of l fans out from the track about its spoke's direction. */
export function resourcePosition(track: Point, trackAng: number, j: number, l: number): Point {
  const spread = Math.min(0.85, 2.4 / Math.max(1, l));
  return polar(trackAng + (j - (l - 1) / 2) * spread, RESOURCE_DISTANCE, track);
}

export interface View {
  zoom: number;
  pan: Point;
}

export const clampZoom = (z: number): number => Math.min(MAX_ZOOM, Math.max(MIN_ZOOM, z));

/**
 * Zooms by `factor` about `pointer` (relative to the stage centre) so the world point under
 * the pointer stays where it is.
 */
export function zoomAbout(view: View, factor: number, pointer: Point): View {
  const zoom = clampZoom(view.zoom * factor);
  const k = zoom / view.zoom;
  return { zoom, pan: { x: pointer.x - (pointer.x - view.pan.x) * k, y: pointer.y - (pointer.y - view.pan.y) * k } };
}

/** Focus on a world point: at least 1.05 zoom, the point at the stage centre. */
export function focusOn(view: View, world: Point): View {
  const zoom = Math.max(view.zoom, 1.05);
  return { zoom, pan: { x: -world.x * zoom, y: -world.y * zoom } };
}
