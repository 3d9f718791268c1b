/**
 * Models write TeX in several dialects: \( … \), \[ … \], $ … $ and $$ … $$. The parser reads
 * only $$ (inline $$…$$, display blocks of $$ lines), so the other forms are rewritten first.
 * Fenced blocks, indented code and backtick code spans are never touched.
 */
import { mapProse } from "./fences";

const FORMULA = String.raw`(?:\\\((.+?)\\\)|\$\$(.+?)\$\$|\$(?!\s)([^$]+?)\$)`;
const FORMULA_LINE = new RegExp(String.raw`^\s*${FORMULA}(?:\s*,?\s*${FORMULA})*\s*,?\s*$`);
const FORMULA_ONE = new RegExp(FORMULA, "g");

const LIST_ITEM = /^ {0,3}(?:[-*+]|\d{1,9}[.)])(?:[ \t]|$)/;
const indentOf = (line: string) => {
  let width = 0;
  for (const c of line) {
    if (c === " ") width++;
    else if (c === "\t") width += 4 - (width % 4);
    else break;
  }
  return width;
};

/**
 * Which lines are indented code: indented by four or more after a blank line (or another
 * code line), and not the continuation of a list item.
 */
function indentedCodeLines(lines: readonly string[]): boolean[] {
  const code: boolean[] = [];
  let inList = false;
  let previousBlank = true;
  for (const [i, line] of lines.entries()) {
    const blank = line.trim() === "";
    const indented = !blank && indentOf(line) >= 4;
    code[i] = indented && !inList && (previousBlank || code[i - 1] === true);
    if (!blank && !indented) inList = LIST_ITEM.test(line);
    previousBlank = blank;
  }
  return code;
}

/** A line of nothing but formulas, as one display block of the formulas joined by \qquad. */
function displayLine(line: string): string | null {
  if (!FORMULA_LINE.test(line)) return null;
  const parts = [...line.matchAll(FORMULA_ONE)].map((m) => (m[1] ?? m[2] ?? m[3] ?? "").trim());
  return ["", "$$", parts.join(" \\qquad "), "$$", ""].join("\n");
}

const NAME = String.raw`[A-Za-z][A-Za-z0-9]{0,3}`;
const NUMBER = String.raw`-?\d+(?:[.,]\d+)?`;
const LOOKS_LIKE_MATH = [
  /[\\_^{}]/,
  new RegExp(`^${NAME}$`),
  new RegExp(String.raw`^${NAME}\s*=\s*${NUMBER}$`),
  new RegExp(String.raw`^\(\s*${NUMBER}\s*,\s*${NUMBER}\s*\)$`),
];

/** Whether the inside of a $…$ pair reads as math rather than, say, two prices. */
export function looksLikeMath(content: string): boolean {
  const c = content.trim();
  return c !== "" && LOOKS_LIKE_MATH.some((re) => re.test(c));
}

/** $…$ on one line becomes $$…$$ when it looks like math; other dollars stay text. */
function singleDollars(line: string): string {
  let out = "";
  let at = 0;
  let open = -1;
  for (let i = 0; i < line.length; i++) {
    if (line[i] !== "$" || line[i - 1] === "\\") continue;
    if (line[i + 1] === "$") {
      // a $$ pair is already math (or literal): skip both and forget an open single
      i++;
      open = -1;
      continue;
    }
    if (open === -1) {
      open = i;
      continue;
    }
    const content = line.slice(open + 1, i);
    if (looksLikeMath(content)) {
      out += line.slice(at, open) + "$$" + content.trim() + "$$";
      at = i + 1;
      open = -1;
    } else {
      open = i;
    }
  }
  return out + line.slice(at);
}

/** Cuts a text into open pieces and backtick code spans (a run of n backticks up to the next run of n). */
function splitCodeSpans(text: string): Array<{ text: string; code: boolean }> {
  const pieces: Array<{ text: string; code: boolean }> = [];
  let at = 0;
  const ticks = /`+/g;
  for (let m = ticks.exec(text); m; m = ticks.exec(text)) {
    const run = m[0];
    const close = new RegExp(String.raw`(?<!\`)${run}(?!\`)`, "g");
    close.lastIndex = m.index + run.length;
    const end = close.exec(text);
    if (!end || /\n[ \t]*\n/.test(text.slice(m.index, end.index))) continue;
    if (m.index > at) pieces.push({ text: text.slice(at, m.index), code: false });
    pieces.push({ text: text.slice(m.index, end.index + run.length), code: true });
    at = end.index + run.length;
    ticks.lastIndex = at;
  }
  if (at < text.length) pieces.push({ text: text.slice(at), code: false });
  return pieces;
}

const BRACKETS = /\\\[([\s\S]+?)\\\]/g;
const PARENS = /\\\(((?:(?!\n[ \t]*\n)[\s\S])+?)\\\)/g;

function rewriteOpen(text: string): string {
  return text
    .replace(BRACKETS, (_, tex: string) => `\n\n$$\n${tex.trim()}\n$$\n\n`)
    .replace(PARENS, (_, tex: string) => `$$${tex.trim()}$$`)
    .split("\n")
    .map(singleDollars)
    .join("\n");
}

function normaliseProse(prose: string): string {
  const lines = prose.split("\n");
  const code = indentedCodeLines(lines);
  // Runs of indented code lines are kept as they are; the rest is rewritten run by run.
  const out: string[] = [];
  let open: string[] = [];
  const flushOpen = () => {
    if (open.length === 0) return;
    const text = open.map((line) => (line.includes("`") ? line : (displayLine(line) ?? line))).join("\n");
    out.push(splitCodeSpans(text).map((p) => (p.code ? p.text : rewriteOpen(p.text))).join(""));
    open = [];
  };
  for (const [i, line] of lines.entries()) {
    if (code[i]) {
      flushOpen();
      out.push(line);
    } else {
      open.push(line);
    }
  }
  flushOpen();
  return out.join("\n");
}

export function normaliseMath(text: string): string {
  return mapProse(text, normaliseProse);
}
