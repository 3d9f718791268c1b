import { describe, expect, it } from "vitest";
import { createBlockCache, prepareText, splitBlocks } from "./blocks";

describe("prepareText", () => {
  it.each([
    ["a whole payload draws nothing", '{"goal": "g", "artifacts": []}', ""],
    ["blank text draws nothing", "  \n ", ""],
    ["payload first, then math, then tables", 'Cost $x^2$\n{"goal": "g"}\n| a | |---| | 1 |', "Cost $$x^2$$\n\n| a |\n|---|\n| 1 |"],
  ])("%s", (_, text, prepared) => {
    expect(prepareText(text)).toBe(prepared);
  });
});

describe("splitBlocks", () => {
  it.each([
    ["paragraphs split at blank lines", "one\n\ntwo\n\n\nthree", ["one", "two", "three"]],
    ["a fence keeps its blank lines", "a\n\n```\nx\n\ny\n```\n\nb", ["a", "```\nx\n\ny\n```", "b"]],
    ["an unclosed fence runs to the end", "a\n\n```\nx\n\ny", ["a", "```\nx\n\ny"]],
    ["a longer closing fence closes", "````\n```\n\n````\n\nb", ["````\n```\n\n````", "b"]],
    ["a $$ block keeps its blank lines", "$$\na\n\nb\n$$\n\nc", ["$$\na\n\nb\n$$", "c"]],
    ["items of a loose list stay together", "- a\n\n- b\n\n1. c\n\nnext", ["- a\n\n- b\n\n1. c", "next"]],
    ["indented continuation stays", "- a\n\n  more\n\n- b", ["- a\n\n  more\n\n- b"]],
    ["a list after a paragraph is its own block", "intro\n\n- a\n- b", ["intro", "- a\n- b"]],
    ["definitions keep the text whole", "see [x]\n\n[x]: https://example.com", ["see [x]\n\n[x]: https://example.com"]],
    ["footnotes keep the text whole", "a[^1]\n\n[^1]: note", ["a[^1]\n\n[^1]: note"]],
    ["an HTML block keeps the text whole", "<details>\n\ninside\n\n</details>", ["<details>\n\ninside\n\n</details>"]],
    ["leading blank lines are dropped", "\n\na", ["a"]],
    ["empty text has no blocks", "", []],
  ])("%s", (_, text, blocks) => {
    expect(splitBlocks(text)).toEqual(blocks);
  });
});

describe("the typed-out reveal", () => {
  it("draws each finished block once and only the growing block per tick", () => {
    const drawn: string[] = [];
    const draw = createBlockCache((block: string) => {
      drawn.push(block);
      return block.toUpperCase();
    });
    const reply = "# Title\n\nFirst paragraph.\n\n```go\nfunc main() {}\n```\n\nLast words here";
    const ticks = [30, 45, 60, 70, reply.length].map((n) => reply.slice(0, n));
    for (const prefix of ticks) splitBlocks(prepareText(prefix)).forEach(draw);
    const counts = new Map<string, number>();
    for (const block of drawn) counts.set(block, (counts.get(block) ?? 0) + 1);
    expect(counts.get("# Title")).toBe(1);
    expect(counts.get("First paragraph.")).toBe(1);
    expect([...counts.values()].every((n) => n === 1)).toBe(true);
    // the last tick draws only its growing last block
    const before = drawn.length;
    splitBlocks(prepareText(reply + " and more")).forEach(draw);
    expect(drawn.slice(before)).toEqual(["Last words here and more"]);
  });

  it("forgets the least recently used blocks past its capacity", () => {
    let calls = 0;
    const draw = createBlockCache((b: string) => (calls++, b), 2);
    draw("a");
    draw("b");
    draw("a");
    draw("c"); // evicts b
    draw("a");
    expect(calls).toBe(3);
    draw("b");
    expect(calls).toBe(4);
  });

  it("keeps every block of a text longer than its capacity once room is reserved", () => {
    let calls = 0;
    const draw = createBlockCache((b: string) => (calls++, b), 2);
    const text = ["a", "b", "c", "d"];
    draw.reserve(text.length);
    text.forEach(draw);
    text.forEach((b) => expect(draw.peek(b)).toBe(b));
    expect(calls).toBe(4);
  });

  it("draws a forgotten block again and keeps the others", () => {
    const drawn: string[] = [];
    const draw = createBlockCache((b: string) => (drawn.push(b), b));
    ["a", "b"].forEach(draw);
    draw.forget("a");
    draw.forget("never drawn");
    expect(draw.peek("a")).toBeUndefined();
    ["a", "b"].forEach(draw);
    expect(drawn).toEqual(["a", "b", "a"]);
  });
});
