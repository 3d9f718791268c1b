import { afterEach, describe, expect, it } from "vitest";
import { chooseRenderer } from "./choose";
import { sourceKind } from "../source-kind";

describe("renderer choice", () => {
  afterEach(() => localStorage.clear());

  it.each([
    ["  erDiagram\nA ||--o{ B : x", "erd"],
    ["sequenceDiagram\nA->>B: hi", "sequence"],
    ["flowchart LR\nA-->B", "flowchart"],
    ["graph\nA-->B", "flowchart"],
    ["graph TD\nA\nB", "general"],
    ["erDiagram\n%% nothing", "general"],
    ["sequenceDiagram\n%% nothing", "general"],
    ["classDiagram\nA <|-- B", "general"],
    ["erDiagrams\nA", "general"],
  ])("%j goes to %s", (src, kind) => {
    expect(chooseRenderer(src).kind).toBe(kind);
  });

  it.each([
    ["off", "general"],
    ["0", "general"],
    ["yes", "erd"],
    ["1", "erd"],
    ["on", "erd"],
  ])('with "halcyr.atlasErd" = %s an ERD goes to %s', (value, kind) => {
    localStorage.setItem("halcyr.atlasErd", value);
    expect(chooseRenderer("erDiagram\nA").kind).toBe(kind);
  });

  it.each([
    ["halcyr.atlasSeq", "sequenceDiagram\nA->>B: x"],
    ["halcyr.atlasGraph", "graph LR\nA-->B"],
  ])("%s switches its renderer off", (key, src) => {
    localStorage.setItem(key, "off");
    expect(chooseRenderer(src).kind).toBe("general");
  });

  it("names kinds by their first word", () => {
    expect(sourceKind("graph-x")).toBeNull();
    expect(sourceKind("flowchart")).toBe("flowchart");
  });
});
