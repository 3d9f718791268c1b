import { describe, expect, it } from "vitest";
import { crumbs, isMarkdownFile, rootOrder, rowGlyph, rowLabel } from "./fileRules";

const entry = (path: string, extra: { is_dir?: boolean; change?: string } = {}) => ({ path, is_dir: extra.is_dir ?? false, size_bytes: 10, ...(extra.change ? { change: extra.change } : {}) });

describe("worktree rows", () => {
  it.each([
    [entry("a.ts", { change: "modified" }), "changed", "~"],
    [entry("a.ts", { change: "added" }), "changed", "+"],
    [entry("a.ts", { change: "deleted" }), "changed", "−"],
    [entry("a.ts", { change: "renamed" }), "changed", "→"],
    [entry("a.ts", { change: "untracked" }), "changed", "?"],
    [entry("a.ts", { change: "copied" }), "changed", "·"],
    [entry("src", { is_dir: true }), "all", "▸"],
    [entry("src/a.ts"), "all", "⬡"],
  ] as const)("%j in the %s scope is drawn %s", (e, scope, glyph) => expect(rowGlyph(e, scope)).toBe(glyph));

  it("shows the full path of a change and the name inside a folder", () => {
    expect(rowLabel(entry("src/lib/a.ts"), "changed")).toBe("src/lib/a.ts");
    expect(rowLabel(entry("src/lib/a.ts"), "all")).toBe("a.ts");
  });

  it("puts SESSION.md first at the root only", () => {
    const list = [entry("README.md"), entry("src", { is_dir: true }), entry("SESSION.md")];
    expect(rootOrder(list, true).map((e) => e.path)).toEqual(["SESSION.md", "README.md", "src"]);
    expect(rootOrder(list, false).map((e) => e.path)).toEqual(["README.md", "src", "SESSION.md"]);
  });

  it.each([
    ["", false, [["worktree", ""]]],
    ["src/lib", false, [["worktree", ""], ["src", "src"], ["lib", "src/lib"]]],
    ["src/lib/a.ts", true, [["worktree", ""], ["src", "src"], ["lib", "src/lib"], ["a.ts", null]]],
    ["SESSION.md", true, [["worktree", ""], ["SESSION.md", null]]],
  ] as const)("crumbs of %j (file %s)", (path, file, expected) => expect(crumbs(path, file).map((c) => [c.label, c.path])).toEqual(expected));

  it.each([
    ["notes.MD", "text/plain", true],
    ["x.markdown", "", true],
    ["x.txt", "text/markdown; charset=utf-8", true],
    ["x.mdx", "text/plain", false],
  ])("%s (%s) is Markdown: %s", (path, mime, md) => expect(isMarkdownFile(path, mime)).toBe(md));
});
