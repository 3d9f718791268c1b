/**
 * Preparing a text for the parser, and cutting it into top-level blocks that can be parsed
 * one by one. The typed-out reveal draws a growing prefix of a reply every few dozen
 * milliseconds; because blocks are parsed independently and cached by their text, a tick
 * parses only the block that is still growing.
 */
import { normaliseMath } from "./math-normalise";
import { repairOneLineTables } from "./table-repair";
import { stripFirstPayload } from "./tracker-payload";

/** Payload removal, math normalisation and table repair, in that order. */
export function prepareText(text: string): string {
  const stripped = stripFirstPayload(text);
  if (stripped.trim() === "") return "";
  return repairOneLineTables(normaliseMath(stripped));
}

const FENCE_OPEN = /^ {0,3}(`{3,}|~{3,})/;
const LIST_ITEM = /^ {0,3}(?:[-*+]|\d{1,9}[.)])(?:[ \t]|$)/;
// Link reference and footnote definitions are visible to the whole text, so such texts are
// parsed whole.
const DEFINITION = /^ {0,3}\[[^\]\n]+\]:/m;
// An HTML block can hold blank lines; splitting it would tear the element apart.
const HTML_BLOCK = /^ {0,3}<(?:details|div|table|section|blockquote|dl|ol|ul|pre|picture|ruby)\b/im;

/**
 * Cuts a prepared text into blocks at blank lines that end a block for sure: outside fences
 * and $$ blocks, followed by a line that starts at the margin, and not between two items of
 * one list.
 */
export function splitBlocks(text: string): string[] {
  if (text === "") return [];
  if (DEFINITION.test(text) || HTML_BLOCK.test(text)) return [text];
  const lines = text.split("\n");
  const blocks: string[] = [];
  let current: string[] = [];
  let fence: string | null = null;
  let inMath = false;
  let blankSeen = false;
  let listBlock = false;
  const flush = () => {
    while (current.length > 0 && current[current.length - 1]!.trim() === "") current.pop();
    if (current.length > 0) blocks.push(current.join("\n"));
    current = [];
  };
  for (const line of lines) {
    if (fence !== null) {
      current.push(line);
      const close = FENCE_OPEN.exec(line);
      if (close && close[1]![0] === fence[0] && close[1]!.length >= fence.length && line.trim() === close[0].trim()) {
        fence = null;
      }
      continue;
    }
    if (inMath) {
      current.push(line);
      if (line.trim() === "$$") inMath = false;
      continue;
    }
    if (line.trim() === "") {
      if (current.length > 0) {
        blankSeen = true;
        current.push(line);
      }
      continue;
    }
    const item = LIST_ITEM.test(line);
    const atMargin = line[0] !== " " && line[0] !== "\t";
    if (blankSeen && atMargin && !(listBlock && item)) flush();
    if (current.length === 0) listBlock = item;
    blankSeen = false;
    current.push(line);
    const open = FENCE_OPEN.exec(line);
    if (open) fence = open[1]!;
    else if (line.trim() === "$$") inMath = true;
  }
  flush();
  return blocks;
}

export interface BlockCache<T> {
  (block: string): T;
  /** The drawn block when it is cached, without drawing it. */
  peek(block: string): T | undefined;
  /** Makes room for at least `blocks` entries, so that one long text never evicts itself. */
  reserve(blocks: number): void;
  /** Drops the drawn block, so that the next call draws it again. */
  forget(block: string): void;
}

/**
 * A bounded cache of drawn blocks keyed by their text. `draw` runs once per distinct block;
 * the least recently used entries go when the cache is full.
 */
export function createBlockCache<T>(draw: (block: string) => T, capacity = 512): BlockCache<T> {
  const entries = new Map<string, T>();
  let room = capacity;
  const touch = (block: string): T | undefined => {
    const hit = entries.get(block);
    if (hit !== undefined) {
      entries.delete(block);
      entries.set(block, hit);
    }
    return hit;
  };
  const cached = (block: string): T => {
    const hit = touch(block);
    if (hit !== undefined) return hit;
    const drawn = draw(block);
    entries.set(block, drawn);
    if (entries.size > room) entries.delete(entries.keys().next().value!);
    return drawn;
  };
  return Object.assign(cached, {
    peek: touch,
    reserve: (blocks: number) => {
      room = Math.max(room, 2 * blocks);
    },
    forget: (block: string) => {
      entries.delete(block);
    },
  });
}
