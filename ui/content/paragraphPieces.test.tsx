import { renderToStaticMarkup } from "react-dom/server";
import { describe, expect, it } from "vitest";
import { drawBlock, drawWhole } from "./MarkdownRich";
import { paragraphPieces } from "./paragraphPieces";

const sentence = "The service checked the next part of the change and found nothing amiss. ";
const prose = (n: number) => sentence.repeat(n).trim();

describe("paragraphPieces", () => {
  it.each([
    ["a short paragraph", prose(2)],
    ["a list", `- ${prose(40)}`],
    ["a heading", `# ${prose(40)}`],
    ["a table row", `${prose(40)} | more`],
    ["a line that starts with a digit", `${prose(20)}\n1. ${prose(20)}`],
    ["a setext underline", `${prose(40)}\n===`],
    ["emphasis opened at the start", `*${prose(40)}`],
    ["a link opened at the start", `[${prose(40)}](x)`],
    ["a double-backtick code span at the start", `\`\`code\`\` ${prose(40)}`],
    ["a backslash at the start", `\\${prose(40)}`],
  ])("leaves %s whole", (_, block) => {
    expect(paragraphPieces(block, 256)).toBeNull();
  });

  it("cuts a long paragraph into pieces of at least the size, at spaces before a letter, keeping every character", () => {
    const block = prose(40);
    const cut = paragraphPieces(block, 256)!;
    expect(cut.pieces.length).toBeGreaterThan(2);
    cut.pieces.slice(0, -1).forEach((p) => expect(p.length).toBeGreaterThanOrEqual(256));
    cut.pieces.slice(1).forEach((p) => expect(p).toMatch(/^\p{L}/u));
    expect(cut.pieces.map((p, i) => p + (cut.joins[i] ?? "")).join("")).toBe(block);
  });

  it("keeps the cuts it made as the paragraph grows, so earlier pieces stay cached", () => {
    const short = paragraphPieces(prose(20), 256)!;
    const long = paragraphPieces(prose(40), 256)!;
    expect(long.pieces.slice(0, short.pieces.length - 1)).toEqual(short.pieces.slice(0, -1));
  });

  it("cuts only where nothing is open: after a closed code span yes, never inside one or after emphasis", () => {
    const code = paragraphPieces(`Run \`go test ./...\` first. ${prose(20)}`, 256)!;
    expect(code.pieces[0]).toContain("`go test ./...`");
    const span = `\`go test ${prose(20)}\``;
    const longCode = paragraphPieces(`Run ${span} then ${prose(10)}`, 256)!;
    expect(longCode.pieces[0]).toBe(`Run ${span}`);
    const emphasis = paragraphPieces(`${prose(10)} **bold ${prose(20)}`, 256)!;
    // Cuts only before the first opener; everything after it stays in one piece.
    expect(emphasis.pieces[emphasis.pieces.length - 1]).toContain("**bold");
    expect(emphasis.pieces.slice(0, -1).join("")).not.toContain("*");
  });
});

describe("a long paragraph drawn from pieces", () => {
  // Each paragraph is long enough to be cut; the drawing must be the one of the whole block.
  it.each([
    ["plain prose", prose(60)],
    ["closed code spans", `${prose(20)} Run \`make test\` and \`git status\` now. ${prose(30)}`],
    ["emphasis and links after the first pieces", `${prose(30)} This is **important** and [a link](https://example.com/a) too. ${prose(10)}`],
    ["autolinks and e-mail addresses", `${prose(25)} See www.example.com and https://example.org/x or write to ops@example.com today. ${prose(25)}`],
    ["status emoji", `${prose(25)} Build ✅ passed and ❌ one check failed. ${prose(25)}`],
    ["soft line breaks and a hard break", `${prose(15)}\nNext line of the paragraph here.  \nAfter the hard break. ${prose(25)}`],
    ["a marker after a sentence that would start a list at a line's start", `${prose(25)} - not a list item here. ${prose(25)}`],
    ["entities and angle brackets", `${prose(25)} Tom &amp; Jerry say 3 > 2. ${prose(25)}`],
    ["a long code span", `Run \`go test ${prose(20)}\` then ${prose(10)}`],
    ["letters beyond ASCII", `${"Ärger über Öl und Ünsinn prüfen wir gründlich. ".repeat(60)}`],
  ])("draws %s exactly as the whole paragraph", (_, block) => {
    expect(paragraphPieces(block)).not.toBeNull();
    expect(renderToStaticMarkup(<>{drawBlock(block)}</>)).toBe(renderToStaticMarkup(<>{drawWhole(block)}</>));
  });
});
