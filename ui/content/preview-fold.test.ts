import { describe, expect, it } from "vitest";
import { foldLabel, foldPreview, sizeText } from "./preview-fold";

const short = (n: number) => Array.from({ length: n }, (_, i) => `line ${i}`);

describe("foldPreview and foldLabel", () => {
  it.each([
    ["3 short lines hide nothing", short(3), { shown: 3, hiddenLines: 0, cut: false }, ""],
    ["7 short lines show 5", short(7), { shown: 5, hiddenLines: 2, cut: false }, "+2 lines"],
    ["6 short lines hide one line", short(6), { shown: 5, hiddenLines: 1, cut: false }, "+1 line"],
    ["one 1000-character line is cut at 600", ["x".repeat(1000)], { shown: 1, hiddenLines: 0, cut: true }, "+400 chars"],
    ["a line that does not fit ends the preview", ["a".repeat(500), "b".repeat(300), "c"], { shown: 2, hiddenLines: 1, cut: true }, "+201 chars"],
    ["a long cut shows its size in KB", ["y".repeat(3000)], { shown: 1, hiddenLines: 0, cut: true }, "+2.3 KB"],
    ["hidden empty lines still count", ["a", "b", "c", "d", "e", "", ""], { shown: 5, hiddenLines: 2, cut: false }, "+2 lines"],
    ["no lines", [], { shown: 0, hiddenLines: 0, cut: false }, ""],
  ])("%s", (_, lines, expected, label) => {
    const fold = foldPreview(lines);
    expect({ shown: fold.shown.length, hiddenLines: fold.hiddenLines, cut: fold.cut }).toEqual(expected);
    expect(foldLabel(fold)).toBe(label);
  });

  it("counts hidden characters without line breaks", () => {
    const fold = foldPreview(["x".repeat(1000)]);
    expect(fold.shown[0]).toHaveLength(600);
    expect(fold.hiddenChars).toBe(400);
  });
});

describe("sizeText", () => {
  it.each([
    [0, "0 chars"], [1023, "1023 chars"], [1024, "1.0 KB"], [7000, "6.8 KB"],
    [1048575, "1024.0 KB"], [1048576, "1.0 MB"], [5 * 1048576 + 300000, "5.3 MB"],
  ])("%d → %s", (n, text) => {
    expect(sizeText(n)).toBe(text);
  });
});
