/**
 * Cutting one long, plain paragraph into pieces that parse on their own exactly as they do in
 * place. A streamed answer often grows a single paragraph for many kilobytes; parsing it whole
 * on every tick makes each tick slower than the last. Cut into pieces, a tick parses only the
 * piece still growing; the pieces are drawn side by side inside one paragraph element.
 *
 * A cut is made only where nothing can reach across it:
 * - the block is one paragraph: every line starts with a letter (no list, heading, quote, fence,
 *   table or HTML can begin or interrupt it) and no line holds a table pipe;
 * - the piece before the cut holds no character that could open something the rest might close
 *   (emphasis, strikethrough, links, raw HTML and autolinks, math, escapes), and its code spans
 *   are all closed (single backticks only);
 * - the cut lies inside a line, in a run of spaces between a word and a letter, so the piece
 *   after it starts a paragraph the same way and no line break or hard break is split.
 * A piece is at least `size` characters long; the last piece is the one that grows.
 */

export interface ParagraphPieces {
  /** The pieces, in order; each parses as one paragraph. */
  pieces: string[];
  /** The spaces between piece i and piece i + 1, kept as written. */
  joins: string[];
}

const LINE_START = /^ {0,3}\p{L}/u;
const LETTER = /\p{L}/u;
// Characters that could open a construct the next piece might close.
const OPENERS = new Set(["*", "_", "[", "]", "<", "~", "$", "\\"]);

function isPlainParagraph(block: string): boolean {
  if (block.includes("|")) return false;
  for (const line of block.split("\n")) if (!LINE_START.test(line)) return false;
  return true;
}

/** The pieces of a long plain paragraph, or null when it is not one or cannot be cut. */
export function paragraphPieces(block: string, size = 1024): ParagraphPieces | null {
  if (block.length < 2 * size || !isPlainParagraph(block)) return null;
  const pieces: string[] = [];
  const joins: string[] = [];
  let start = 0;
  let inCode = false;
  let opened = false;
  for (let i = 0; i < block.length; i++) {
    const c = block[i]!;
    if (c === "`") {
      // Longer backtick runs pair by length; such a piece is left uncut.
      if (block[i + 1] === "`") {
        opened = true;
        while (block[i + 1] === "`") i++;
      } else inCode = !inCode;
      continue;
    }
    if (inCode) continue;
    if (OPENERS.has(c)) {
      opened = true;
      continue;
    }
    if ((c !== " " && c !== "\t") || opened || i - start < size) continue;
    const before = block[i - 1];
    if (before === " " || before === "\t" || before === "\n") continue;
    let end = i;
    while (block[end] === " " || block[end] === "\t") end++;
    // The next piece starts with a letter (a code point, so a surrogate pair is read whole).
    const next = block.codePointAt(end);
    if (next === undefined || !LETTER.test(String.fromCodePoint(next))) continue;
    pieces.push(block.slice(start, i));
    joins.push(block.slice(i, end));
    start = end;
    i = end - 1;
  }
  if (pieces.length === 0) return null;
  pieces.push(block.slice(start));
  return { pieces, joins };
}
