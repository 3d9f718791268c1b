import { describe, expect, it } from "vitest";
import { toFlowDoc } from "./flowDoc";

describe("reading a flow record", () => {
  it("keeps stored places and sets nodes without one in a row, in node order", () => {
    const doc = toFlowDoc({
      title: "T",
      graph: {
        nodes: [
          { id: "a", type: "task" },
          { id: "b", type: "action", x: 10, y: 20 } as { id: string; type: string },
          { id: "c", type: "output", x: "7" } as unknown as { id: string; type: string },
        ],
        edges: [["a", "b", "extra"]],
      },
    });
    expect(doc.nodes.map((n) => [n.id, n.x, n.y])).toEqual([
      ["a", 220, 520],
      ["b", 10, 20],
      ["c", 820, 520],
    ]);
    expect(doc.edges).toEqual([["a", "b"]]);
  });
});
