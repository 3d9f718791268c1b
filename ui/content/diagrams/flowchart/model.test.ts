import { describe, expect, it } from "vitest";
import { flowGrid, nodeSize, parseFlowchart } from "./model";

const edges = (src: string) => parseFlowchart(src)?.edges.map((e) => [e.from, e.to, e.label, e.dashed]);

describe("flowchart parser", () => {
  it.each([
    ["graph LR\nA-->B", "RIGHT"],
    ["flowchart RL\nA-->B", "RIGHT"],
    ["flowchart TD\nA-->B", "DOWN"],
    ["graph\nA-->B", "DOWN"],
  ])("%s lays out %s", (src, dir) => {
    expect(parseFlowchart(src)?.direction).toBe(dir);
  });

  it.each([
    ["graph TD\nA --> B --> C", [["A", "B", "", false], ["B", "C", "", false]]],
    ["graph TD\nA & B --> C", [["A", "C", "", false], ["B", "C", "", false]]],
    ["graph TD\nA -- yes --> B", [["A", "B", "yes", false]]],
    ["graph TD\nA -->|yes| B", [["A", "B", "yes", false]]],
    ["graph TD\nA -.-> B", [["A", "B", "", true]]],
    ["graph TD\nA --- B\nB ~~~ C\nC ==> D", [["A", "B", "", false], ["B", "C", "", false], ["C", "D", "", false]]],
    ["graph TD\nA -->|go| B -- then --> C", [["A", "B", "go", false], ["B", "C", "then", false]]],
  ])("%s", (src, want) => {
    expect(edges(src)).toEqual(want);
  });

  it("takes a later label for a bare node, never replaces a given one", () => {
    const m = parseFlowchart("graph TD\nA --> B\nB[Billing]\nA[One] --> C\nA[Two]")!;
    expect(m.nodes.map((n) => [n.id, n.label])).toEqual([
      ["A", "One"],
      ["B", "Billing"],
      ["C", "C"],
    ]);
  });

  it("reads shapes, terminal circles, quotes and line breaks", () => {
    const m = parseFlowchart('graph TD\nS((Start)) --> Q["Queue<br/>async"]\nQ --> D{Ok?}\nD --> R[/  in   put /]\nR --> M([Merge request]) --> DB[(Orders db)]')!;
    expect(m.nodes.map((n) => [n.label, n.term])).toEqual([
      ["Start", true],
      ["Queue\nasync", false],
      ["Ok?", false],
      ["in put", false],
      ["Merge request", false],
      ["Orders db", false],
    ]);
  });

  it("keeps groups that hold nodes, nested, and skips style lines", () => {
    const m = parseFlowchart(
      "flowchart LR\nsubgraph api [Public API]\n  subgraph inner\n    X --> Y\n  end\nend\nsubgraph empty\nend\nsubgraph Two words here\n Z\nend\nstyle X fill:#f00\nclassDef k fill:#0f0\nX --> Z",
    )!;
    expect(m.groups).toEqual([
      { id: "api", title: "Public API", parent: null },
      { id: "inner", title: "inner", parent: "api" },
      { id: "g3", title: "Two words here", parent: null },
    ]);
    expect(m.nodes.map((n) => [n.id, n.group])).toEqual([
      ["X", "inner"],
      ["Y", "inner"],
      ["Z", "g3"],
    ]);
  });

  it.each([["graph TD\nA\nB"], ["sequenceDiagram\nA->>B: x"], ["graph TD\n%% only"]])("has no model for %j", (src) => {
    expect(parseFlowchart(src)).toBeNull();
  });
});

describe("node sizes and grid", () => {
  it.each([
    ["A", 110, 38],
    ["x".repeat(20), 178, 38],
    ["x".repeat(60), 280, 38],
    ["Queue\nasync", 110, 56],
  ])("%j is %i × %i", (label, w, h) => {
    expect(nodeSize(label)).toEqual({ width: w, height: h });
  });

  it("places nodes on a square grid", () => {
    const m = parseFlowchart("graph TD\nA-->B\nC-->D\nE")!;
    expect(flowGrid(m).nodes.E).toEqual({ x: 24 + 320, y: 24 + 110 });
  });
});
