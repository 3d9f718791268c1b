import { collapse, isBoxChar, parents, TextGrid, type Box } from "./grid";

/** Recognises a graph of boxes and arrows drawn with box-drawing characters. */

export interface GraphNode {
  label: string[];
  terminal: boolean;
  box: Box;
}
export interface GraphGroup {
  title: string;
  sub?: string;
  foot?: string;
  children: number[];
  box: Box;
}
export interface GraphEdge {
  /** Indexes into the graph's boxes (nodes first, then groups): see `BoxGraph.boxes`. */
  from: number;
  to: number;
  label: string;
  points: Array<{ r: number; c: number }>;
}
export interface BoxGraph {
  /** Every box, in the order nodes then groups; `kind` tells which. */
  boxes: Array<{ kind: "node"; node: GraphNode } | { kind: "group"; group: GraphGroup }>;
  edges: GraphEdge[];
  heading?: string;
  notes: string[];
  width: number;
  height: number;
}

const TL = "┌╭╔";
const TR = "┐╮╗";
const BL = "└╰╚";
const BR = "┘╯╝";
const HORIZONTAL = "─═";
const VERTICAL = "│║";
const JUNCTIONS = "┬┴┼╤╧";
const LEFT_SIDES = "│║├╟╠";
const RIGHT_SIDES = "│║┤╢╣";
const ARROWS = "▼▶►◀↓→";
const isArt = (ch: string) => isBoxChar(ch) || ARROWS.includes(ch);

class Refused extends Error {}
const refuse = (): never => {
  throw new Refused();
};

function boxFrom(g: TextGrid, r: number, c: number): Box | null {
  const terminal = g.at(r, c) === "╔";
  let col = c + 1;
  let title = "";
  let edge = 0;
  for (;;) {
    const ch = g.at(r, col);
    if (TR.includes(ch)) break;
    if (col >= (g.rows[r]?.length ?? 0) || TL.includes(ch) || VERTICAL.includes(ch) || BL.includes(ch) || BR.includes(ch)) return null;
    if (HORIZONTAL.includes(ch) || JUNCTIONS.includes(ch) || ch === "▼") {
      edge++;
      title += " ";
    } else title += ch;
    col++;
  }
  if (edge === 0) return null;
  const c2 = col;
  let r2 = -1;
  let left = c;
  for (let row = r + 1; row < g.height; row++) {
    const corner = [0, -1, 1, -2, 2].map((d) => c + d).find((x) => BL.includes(g.at(row, x)));
    if (corner !== undefined) {
      r2 = row;
      left = corner;
      break;
    }
    if (![0, 1, -1, 2, -2].some((d) => LEFT_SIDES.includes(g.at(row, c + d)))) return null;
  }
  if (r2 < 0 || r2 === r + 1) return null;
  const right = [0, -1, 1, -2, 2, -3, 3, -4, 4].map((d) => c2 + d).find((x) => BR.includes(g.at(r2, x)));
  if (right === undefined) return null;
  for (let x = left + 1; x < right; x++) if (!(HORIZONTAL.includes(g.at(r2, x)) || JUNCTIONS.includes(g.at(r2, x)))) return null;
  for (let row = r + 1; row < r2; row++) {
    if (![0, -1, 1, -2, 2, -3, 3, -4, 4].some((d) => RIGHT_SIDES.includes(g.at(row, c2 + d)))) return null;
  }
  const box: Box = { r1: r, c1: c, r2, c2, terminal };
  const t = collapse(title);
  if (t !== "") box.title = t;
  return box;
}

/** The text of one inner row: between the left border (up to 2 columns in) and the right one (up to 4 off). */
function innerLine(g: TextGrid, box: Box, r: number): string {
  let left = box.c1;
  for (let d = 0; d <= 2; d++) if (LEFT_SIDES.includes(g.at(r, box.c1 + d))) { left = box.c1 + d; break; }
  let right = box.c2;
  for (const d of [0, -1, 1, -2, 2, -3, 3, -4, 4]) if (RIGHT_SIDES.includes(g.at(r, box.c2 + d))) { right = box.c2 + d; break; }
  const text = g.slice(r, left + 1, right - 1);
  if ([...text].every((ch) => ch === " " || isBoxChar(ch))) return "";
  return collapse(text);
}

interface Found {
  boxes: Box[];
  top: number[];
  parent: Array<number | null>;
}

