import { describe, expect, it } from "vitest";
import { repairOneLineTables } from "./table-repair";

describe("repairOneLineTables", () => {
  it.each([
    [
      "rows joined by | |",
      "| a | b | |---|---| | 1 | 2 |",
      "| a | b |\n|---|---|\n| 1 | 2 |",
    ],
    ["aligned delimiter cells", "| n | |:--:| | 3 |", "| n |\n|:--:|\n| 3 |"],
    ["a proper table is untouched", "| a | b |\n|---|---|\n| 1 | 2 |", "| a | b |\n|---|---|\n| 1 | 2 |"],
    ["no delimiter cell: untouched", "| a | | b |", "| a | | b |"],
    ["not starting with a pipe: untouched", "x | a | |---| | 1 |", "x | a | |---| | 1 |"],
    ["inside a fence: untouched", "```\n| a | |---| | 1 |\n```", "```\n| a | |---| | 1 |\n```"],
  ])("%s", (_, input, output) => {
    expect(repairOneLineTables(input)).toBe(output);
  });
});
