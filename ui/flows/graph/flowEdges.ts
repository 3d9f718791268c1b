// Connection geometry of the graph editor: where a connection leaves and
// enters a node card, and the path drawn between them.
import type { FlowNode } from "./flowDoc";

export type Side = "top" | "right" | "bottom" | "left";
export type EdgeShape = "round" | "curve";
export interface Point {
  x: number;
  y: number;
}
export interface Rect {
  x: number;
  y: number;
  w: number;
  h: number;
}

export const SHAPE_KEY = "halcyr_wirestyle";
const STUB = 26;
const CORNER = 14;

/** The card size until the card is measured. */
export function defaultSize(node: Pick<FlowNode, "type">): { w: number; h: number } {
  return node.type === "action" || node.type === "module" ? { w: 218, h: 120 } : { w: 96, h: 62 };
}

export function anchor(r: Rect, side: Side): Point {
  switch (side) {
    case "top":
      return { x: r.x + r.w / 2, y: r.y };
    case "bottom":
      return { x: r.x + r.w / 2, y: r.y + r.h };
    case "left":
      return { x: r.x, y: r.y + r.h / 2 };
    case "right":
      return { x: r.x + r.w, y: r.y + r.h / 2 };
  }
}

/** The side of the card that faces the target point. */
export function autoSide(r: Rect, target: Point): Side {
  const dx = target.x - (r.x + r.w / 2);
  const dy = target.y - (r.y + r.h / 2);
  if (Math.abs(dx) * r.h >= Math.abs(dy) * r.w) return dx >= 0 ? "right" : "left";
  return dy >= 0 ? "bottom" : "top";
}

const DIR: Record<Side, Point> = { top: { x: 0, y: -1 }, bottom: { x: 0, y: 1 }, left: { x: -1, y: 0 }, right: { x: 1, y: 0 } };
const horizontal = (s: Side) => s === "left" || s === "right";
const n1 = (v: number) => (Math.round(v * 10) / 10).toString();
const pt = (p: Point) => `${n1(p.x)} ${n1(p.y)}`;

function roundPoints(a: Point, sa: Side, b: Point, sb: Side): Point[] {
  const s1 = { x: a.x + DIR[sa].x * STUB, y: a.y + DIR[sa].y * STUB };
  const s2 = { x: b.x + DIR[sb].x * STUB, y: b.y + DIR[sb].y * STUB };
  let middle: Point[];
  if (horizontal(sa) && horizontal(sb)) {
    const mx = (s1.x + s2.x) / 2;
    middle = [{ x: mx, y: s1.y }, { x: mx, y: s2.y }];
  } else if (!horizontal(sa) && !horizontal(sb)) {
    const my = (s1.y + s2.y) / 2;
    middle = [{ x: s1.x, y: my }, { x: s2.x, y: my }];
  } else {
    middle = [horizontal(sa) ? { x: s2.x, y: s1.y } : { x: s1.x, y: s2.y }];
  }
  const all = [a, s1, ...middle, s2, b];
  const distinct = all.filter((p, i) => i === 0 || p.x !== all[i - 1].x || p.y !== all[i - 1].y);
  // A point in the middle of a straight run is no corner.
  return distinct.filter((p, i) => {
    if (i === 0 || i === distinct.length - 1) return true;
    const prev = distinct[i - 1];
    const next = distinct[i + 1];
    return (p.x - prev.x) * (next.y - p.y) - (p.y - prev.y) * (next.x - p.x) !== 0 || (p.x - prev.x) * (next.x - p.x) + (p.y - prev.y) * (next.y - p.y) < 0;
  });
}

/** The drawn path from one anchor to another, each leaving straight out of its side. */
export function edgePath(a: Point, sa: Side, b: Point, sb: Side, shape: EdgeShape): string {
  if (shape === "curve") {
    const d = Math.max(24, 0.45 * Math.abs(b.x - a.x));
    const c1 = { x: a.x + DIR[sa].x * d, y: a.y + DIR[sa].y * d };
    const c2 = { x: b.x + DIR[sb].x * d, y: b.y + DIR[sb].y * d };
    return `M ${pt(a)} C ${pt(c1)}, ${pt(c2)}, ${pt(b)}`;
  }
  const points = roundPoints(a, sa, b, sb);
  let d = `M ${pt(points[0])}`;
  for (let i = 1; i < points.length - 1; i++) {
    const [prev, at, next] = [points[i - 1], points[i], points[i + 1]];
    const lenIn = Math.hypot(at.x - prev.x, at.y - prev.y);
    const lenOut = Math.hypot(next.x - at.x, next.y - at.y);
    const r = Math.min(CORNER, lenIn / 2, lenOut / 2);
    const p1 = { x: at.x - ((at.x - prev.x) / lenIn) * r, y: at.y - ((at.y - prev.y) / lenIn) * r };
    const p2 = { x: at.x + ((next.x - at.x) / lenOut) * r, y: at.y + ((next.y - at.y) / lenOut) * r };
    d += ` L ${pt(p1)} Q ${pt(at)} ${pt(p2)}`;
  }
  return `${d} L ${pt(points[points.length - 1])}`;
}

const centre = (r: Rect): Point => ({ x: r.x + r.w / 2, y: r.y + r.h / 2 });

/** The path of the connection between two cards: each end on the side facing the other card. */
export function connectionPath(from: Rect, to: Rect, shape: EdgeShape): { d: string; a: Point; b: Point } {
  const sa = autoSide(from, centre(to));
  const sb = autoSide(to, centre(from));
  const a = anchor(from, sa);
  const b = anchor(to, sb);
  return { d: edgePath(a, sa, b, sb, shape), a, b };
}

/** A path from a's right side to b's left side (the preview while linking). */
export function defaultEdgePath(a: Point, b: Point, shape: EdgeShape): string {
  return edgePath(a, "right", b, "left", shape);
}

export function readShape(storage: Pick<Storage, "getItem"> | null): EdgeShape {
  try {
    return storage?.getItem(SHAPE_KEY) === "curve" ? "curve" : "round";
  } catch {
    return "round";
  }
}

export function writeShape(storage: Pick<Storage, "setItem"> | null, shape: EdgeShape): void {
  try {
    storage?.setItem(SHAPE_KEY, shape);
  } catch {
    // A full or blocked storage keeps the shape for this session only.
  }
}
