import { describe, expect, it } from "vitest";
import { cellValue, isNumericCell, judgeColumn } from "./numeric-columns";

describe("isNumericCell", () => {
  it.each([
    ["12", true], ["-3.5", true], ["1,234.5", true], ["1 234", true], ["1\u00a0234", true], ["1\u202f234", true],
    ["45%", true], ["12 ms", true], ["3s", true], ["10 KB", true], ["2.5GB", true], ["1tb", true], ["4x", true], ["7 Mb", true],
    ["n/a", false], ["12 apples", false], ["v1.2", false], ["", false],
    // a number needs a digit
    ["-", false], [".", false], [",", false], ["%", false], ["ms", false], ["- %", false],
  ])("%j → %s", (text, expected) => {
    expect(isNumericCell(text)).toBe(expected);
  });
});

describe("cellValue", () => {
  it.each([
    ["1,234.5", 1234.5], ["1 234", 1234], ["12 ms", 12], ["-3", -3], ["45%", 45],
  ])("%j → %d", (text, value) => {
    expect(cellValue(text)).toBe(value);
  });
});

describe("judgeColumn", () => {
  it.each([
    ["ms with an empty cell: numeric, 30 ms is the maximum", ["12 ms", "30 ms", ""], { numeric: true, maxima: [1] }],
    ["12 and n/a: not numeric", ["12", "n/a"], { numeric: false, maxima: [] }],
    ["one filled cell is not enough", ["12", "", " "], { numeric: false, maxima: [] }],
    ["ties are all maxima", ["5", "9", "9"], { numeric: true, maxima: [1, 2] }],
    ["dashes alone are not numbers", ["-", "-", "3"], { numeric: false, maxima: [] }],
    ["cells are trimmed", [" 1 ", " 2 "], { numeric: true, maxima: [1] }],
  ])("%s", (_, cells, verdict) => {
    expect(judgeColumn(cells)).toEqual(verdict);
  });
});
