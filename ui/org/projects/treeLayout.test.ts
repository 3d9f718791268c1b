import { describe, expect, it } from "vitest";
import type { ProjectSummary } from "./records";
import { TREE, nodeWidth, treeLayout } from "./treeLayout";

const project: ProjectSummary = {
  key: "p",
  name: "Core",
  kind: "product",
  products: [
    { product_id: "a", name: "Alpha", capabilities: [{ capability_id: "x", name: "X" }, { capability_id: "y", name: "Y" }] },
    { product_id: "b", name: "Beta", capabilities: [] },
  ],
  epics: [{ id: "e", capability_id: "x" }],
};

const centre = (layout: ReturnType<typeof treeLayout>, id: string) => {
  const n = layout.nodes.find((node) => node.id === id)!;
  return n.y + n.h / 2 - TREE.margin;
};

describe("tree layout", () => {
  it("gives each capability a row, a lone product its own, with a gap between products", () => {
    const l = treeLayout(project, "Acme");
    expect(centre(l, "cap:a:x")).toBe(26);
    expect(centre(l, "cap:a:y")).toBe(70);
    expect(centre(l, "product:a")).toBe(48);
    expect(centre(l, "product:b")).toBe(26 + 2 * 44 + 8);
    expect(centre(l, "project")).toBe((48 + 122) / 2);
    expect(centre(l, "workspace")).toBe(centre(l, "project"));
  });

  it("names the epics of each capability and joins every level", () => {
    const l = treeLayout(project, "Acme");
    expect(l.nodes.find((n) => n.id === "cap:a:x")?.subtitle).toBe("capability · 1 epic");
    expect(l.nodes.find((n) => n.id === "cap:a:y")?.subtitle).toBe("capability · 0 epics");
    expect(l.edges).toEqual([
      ["workspace", "project"],
      ["product:a", "cap:a:x"],
      ["product:a", "cap:a:y"],
      ["project", "product:a"],
      ["project", "product:b"],
    ]);
  });

  it("sizes nodes by their longer text and keeps the canvas at least 150 high", () => {
    expect(nodeWidth("abcd", "")).toBe(23 + Math.ceil(4 * 7.7));
    expect(nodeWidth("a", "capability · 3 epics")).toBe(23 + Math.ceil(20 * 5.5));
    const empty = treeLayout({ key: "e", name: "Empty", kind: "" }, "Acme");
    expect(empty.height).toBe(150);
    const [ws, pj] = [empty.nodes.find((n) => n.id === "workspace")!, empty.nodes.find((n) => n.id === "project")!];
    expect(pj.x).toBe(ws.x + ws.w + 56);
  });
});
