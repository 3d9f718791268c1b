/** A text read as a grid of code points (so emoji and CJK text count one column each). */

export class TextGrid {
  readonly rows: string[][];
  readonly width: number;

  constructor(text: string) {
    this.rows = text.split(/\r\n|\r|\n/).map((line) => Array.from(line));
    this.width = Math.max(0, ...this.rows.map((r) => r.length));
  }

  get height(): number {
    return this.rows.length;
  }

  at(r: number, c: number): string {
    return this.rows[r]?.[c] ?? " ";
  }

  line(r: number): string {
    return (this.rows[r] ?? []).join("");
  }

  /** Columns from c1 to c2 inclusive of row r. */
  slice(r: number, c1: number, c2: number): string {
    let out = "";
    for (let c = Math.max(0, c1); c <= c2; c++) out += this.at(r, c);
    return out;
  }
}

export const isBoxChar = (ch: string): boolean => {
  const cp = ch.codePointAt(0) ?? 0;
  return cp >= 0x2500 && cp <= 0x257f;
};

/** Characters of the box-drawing and geometric-shape blocks that mark a text diagram. */
export const hasDiagramChars = (text: string): boolean => /[\u2500-\u25FF]/u.test(text);

export interface Box {
  r1: number;
  c1: number;
  r2: number;
  c2: number;
  terminal: boolean;
  title?: string;
}

export const inside = (a: Box, b: Box): boolean => a.r1 > b.r1 && a.r2 < b.r2 && a.c1 > b.c1 && a.c2 < b.c2;

/** Each box's parent: the smallest box it lies inside. */
export function parents(boxes: readonly Box[]): Array<number | null> {
  return boxes.map((a) => {
    let best: number | null = null;
    boxes.forEach((b, j) => {
      if (b === a || !inside(a, b)) return;
      if (best === null || (b.r2 - b.r1) * (b.c2 - b.c1) < (boxes[best]!.r2 - boxes[best]!.r1) * (boxes[best]!.c2 - boxes[best]!.c1)) best = j;
    });
    return best;
  });
}

export const collapse = (s: string): string => s.replace(/\s+/g, " ").trim();
