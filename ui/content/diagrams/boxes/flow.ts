import { collapse, isBoxChar, parents, TextGrid, type Box } from "./grid";

/** Recognises a stage flow: boxes stacked with ▼ links or side by side with ▶ links. */

export interface SubCard {
  title: string;
  sub?: string;
}
export interface Stage {
  title: string;
  sub?: string;
  subs?: SubCard[];
  foot?: string;
  terminal: boolean;
}
export interface StageFlow {
  stages: Stage[];
  captions: Array<string | null>;
  heading?: string;
}

const ALLOWED = new Set([..."─═│║┌╭┐╮└╰┘╯╔╗╚╝"]);
const ARROWS = new Set([..."▼▶↓→"]);
const isArt = (ch: string) => isBoxChar(ch) || ARROWS.has(ch);

class Refused extends Error {}
const refuse = (): never => {
  throw new Refused();
};

function findBoxes(g: TextGrid): Box[] {
  const boxes: Box[] = [];
  for (let r = 0; r < g.height; r++) {
    for (let c = 0; c < g.rows[r]!.length; c++) {
      const ch = g.at(r, c);
      if (ch !== "┌" && ch !== "╭" && ch !== "╔") continue;
      const dbl = ch === "╔";
      const h = dbl ? "═" : "─";
      const v = dbl ? "║" : "│";
      const tr = dbl ? "╗" : "┐╮";
      const bl = dbl ? "╚" : "└╰";
      const br = dbl ? "╝" : "┘╯";
      let c2 = c + 1;
      while (g.at(r, c2) === h) c2++;
      if (c2 === c + 1 || !tr.includes(g.at(r, c2))) refuse();
      let r2 = r + 1;
      while (g.at(r2, c) === v) r2++;
      if (r2 === r + 1 || !bl.includes(g.at(r2, c))) refuse();
      let b = c + 1;
      while (g.at(r2, b) === h) b++;
      if (b !== c2 || !br.includes(g.at(r2, b))) refuse();
      for (let i = r + 1; i < r2; i++) {
        if (![c2, c2 - 1, c2 + 1].some((x) => g.at(i, x) === v)) refuse();
      }
      boxes.push({ r1: r, c1: c, r2, c2, terminal: dbl });
    }
  }
  return boxes;
}

/** The trimmed text between a box's left border and its right border (found at c2 or one off). */
function innerText(g: TextGrid, box: Box, r: number): string {
  const v = box.terminal ? "║" : "│";
  const right = [box.c2, box.c2 - 1, box.c2 + 1].find((x) => g.at(r, x) === v) ?? box.c2;
  return g.slice(r, box.c1 + 1, right - 1).trim();
}

function stageOf(g: TextGrid, box: Box, children: Box[]): Stage {
  if (children.length > 0) {
    const top = Math.max(...children.map((k) => k.r1));
    const bottom = Math.min(...children.map((k) => k.r2));
    if (top > bottom) refuse();
    const byCol = [...children].sort((a, b) => a.c1 - b.c1);
    for (let i = 1; i < byCol.length; i++) if (byCol[i]!.c1 <= byCol[i - 1]!.c2) refuse();
  }
  const firstChild = children.length ? Math.min(...children.map((k) => k.r1)) : box.r2;
  const lastChild = children.length ? Math.max(...children.map((k) => k.r2)) : box.r2;
  const lines = (from: number, to: number) => {
    const out: string[] = [];
    for (let r = from; r < to; r++) {
      const t = innerText(g, box, r);
      if (t !== "") out.push(t);
    }
    return out;
  };
  const head = lines(box.r1 + 1, firstChild);
  if (head.length === 0) refuse();
  const stage: Stage = { title: head[0]!, terminal: box.terminal };
  if (head.length > 1) stage.sub = head.slice(1).join(" · ");
  if (children.length) {
    stage.subs = [...children]
      .sort((a, b) => a.c1 - b.c1)
      .map((k) => {
        const ls: string[] = [];
        for (let r = k.r1 + 1; r < k.r2; r++) {
          const t = innerText(g, k, r);
          if (t !== "") ls.push(t);
        }
        if (ls.length === 0) refuse();
        const card: SubCard = { title: ls[0]! };
        if (ls.length > 1) card.sub = ls.slice(1).join(" · ");
        return card;
      });
    const foot = lines(lastChild + 1, box.r2);
    if (foot.length) stage.foot = foot.join(" · ");
  }
  return stage;
}

