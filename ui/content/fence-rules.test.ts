import { describe, expect, it } from "vitest";
import { diagramCaption, fenceFold, fenceLanguage, hasBoxDrawing } from "./fence-rules";

const lines = (n: number) => Array.from({ length: n }, (_, i) => `line ${i}`).join("\n");

describe("fenceFold", () => {
  it.each([
    ["80 lines stay open", lines(80), { foldable: false }],
    ["81 lines fold by lines", lines(81), { foldable: true, size: "81 lines" }],
    ["7000 characters in 10 lines fold by size", Array(10).fill("x".repeat(699)).join("\n"), { foldable: true, size: "6.8 KB" }],
    ["6000 characters stay open", "x".repeat(6000), { foldable: false }],
    ["6001 characters fold", "x".repeat(6001), { foldable: true, size: "5.9 KB" }],
  ])("%s", (_, code, expected) => {
    expect(fenceFold(code)).toMatchObject(expected);
  });
});

describe("fenceLanguage", () => {
  it.each([
    [["language-go"], "go"],
    [["language-c++"], "c++"],
    [["language-objective-c", "x"], "objective-c"],
    [["language-halcyr:session"], null],
    [["other"], null],
    [undefined, null],
    ["language-py", "py"],
  ])("%j → %j", (classes, language) => {
    expect(fenceLanguage(classes)).toBe(language);
  });
});

describe("diagramCaption", () => {
  it.each([
    ["erDiagram\n A ||--o{ B : has", "building ERD…"],
    ["  sequenceDiagram\n A->>B: hi", "building sequence diagram…"],
    ["flowchart LR\n a-->b", "building graph…"],
    ["graph TD\n a-->b", "building graph…"],
    ["graphic", "building diagram…"],
    ["pie\n \"a\": 1", "building diagram…"],
  ])("%j → %s", (source, caption) => {
    expect(diagramCaption(source)).toBe(caption);
  });
});

describe("hasBoxDrawing", () => {
  it.each([
    ["┌──┐\n└──┘", true],
    ["■ ▲ ◆", true],
    ["+--+\n|  |", false],
  ])("%j → %s", (code, expected) => {
    expect(hasBoxDrawing(code)).toBe(expected);
  });
});
