/**
 * Status emoji become glyphs with a tone; every other emoji is kept but marked as a pictograph
 * so that it can be sized with the text.
 */
export type Tone = "ok" | "bad" | "warn" | "mut";

const STATUS: ReadonlyArray<readonly [string, string, Tone]> = [
  ["\u2705", "✓", "ok"], // ✅
  ["\u2714\uFE0F", "✓", "ok"], // ✔️
  ["\u2611\uFE0F", "✓", "ok"], // ☑️
  ["\u274C", "✕", "bad"], // ❌
  ["\u274E", "✕", "bad"], // ❎
  ["\u2716\uFE0F", "✕", "bad"], // ✖️
  ["\u26A0\uFE0F", "!", "warn"], // ⚠️
  ["\u2757", "!", "warn"], // ❗
  ["\u2755", "!", "warn"], // ❕
  ["\u2753", "?", "mut"], // ❓
  ["\u2754", "?", "mut"], // ❔
  ["\u{1F7E2}", "●", "ok"], // 🟢
  ["\u{1F534}", "●", "bad"], // 🔴
  ["\u{1F7E1}", "●", "warn"], // 🟡
  ["\u{1F7E0}", "●", "warn"], // 🟠
  ["\u{1F535}", "●", "mut"], // 🔵
  ["\u26AA", "●", "mut"], // ⚪
  ["\u26AB", "●", "mut"], // ⚫
  ["\u{1F7E3}", "●", "mut"], // 🟣
  ["\u{1F7E4}", "●", "mut"], // 🟤
];

const byKey = new Map(STATUS.map(([key, glyph, tone]) => [key, { glyph, tone }]));

const escape = (s: string) => s.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");
const statusAlternatives = [...byKey.keys()]
  .sort((a, b) => b.length - a.length)
  .map(escape)
  .join("|");

// A status key (with a stray variation selector absorbed), a flag (two regional indicators),
// a keycap, or a pictographic character with its selectors, modifiers and joined parts.
const PICT_UNIT = "\\p{Extended_Pictographic}(?:\\uFE0F|\\uFE0E|\\p{Emoji_Modifier})*";
const EMOJI = new RegExp(
  `(${statusAlternatives})\\uFE0F?` +
    `|([\\u{1F1E6}-\\u{1F1FF}]{2}|[0-9#*]\\uFE0F?\\u20E3|${PICT_UNIT}(?:\\u200D${PICT_UNIT})*)`,
  "gu",
);

export type GlyphPiece =
  | { kind: "text"; text: string }
  | { kind: "glyph"; glyph: string; tone: Tone; emoji: string }
  | { kind: "pict"; text: string };

/** Cuts a text into plain runs, status glyphs and pictographs. */
export function splitGlyphs(text: string): GlyphPiece[] {
  const pieces: GlyphPiece[] = [];
  let at = 0;
  EMOJI.lastIndex = 0;
  for (let m = EMOJI.exec(text); m; m = EMOJI.exec(text)) {
    if (m.index > at) pieces.push({ kind: "text", text: text.slice(at, m.index) });
    if (m[1] !== undefined) {
      const { glyph, tone } = byKey.get(m[1])!;
      pieces.push({ kind: "glyph", glyph, tone, emoji: m[0] });
    } else {
      pieces.push({ kind: "pict", text: m[0] });
    }
    at = m.index + m[0].length;
  }
  if (at < text.length) pieces.push({ kind: "text", text: text.slice(at) });
  return pieces;
}

/** Cheap test before splitting: does the text hold anything the splitter would change? */
export function hasEmoji(text: string): boolean {
  EMOJI.lastIndex = 0;
  return EMOJI.test(text);
}
