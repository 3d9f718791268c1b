import { CARD_WIDTH, HEADER, ROW, shownColumns } from "./geometry";
import { cardinalityText, type Point, type Relation, type Table } from "./model";

/** Where relations attach to their cards, the curves between them and the words of their tips. */

export interface Attach {
  /** Index of the attached column among the shown ones; null for the middle of the header. */
  fromRow: number | null;
  toRow: number | null;
}

export function labelIdentifier(label: string): string {
  return /^[A-Za-z0-9_]*/.exec(label)![0];
}

export function attachRows(from: Table, to: Table, rel: Relation, fromExpanded: boolean, toExpanded: boolean): Attach {
  const ident = labelIdentifier(rel.label);
  const fromCols = from.columns.slice(0, shownColumns(from, fromExpanded));
  const toCols = to.columns.slice(0, shownColumns(to, toExpanded));
  let fromRow = ident ? fromCols.findIndex((c) => c.name === ident) : -1;
  if (fromRow < 0) fromRow = fromCols.findIndex((c) => c.keys.includes("FK"));
  let toRow = ident ? toCols.findIndex((c) => c.name === ident) : -1;
  if (toRow < 0) toRow = toCols.findIndex((c) => c.keys.includes("PK"));
  return { fromRow: fromRow < 0 ? null : fromRow, toRow: toRow < 0 ? null : toRow };
}

export const rowY = (card: Point, row: number | null): number =>
  row === null ? card.y + HEADER / 2 : card.y + HEADER + ROW * row + ROW / 2;

export interface Curve {
  start: Point;
  end: Point;
  /** +1 when the curve leaves to the right, −1 to the left. */
  side: 1 | -1;
  path: string;
  middle: Point;
}

export function relationCurve(fromCard: Point, toCard: Point, fromY: number, toY: number): Curve {
  const rightward = fromCard.x + CARD_WIDTH / 2 < toCard.x + CARD_WIDTH / 2;
  const side: 1 | -1 = rightward ? 1 : -1;
  const start = { x: rightward ? fromCard.x + CARD_WIDTH : fromCard.x, y: fromY };
  const end = { x: rightward ? toCard.x : toCard.x + CARD_WIDTH, y: toY };
  const k = Math.max(34, 0.42 * Math.abs(end.x - start.x));
  const c1 = { x: start.x + side * k, y: start.y };
  const c2 = { x: end.x - side * k, y: end.y };
  const path = `M${start.x},${start.y} C${c1.x},${c1.y} ${c2.x},${c2.y} ${end.x},${end.y}`;
  // The point at t = 0.5 of the cubic.
  const middle = {
    x: (start.x + 3 * c1.x + 3 * c2.x + end.x) / 8,
    y: (start.y + 3 * c1.y + 3 * c2.y + end.y) / 8,
  };
  return { start, end, side, path, middle };
}

export function relationLabel(rel: Relation): string {
  if (rel.label !== "") return rel.label.slice(0, 22);
  return `${rel.fromMany ? "N" : "1"}:${rel.toMany ? "N" : "1"}`;
}

export function relationTip(from: Table, to: Table, rel: Relation, attach: Attach): string {
  const fromCol = attach.fromRow !== null ? from.columns[attach.fromRow]!.name : rel.label;
  const toCol = attach.toRow !== null ? to.columns[attach.toRow]!.name : "id";
  return `${from.id}.${fromCol} → ${to.id}.${toCol} · ${rel.dashed ? "soft link" : cardinalityText(rel)}`;
}
