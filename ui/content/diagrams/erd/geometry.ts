import type { ErdModel, Point, Table } from "./model";

export const CARD_WIDTH = 246;
export const HEADER = 42;
export const ROW = 29;
export const MORE_ROW = 24;
export const MAX_SHOWN = 12;
export const COLUMN_GAP = 110;
export const CARD_GAP = 56;

export function shownColumns(table: Table, expanded: boolean): number {
  return expanded ? table.columns.length : Math.min(MAX_SHOWN, table.columns.length);
}

export function cardHeight(table: Table, expanded: boolean): number {
  const shown = shownColumns(table, expanded);
  return HEADER + ROW * shown + (shown < table.columns.length ? MORE_ROW : 0);
}

export interface GridPlacement {
  positions: Record<string, Point>;
  width: number;
  height: number;
}

/** Start positions: busiest tables first, into the least filled of up to five columns, middle first. */
export function gridPlacement(model: ErdModel, expanded: ReadonlySet<string>): GridPlacement {
  const degree = new Map<string, number>(model.tables.map((t) => [t.id, 0]));
  for (const r of model.relations) {
    degree.set(r.from, (degree.get(r.from) ?? 0) + 1);
    degree.set(r.to, (degree.get(r.to) ?? 0) + 1);
  }
  const order = model.tables
    .map((t, i) => ({ t, i }))
    .sort((a, b) => degree.get(b.t.id)! - degree.get(a.t.id)! || a.i - b.i)
    .map((e) => e.t);
  const a = Math.min(5, Math.max(1, Math.ceil(Math.sqrt(model.tables.length))));
  const middle = Math.floor(a / 2);
  const trial = Array.from({ length: a }, (_, i) => i).sort(
    (p, q) => Math.abs(p - middle) - Math.abs(q - middle) || p - q,
  );
  const filled = new Array<number>(a).fill(0);
  const positions: Record<string, Point> = {};
  for (const t of order) {
    let best = trial[0]!;
    for (const c of trial) if (filled[c]! < filled[best]!) best = c;
    positions[t.id] = { x: best * (CARD_WIDTH + COLUMN_GAP), y: filled[best]! };
    filled[best] = filled[best]! + cardHeight(t, expanded.has(t.id)) + CARD_GAP;
  }
  return { positions, width: a * (CARD_WIDTH + COLUMN_GAP) - COLUMN_GAP, height: Math.max(...filled) - CARD_GAP };
}

export interface PositionSources {
  dragged: Record<string, Point>;
  pins: Record<string, Point>;
  saved: Record<string, Point>;
  layout: Record<string, Point> | null;
  grid: Record<string, Point>;
}

/** Where a table stands: dragged here, else pinned, else saved, else laid out, else the grid. */
export function finalPosition(id: string, s: PositionSources): Point {
  return s.dragged[id] ?? s.pins[id] ?? s.saved[id] ?? s.layout?.[id] ?? s.grid[id] ?? { x: 0, y: 0 };
}

export function drawingSize(
  model: ErdModel,
  positions: Record<string, Point>,
  expanded: ReadonlySet<string>,
): { width: number; height: number } {
  let width = 1;
  let height = 1;
  for (const t of model.tables) {
    const p = positions[t.id];
    if (!p) continue;
    width = Math.max(width, p.x + CARD_WIDTH);
    height = Math.max(height, p.y + cardHeight(t, expanded.has(t.id)));
  }
  return { width, height };
}