function findBoxes(g: TextGrid): Found {
  const boxes: Box[] = [];
  for (let r = 0; r < g.height; r++) {
    for (let c = 0; c < g.rows[r]!.length; c++) {
      if (!TL.includes(g.at(r, c))) continue;
      const b = boxFrom(g, r, c);
      if (b) boxes.push(b);
    }
  }
  if (boxes.length < 2 || boxes.length > 40) refuse();
  const parent = parents(boxes);
  if (parent.some((p) => p !== null && parent[p] !== null)) refuse();
  const top = boxes.map((_, i) => i).filter((i) => parent[i] === null);
  return { boxes, top, parent };
}

const interior = (b: Box, r: number, c: number) => r > b.r1 && r < b.r2 && c > b.c1 && c < b.c2;

/** Text around column c on row r, between the nearest box characters or arrows. */
function segmentAround(g: TextGrid, r: number, c: number): string {
  let a = c;
  let b = c;
  while (a - 1 >= 0 && !isArt(g.at(r, a - 1))) a--;
  while (b + 1 < (g.rows[r]?.length ?? 0) && !isArt(g.at(r, b + 1))) b++;
  return g.slice(r, a, b);
}

function walkUp(g: TextGrid, found: Found, fromRow: number, col: number, labels: string[]): { source: number; row: number } {
  let textRows = 0;
  for (let r = fromRow; r >= 0; r--) {
    const ch = g.at(r, col);
    const hit = found.top.find((i) => {
      const b = found.boxes[i]!;
      return r === b.r2 && col >= b.c1 && col <= b.c2 + 4;
    });
    if (hit !== undefined && (HORIZONTAL.includes(ch) || JUNCTIONS.includes(ch) || BL.includes(ch) || BR.includes(ch))) {
      return { source: hit, row: r };
    }
    if (found.boxes.some((b) => r >= b.r1 && r <= b.r2 && col >= b.c1 && col <= b.c2)) refuse();
    if (ch === "│" || ch === "║" || ch === "┼") {
      let t = "";
      for (let x = col + 1; x < (g.rows[r]?.length ?? 0) && !isArt(g.at(r, x)); x++) t += g.at(r, x);
      if (collapse(t) !== "") labels.unshift(collapse(t));
      continue;
    }
    const line = g.line(r);
    if (line.trim() === "") refuse();
    if (isBoxChar(ch)) refuse();
    if ([...line].every((x) => x === " " || isArt(x))) refuse();
    textRows++;
    if (textRows > 3) refuse();
    for (const x of [col, col - 1, col + 1]) {
      if (!isArt(g.at(r, x)) && g.at(r, x) !== " ") {
        const seg = collapse(segmentAround(g, r, x));
        if (seg !== "") labels.unshift(seg);
        break;
      }
    }
  }
  return refuse();
}

