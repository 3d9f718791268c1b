import { describe, expect, it } from "vitest";
import { recogniseStageFlow } from "./flow";
import { recogniseBoxGraph } from "./graph";

const STACK = `Deploy pipeline
┌──────────┐
│ Build    │
│ compile  │
└──────────┘
     │  on push
     ▼
┌──────────┐
│ Test     │
└──────────┘
     │
     ▼
╔══════════╗
║ Ship     ║
╚══════════╝`;

const SIDE = `┌─────┐      ┌─────┐
│ In  │ ───▶ │ Out │
└─────┘      └─────┘`;

const NESTED = `┌──────────────────────┐
│ Workers              │
│ ┌───────┐ ┌───────┐  │
│ │ A     │ │ B     │  │
│ │ fast  │ └───────┘  │
│ └───────┘            │
│ joined at the end    │
└──────────────────────┘
          │
          ▼
┌──────────────────────┐
│ Done                 │
└──────────────────────┘`;

describe("stage flow recogniser", () => {
  it("reads stacked boxes with a caption beside the arrow and a terminal stage", () => {
    expect(recogniseStageFlow(STACK)).toEqual({
      heading: "Deploy pipeline",
      stages: [
        { title: "Build", sub: "compile", terminal: false },
        { title: "Test", terminal: false },
        { title: "Ship", terminal: true },
      ],
      captions: ["on push", null],
    });
  });

  it("reads two inner boxes side by side as sub-cards with a foot", () => {
    expect(recogniseStageFlow(NESTED)?.stages[0]).toEqual({
      title: "Workers",
      subs: [{ title: "A", sub: "fast" }, { title: "B" }],
      foot: "joined at the end",
      terminal: false,
    });
  });

  it("reads side-by-side boxes joined by an arrow as consecutive stages", () => {
    expect(recogniseStageFlow(SIDE)).toEqual({
      stages: [
        { title: "In", terminal: false },
        { title: "Out", terminal: false },
      ],
      captions: [null],
    });
  });

  it("counts code points, so wide characters keep the right border in place", () => {
    const src = "┌──────┐\n│ 🚀 up │\n└──────┘\n   │\n   ▼\n┌──────┐\n│ 数据库 │\n└──────┘";
    expect(recogniseStageFlow(src)?.stages.map((s) => s.title)).toEqual(["🚀 up", "数据库"]);
  });

  it.each([
    ["side by side without an arrow", SIDE.replace("───▶", "    ")],
    ["a single box", "┌───┐\n│ A │\n└───┘"],
    ["an up arrow anywhere", `${STACK}\n▲`],
    ["an unknown box character", STACK.replace("┌──────────┐\n│ Test", "┌────┬─────┐\n│ Test")],
    ["a corner without a box", `${STACK}\n  ┘`],
    ["art below the last stage", `${STACK}\n   ▼`],
  ])("refuses %s", (_, src) => {
    expect(recogniseStageFlow(src)).toBeNull();
  });
});

const GRAPH = `System map
══════════
┌─ API ─────┐      ┌──────────┐
│ gateway   │ ───▶ │ Billing  │
└─────┬─────┘ bill └──────────┘
      │ calls
      ▼
┌───────────┐
│ Store     │
└───────────┘
▪ all traffic is TLS`;

describe("box graph recogniser", () => {
  const graph = recogniseBoxGraph(GRAPH)!;

  it("reads nodes with border titles, heading and notes", () => {
    expect(graph.heading).toBe("System map");
    expect(graph.boxes.map((b) => (b.kind === "node" ? b.node.label : b.group.title))).toEqual([
      ["API", "gateway"],
      ["Billing"],
      ["Store"],
    ]);
    expect(graph.notes).toEqual(["all traffic is TLS"]);
    expect(graph.height).toBe(11);
  });

  it("reads vertical and horizontal edges with their labels", () => {
    expect(graph.edges.map((e) => [e.from, e.to, e.label])).toEqual([
      [0, 1, ""],
      [0, 2, "calls"],
    ]);
  });

  it("skips a dashed rule as heading", () => {
    expect(recogniseBoxGraph(GRAPH.replace("System map\n", ""))?.heading).toBeUndefined();
  });

  it.each([
    ["an up arrow", `${GRAPH}\n↑`],
    ["no edges", "┌───┐ ┌───┐\n│ A │ │ B │\n└───┘ └───┘"],
    ["an arrow whose walk reaches a blank row", "┌───┐\n│ A │\n└───┘\n\n  ▼\n┌───┐\n│ B │\n└───┘"],
    ["an arrow whose walk passes four text rows", "┌───┐\n│ A │\n└───┘\n  a\n  b\n  c\n  d\n  ▼\n┌───┐\n│ B │\n└───┘"],
  ])("refuses %s", (_, src) => {
    expect(recogniseBoxGraph(src)).toBeNull();
  });
});
