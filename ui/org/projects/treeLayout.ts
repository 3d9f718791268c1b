// The tree view's layout: four columns (workspace, project, product, capability), one row per
// capability, a product at the middle of its capabilities, project and workspace at the middle of
// the products. Pure, so it is tested without drawing.
import type { Rect } from "../../flows/graph/flowEdges";
import type { ProjectSummary } from "./records";
import { capabilitiesOf, epicsUnder, plural, productsOf } from "./rules";

export const TREE = { rowGap: 44, productGap: 8, firstRow: 26, nodeHeight: 34, columnGap: 56, margin: 14, minHeight: 150 } as const;

export interface TreeNode extends Rect {
  id: string;
  column: 0 | 1 | 2 | 3;
  title: string;
  subtitle: string;
}

export interface TreeLayout {
  nodes: TreeNode[];
  edges: [string, string][];
  width: number;
  height: number;
}

export const nodeWidth = (title: string, subtitle: string): number =>
  23 + Math.ceil(Math.max(title.length * 7.7, subtitle.length * 5.5));

export function treeLayout(project: ProjectSummary, workspaceName: string): TreeLayout {
  type Draft = Omit<TreeNode, "x" | "y" | "w" | "h"> & { cy: number };
  const drafts: Draft[] = [];
  const edges: [string, string][] = [];
  let row = 0;
  const products = productsOf(project);
  const productYs: number[] = [];
  products.forEach((p, pi) => {
    const rowY = (r: number) => TREE.firstRow + r * TREE.rowGap + pi * TREE.productGap;
    const caps = capabilitiesOf(p);
    const ys: number[] = [];
    for (const c of caps) {
      const cy = rowY(row++);
      ys.push(cy);
      const id = `cap:${p.product_id}:${c.capability_id}`;
      drafts.push({ id, column: 3, title: c.name, subtitle: `capability · ${plural(epicsUnder(project, c.capability_id).length, "epic")}`, cy });
      edges.push([`product:${p.product_id}`, id]);
    }
    const cy = ys.length ? (ys[0] + ys[ys.length - 1]) / 2 : rowY(row++);
    productYs.push(cy);
    drafts.push({ id: `product:${p.product_id}`, column: 2, title: p.name, subtitle: "product", cy });
    edges.push(["project", `product:${p.product_id}`]);
  });
  const middle = productYs.length ? (productYs[0] + productYs[productYs.length - 1]) / 2 : TREE.firstRow;
  drafts.push({ id: "project", column: 1, title: project.name, subtitle: "project", cy: middle });
  drafts.push({ id: "workspace", column: 0, title: workspaceName, subtitle: "workspace", cy: middle });
  edges.unshift(["workspace", "project"]);

  const widths = [0, 0, 0, 0];
  for (const d of drafts) widths[d.column] = Math.max(widths[d.column], nodeWidth(d.title, d.subtitle));
  const columnX: number[] = [];
  let x = TREE.margin;
  for (let c = 0; c < 4; c++) {
    columnX.push(x);
    x += widths[c] + (widths[c] > 0 ? TREE.columnGap : 0);
  }
  const nodes: TreeNode[] = drafts.map(({ cy, ...d }) => ({
    ...d,
    x: columnX[d.column],
    y: cy + TREE.margin - TREE.nodeHeight / 2,
    w: nodeWidth(d.title, d.subtitle),
    h: TREE.nodeHeight,
  }));
  const bottom = Math.max(...nodes.map((n) => n.y + n.h));
  return { nodes, edges, width: x - TREE.columnGap + TREE.margin, height: Math.max(TREE.minHeight, bottom + TREE.margin) };
}