function recognise(text: string): BoxGraph | null {
  if (/[▲↑]/u.test(text)) return null;
  const g = new TextGrid(text);
  const found = findBoxes(g);
  const { boxes, top, parent } = found;
  const insideAny = (r: number, c: number) => top.some((i) => interior(boxes[i]!, r, c));

  const edges: GraphEdge[] = [];
  const add = (from: number, to: number, label: string, points: GraphEdge["points"]) => {
    if (from === to) refuse();
    if (edges.some((e) => e.from === from && e.to === to && e.label === label)) return;
    edges.push({ from, to, label, points });
  };

  for (let r = 0; r < g.height; r++) {
    for (let c = 0; c < g.rows[r]!.length; c++) {
      const ch = g.at(r, c);
      if (ch === "▼" && !insideAny(r, c)) {
        const target = top.find((i) => {
          const b = boxes[i]!;
          return (b.r1 === r || b.r1 === r + 1) && c > b.c1 && c < b.c2;
        });
        if (target === undefined) refuse();
        const labels: string[] = [];
        const { source, row } = walkUp(g, found, r - 1, c, labels);
        add(source, target!, labels.join(" "), [{ r: row, c }, { r, c }]);
      } else if ((ch === "▶" || ch === "►" || ch === "◀") && !boxes.some((b) => interior(b, r, c))) {
        const rightward = ch !== "◀";
        const target = top.find((i) => {
          const b = boxes[i]!;
          if (r < b.r1 || r > b.r2) return false;
          return rightward ? b.c1 === c + 1 || b.c1 === c + 2 : b.c2 === c - 1 || b.c2 === c - 2;
        });
        if (target === undefined) refuse();
        const step = rightward ? -1 : 1;
        let x = c + step;
        while (g.at(r, x) === "─") x += step;
        const corner = g.at(r, x);
        if ((rightward && (corner === "└" || corner === "╰")) || (!rightward && (corner === "┘" || corner === "╯"))) {
          const labels: string[] = [];
          const { source, row } = walkUp(g, found, r - 1, x, labels);
          const above = collapse(g.slice(r - 1, Math.min(x, c) + 1, Math.max(x, c) - 1).replace(/[─│]/g, " "));
          if (above !== "") labels.push(above);
          add(source, target!, labels.join(" "), [{ r: row, c: x }, { r, c: x }, { r, c }]);
        } else {
          while (g.at(r, x) === " " && x >= 0 && x < g.width) x += step;
          const source = top.find((i) => {
            const b = boxes[i]!;
            if (r < b.r1 || r > b.r2) return false;
            return rightward ? Math.abs(x - b.c2) <= 4 && RIGHT_SIDES.includes(g.at(r, x)) : x === b.c1 || LEFT_SIDES.includes(g.at(r, x)) && Math.abs(x - b.c1) <= 2;
          });
          if (source === undefined) refuse();
          const label = collapse(g.slice(r - 1, Math.min(x, c) + 1, Math.max(x, c) - 1).replace(/[─│]/g, " "));
          add(source!, target!, [...label].some(isBoxChar) ? "" : label, [{ r, c: x }, { r, c }]);
        }
      }
    }
  }
  if (edges.length === 0) return null;

  // Nodes first, then groups; edges point at positions in that order.
  const groupIdx = boxes.map((_, i) => i).filter((i) => parent.some((p) => p === i));
  const nodeIdx = boxes.map((_, i) => i).filter((i) => !groupIdx.includes(i));
  const order = [...nodeIdx, ...groupIdx];
  const position = new Map(order.map((b, k) => [b, k]));
  const out: BoxGraph["boxes"] = [];
  for (const i of nodeIdx) {
    const b = boxes[i]!;
    const label: string[] = b.title ? [b.title] : [];
    for (let r = b.r1 + 1; r < b.r2; r++) {
      const t = innerLine(g, b, r);
      if (t !== "") label.push(t);
    }
    if (label.length === 0) refuse();
    out.push({ kind: "node", node: { label, terminal: b.terminal, box: b } });
  }
  for (const i of groupIdx) {
    const b = boxes[i]!;
    const kids = boxes.map((_, j) => j).filter((j) => parent[j] === i);
    const kidTop = Math.min(...kids.map((j) => boxes[j]!.r1));
    const kidBottom = Math.max(...kids.map((j) => boxes[j]!.r2));
    const above: string[] = [];
    const below: string[] = [];
    for (let r = b.r1 + 1; r < b.r2; r++) {
      if (r >= kidTop && r <= kidBottom) continue;
      const t = innerLine(g, b, r);
      if (t !== "") (r < kidTop ? above : below).push(t);
    }
    const title = b.title ?? above.shift() ?? "";
    const group: GraphGroup = { title, children: kids.map((j) => position.get(j)!), box: b };
    if (above.length) group.sub = above.join(" · ");
    if (below.length) group.foot = below.join(" · ");
    out.push({ kind: "group", group });
  }
  const firstRow = Math.min(...boxes.map((b) => b.r1));
  const lastRow = Math.max(...boxes.map((b) => b.r2));
  let heading: string | undefined;
  for (let r = 0; r < firstRow && heading === undefined; r++) {
    const t = g.line(r).trim();
    if (t !== "" && !/^[═=─\-\s]+$/u.test(t)) heading = collapse(t);
  }
  const notes: string[] = [];
  for (let r = lastRow + 1; r < g.height; r++) {
    const line = g.line(r);
    if (line.trim() === "" || [...line].every((x) => x === " " || isArt(x))) continue;
    const note = line.replace(/^[\s─]*[▓■▪]?[\s─]*/u, "").replace(/[\s─]+$/u, "");
    if (note !== "") notes.push(note);
  }
  const graph: BoxGraph = {
    boxes: out,
    edges: edges.map((e) => ({ ...e, from: position.get(e.from)!, to: position.get(e.to)! })),
    notes,
    width: g.width,
    height: lastRow + 2,
  };
  if (heading !== undefined) graph.heading = heading;
  return graph;
}

export function recogniseBoxGraph(text: string): BoxGraph | null {
  try {
    return recognise(text);
  } catch {
    return null;
  }
}