function recognise(text: string): StageFlow | null {
  if (/[▲◀↑]/u.test(text)) return null;
  for (const ch of text) if (isBoxChar(ch) && !ALLOWED.has(ch)) return null;
  const g = new TextGrid(text);
  const boxes = findBoxes(g);
  if (boxes.length === 0) return null;
  const corners = new Set(boxes.flatMap((b) => [`${b.r1},${b.c2}`, `${b.r2},${b.c1}`, `${b.r2},${b.c2}`]));
  for (let r = 0; r < g.height; r++) {
    for (let c = 0; c < g.rows[r]!.length; c++) {
      if ("┐╮└╰┘╯╗╚╝".includes(g.at(r, c)) && !corners.has(`${r},${c}`)) return null;
    }
  }
  const parent = parents(boxes);
  if (parent.some((p) => p !== null && parent[p] !== null)) return null;
  const top = boxes.filter((_, i) => parent[i] === null).sort((a, b) => a.r1 - b.r1 || a.c1 - b.c1);
  if (top.length > 12) return null;
  const childrenOf = (b: Box) => boxes.filter((_, i) => parent[i] !== null && boxes[parent[i]!] === b);

  const groups: Box[][] = [];
  for (const b of top) {
    const current = groups[groups.length - 1];
    if (current && b.r1 <= Math.max(...current.map((x) => x.r2))) current.push(b);
    else groups.push([b]);
  }

  const stages: Stage[] = [];
  const captions: Array<string | null> = [];
  const caption = (pieces: string[]) => (pieces.length ? pieces.join(" · ") : null);
  groups.forEach((group, gi) => {
    group.sort((a, b) => a.c1 - b.c1);
    const rTop = Math.min(...group.map((b) => b.r1));
    const rBottom = Math.max(...group.map((b) => b.r2));
    const first = group[0]!;
    const last = group[group.length - 1]!;
    for (let r = rTop; r <= rBottom; r++) {
      if ([...g.slice(r, 0, first.c1 - 1)].some(isArt)) refuse();
      if ([...g.slice(r, last.c2 + 2, g.width)].some(isArt)) refuse();
    }
    if (gi > 0) {
      const prevBottom = Math.max(...groups[gi - 1]!.map((b) => b.r2));
      const cols: number[] = [];
      const pieces: string[] = [];
      for (let r = prevBottom + 1; r < rTop; r++) {
        const row = g.rows[r] ?? [];
        let rest = "";
        row.forEach((ch, c) => {
          if ("─═▶".includes(ch)) refuse();
          if ("│║▼↓".includes(ch)) cols.push(c);
          else rest += ch;
        });
        if (collapse(rest) !== "") pieces.push(collapse(rest));
      }
      if (cols.length && Math.max(...cols) - Math.min(...cols) > 1) refuse();
      captions.push(caption(pieces));
    }
    group.forEach((box, bi) => {
      if (bi > 0) {
        const prev = group[bi - 1]!;
        if (box.c1 - prev.c2 < 2) refuse();
        let arrow = false;
        const pieces: string[] = [];
        for (let r = rTop; r <= rBottom; r++) {
          let from = prev.c2 + 1;
          if (r > prev.r1 && r < prev.r2 && "│║".includes(g.at(r, from))) from++;
          const between = g.slice(r, from, box.c1 - 1);
          if (/[▶→]/u.test(between)) arrow = true;
          const rest = collapse(between.replace(/[─▶→]/gu, " "));
          if ([...rest].some(isBoxChar)) refuse();
          if (rest !== "") pieces.push(rest);
        }
        if (!arrow) refuse();
        captions.push(caption(pieces));
      }
      stages.push(stageOf(g, box, childrenOf(box)));
    });
  });
  if (stages.length < 2) return null;
  const firstRow = Math.min(...top.map((b) => b.r1));
  const lastRow = Math.max(...top.map((b) => b.r2));
  const headingLines: string[] = [];
  for (let r = 0; r < firstRow; r++) {
    if ([...g.line(r)].some(isArt)) return null;
    if (collapse(g.line(r)) !== "") headingLines.push(collapse(g.line(r)));
  }
  for (let r = lastRow + 1; r < g.height; r++) if ([...g.line(r)].some(isArt)) return null;
  const flow: StageFlow = { stages, captions };
  if (headingLines.length) flow.heading = headingLines.join(" · ");
  return flow;
}

export function recogniseStageFlow(text: string): StageFlow | null {
  try {
    return recognise(text);
  } catch {
    return null;
  }
}
