// ANSI select-graphic-rendition parsing into styled runs of text.

export type Rgb = readonly [number, number, number];

export interface AnsiStyle {
  fg: Rgb | null;
  bg: Rgb | null;
  bold: boolean;
  dim: boolean;
  italic: boolean;
  underline: boolean;
  blink: boolean;
  reverse: boolean;
  hidden: boolean;
  strike: boolean;
}

export interface AnsiRun {
  text: string;
  style: AnsiStyle;
}

const STANDARD: Rgb[] = [
  [0, 0, 0],
  [187, 0, 0],
  [0, 187, 0],
  [187, 187, 0],
  [0, 0, 187],
  [187, 0, 187],
  [0, 187, 187],
  [255, 255, 255],
];
const BRIGHT: Rgb[] = [
  [85, 85, 85],
  [255, 85, 85],
  [0, 255, 0],
  [255, 255, 85],
  [85, 85, 255],
  [255, 85, 255],
  [85, 255, 255],
  [255, 255, 255],
];
const CUBE = [0, 95, 135, 175, 215, 255];

/** The 256-colour palette: the sixteen, the 6×6×6 cube (red slowest), then 24 greys. */
export function palette256(n: number): Rgb {
  if (n < 8) return STANDARD[n]!;
  if (n < 16) return BRIGHT[n - 8]!;
  if (n < 232) {
    const c = n - 16;
    return [CUBE[Math.floor(c / 36)]!, CUBE[Math.floor(c / 6) % 6]!, CUBE[c % 6]!];
  }
  const g = 8 + (n - 232) * 10;
  return [g, g, g];
}

export const plainStyle: AnsiStyle = Object.freeze({
  fg: null,
  bg: null,
  bold: false,
  dim: false,
  italic: false,
  underline: false,
  blink: false,
  reverse: false,
  hidden: false,
  strike: false,
});

const byte = (v: number | undefined): number | null => (v !== undefined && Number.isInteger(v) && v >= 0 && v <= 255 ? v : null);

/** Applies one SGR parameter list to a style. */
function applySgr(style: AnsiStyle, params: number[]): AnsiStyle {
  const s = { ...style };
  for (let i = 0; i < params.length; i++) {
    const p = params[i]!;
    if (p === 0) Object.assign(s, plainStyle);
    else if (p === 1) s.bold = true;
    else if (p === 2) s.dim = true;
    else if (p === 3) s.italic = true;
    else if (p === 4) s.underline = true;
    else if (p === 5) s.blink = true;
    else if (p === 7) s.reverse = true;
    else if (p === 8) s.hidden = true;
    else if (p === 9) s.strike = true;
    else if (p === 21) s.bold = false;
    else if (p === 22) s.bold = s.dim = false;
    else if (p === 23) s.italic = false;
    else if (p === 24) s.underline = false;
    else if (p === 25) s.blink = false;
    else if (p === 27) s.reverse = false;
    else if (p === 28) s.hidden = false;
    else if (p === 29) s.strike = false;
    else if (p === 39) s.fg = null;
    else if (p === 49) s.bg = null;
    else if (p >= 30 && p <= 37) s.fg = STANDARD[p - 30]!;
    else if (p >= 40 && p <= 47) s.bg = STANDARD[p - 40]!;
    else if (p >= 90 && p <= 97) s.fg = BRIGHT[p - 90]!;
    else if (p >= 100 && p <= 107) s.bg = BRIGHT[p - 100]!;
    else if (p === 38 || p === 48) {
      let colour: Rgb | null = null;
      if (params[i + 1] === 5) {
        const n = byte(params[i + 2]);
        colour = n === null ? null : palette256(n);
        i += 2;
      } else if (params[i + 1] === 2) {
        const [r, g, b] = [byte(params[i + 2]), byte(params[i + 3]), byte(params[i + 4])];
        colour = r === null || g === null || b === null ? null : [r, g, b];
        i += 4;
      }
      if (colour) {
        if (p === 38) s.fg = colour;
        else s.bg = colour;
      }
    }
  }
  return s;
}

// Private-mode characters, parameters, intermediates, final character.
const CSI = /^([<-?]*)([0-9;]*)([ -/]*)([@-~])/;

/** Splits text at each ESC "[" and styles the pieces; sequences other than SGR vanish. */
export function parseAnsi(text: string): AnsiRun[] {
  if (!text.includes("\u001b")) return [{ text, style: plainStyle }];
  const parts = text.split("\u001b[");
  const runs: AnsiRun[] = [];
  let style = plainStyle;
  const push = (t: string) => {
    if (t !== "") runs.push({ text: t, style });
  };
  push(parts[0]!);
  for (const part of parts.slice(1)) {
    const m = CSI.exec(part);
    if (!m) {
      push(part);
      continue;
    }
    const [whole, priv, params, , final] = m;
    if (priv === "" && final === "m") {
      style = applySgr(
        style,
        params!.split(";").map((p) => (p === "" ? 0 : Number(p))),
      );
    }
    push(part.slice(whole.length));
  }
  return runs;
}

const rgb = (c: Rgb) => `rgb(${c[0]}, ${c[1]}, ${c[2]})`;

/** The colours a run shows with: reverse swaps them, an unset colour counting as white text on black. */
export function runColours(style: AnsiStyle): { color?: string; background?: string } {
  if (style.reverse) {
    return { color: rgb(style.bg ?? STANDARD[0]!), background: rgb(style.fg ?? STANDARD[7]!) };
  }
  return { color: style.fg ? rgb(style.fg) : undefined, background: style.bg ? rgb(style.bg) : undefined };
}
