/** How a flowchart edge is drawn between two node boxes. */

export interface Rect {
  x: number;
  y: number;
  width: number;
  height: number;
}

export interface EdgeShape {
  path: string;
  /** Arrow head, 9 long and 9 wide, as polygon points. */
  head: string;
  label: { x: number; y: number };
}

export function edgeShape(a: Rect, b: Rect): EdgeShape {
  const ca = { x: a.x + a.width / 2, y: a.y + a.height / 2 };
  const cb = { x: b.x + b.width / 2, y: b.y + b.height / 2 };
  const dx = cb.x - ca.x;
  const dy = cb.y - ca.y;
  let start: { x: number; y: number };
  let end: { x: number; y: number };
  let c1: { x: number; y: number };
  let c2: { x: number; y: number };
  let head: Array<[number, number]>;
  if (Math.abs(dx) >= Math.abs(dy)) {
    const s = dx >= 0 ? 1 : -1;
    start = { x: s > 0 ? a.x + a.width : a.x, y: ca.y };
    end = { x: s > 0 ? b.x : b.x + b.width, y: cb.y };
    const k = Math.max(40, 0.4 * Math.abs(end.x - start.x));
    c1 = { x: start.x + s * k, y: start.y };
    c2 = { x: end.x - s * k, y: end.y };
    head = [
      [end.x, end.y],
      [end.x - s * 9, end.y - 4.5],
      [end.x - s * 9, end.y + 4.5],
    ];
  } else {
    const s = dy >= 0 ? 1 : -1;
    start = { x: ca.x, y: s > 0 ? a.y + a.height : a.y };
    end = { x: cb.x, y: s > 0 ? b.y : b.y + b.height };
    const k = Math.max(34, 0.4 * Math.abs(end.y - start.y));
    c1 = { x: start.x, y: start.y + s * k };
    c2 = { x: end.x, y: end.y - s * k };
    head = [
      [end.x, end.y],
      [end.x - 4.5, end.y - s * 9],
      [end.x + 4.5, end.y - s * 9],
    ];
  }
  return {
    path: `M${start.x},${start.y} C${c1.x},${c1.y} ${c2.x},${c2.y} ${end.x},${end.y}`,
    head: head.map((p) => p.join(",")).join(" "),
    label: { x: (start.x + end.x) / 2, y: (start.y + end.y) / 2 - 7 },
  };
}
