import { describe, expect, it } from "vitest";
import { palette256, parseAnsi, plainStyle, runColours } from "./ansi";

const E = "\u001b";

describe("parseAnsi", () => {
  it("leaves text without escapes unchanged", () => {
    expect(parseAnsi("plain [31m text")).toEqual([{ text: "plain [31m text", style: plainStyle }]);
  });

  it("styles bold red then resets", () => {
    const runs = parseAnsi(`${E}[1;31mfail${E}[0m ok`);
    expect(runs).toEqual([
      { text: "fail", style: { ...plainStyle, bold: true, fg: [187, 0, 0] } },
      { text: " ok", style: plainStyle },
    ]);
  });

  it.each([
    ["erase line vanishes", `a${E}[2Kb`, ["a", "b"]],
    ["cursor moves vanish", `${E}[10;4Hx${E}[?25ly`, ["x", "y"]],
    ["a text that only resets drops empty runs", `${E}[0m${E}[m`, []],
    ["an unfinished sequence keeps its text", `a${E}[`, ["a"]],
  ])("%s", (_name, text, pieces) => {
    expect(parseAnsi(text).map((r) => r.text)).toEqual(pieces);
  });

  it.each([
    ["standard fg", "33", { fg: [187, 187, 0] }],
    ["bright fg", "91", { fg: [255, 85, 85] }],
    ["standard bg", "44", { bg: [0, 0, 187] }],
    ["bright bg", "107", { bg: [255, 255, 255] }],
    ["256 cube", "38;5;196", { fg: [255, 0, 0] }],
    ["256 cube mixed", "48;5;67", { bg: [95, 135, 175] }],
    ["256 grey", "38;5;244", { fg: [128, 128, 128] }],
    ["256 low", "38;5;9", { fg: [255, 85, 85] }],
    ["truecolour", "38;2;1;2;3", { fg: [1, 2, 3] }],
    ["truecolour bg then bold", "48;2;10;20;30;1", { bg: [10, 20, 30], bold: true }],
    ["out-of-range colour ignored", "38;5;300", {}],
    ["attributes", "2;3;4;5;7;8;9", { dim: true, italic: true, underline: true, blink: true, reverse: true, hidden: true, strike: true }],
    ["22 ends bold and dim", "1;2;22", {}],
    ["21 ends bold only", "1;2;21", { dim: true }],
    ["ends", "3;4;5;7;8;9;23;24;25;27;28;29", {}],
    ["39 and 49 reset colours", "31;41;39;49", {}],
    ["empty parameter resets", "1;;4", { underline: true }],
  ])("%s", (_name, params, fields) => {
    const [run] = parseAnsi(`${E}[${params}mX`);
    expect(run).toEqual({ text: "X", style: { ...plainStyle, ...fields } });
  });

  it("carries style from one sequence to the next", () => {
    const runs = parseAnsi(`${E}[1ma${E}[32mb${E}[22mc`);
    expect(runs.map((r) => [r.text, r.style.bold, r.style.fg])).toEqual([
      ["a", true, null],
      ["b", true, [0, 187, 0]],
      ["c", false, [0, 187, 0]],
    ]);
  });

  it("builds the 256-colour palette", () => {
    expect([palette256(0), palette256(15), palette256(16), palette256(231), palette256(232), palette256(255)]).toEqual([
      [0, 0, 0],
      [255, 255, 255],
      [0, 0, 0],
      [255, 255, 255],
      [8, 8, 8],
      [238, 238, 238],
    ]);
  });

  it("swaps colours for reverse, unset ones counting as white on black", () => {
    expect(runColours({ ...plainStyle, reverse: true })).toEqual({ color: "rgb(0, 0, 0)", background: "rgb(255, 255, 255)" });
    expect(runColours({ ...plainStyle, reverse: true, fg: [187, 0, 0] })).toEqual({ color: "rgb(0, 0, 0)", background: "rgb(187, 0, 0)" });
    expect(runColours({ ...plainStyle, fg: [0, 187, 0] })).toEqual({ color: "rgb(0, 187, 0)", background: undefined });
  });
});
