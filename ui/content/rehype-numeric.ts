/** Marks numeric table columns ("num") and the cells holding each column's largest value ("num-max"). */
import type { Element, Root } from "hast";
import { toText } from "hast-util-to-text";
import { visitParents } from "unist-util-visit-parents";
import { judgeColumn } from "./numeric-columns";

const elements = (node: Element, tag: string | string[]): Element[] =>
  node.children.filter(
    (c): c is Element => c.type === "element" && (Array.isArray(tag) ? tag.includes(c.tagName) : c.tagName === tag),
  );

function addClass(cell: Element | undefined, name: string) {
  if (!cell) return;
  const c = cell.properties.className;
  cell.properties.className = [...(Array.isArray(c) ? c : []), name];
}

function markTable(table: Element) {
  const body = elements(table, "tbody").flatMap((b) => elements(b, "tr"));
  if (body.length < 2) return;
  const head = elements(table, "thead").flatMap((h) => elements(h, "tr"));
  const rows = body.map((tr) => elements(tr, ["td", "th"]));
  const width = Math.max(...rows.map((r) => r.length));
  for (let col = 0; col < width; col++) {
    const cells = rows.map((r) => r[col]);
    const verdict = judgeColumn(cells.map((c) => (c ? toText(c) : "")));
    if (!verdict.numeric) continue;
    for (const cell of cells) addClass(cell, "num");
    for (const tr of head) addClass(elements(tr, ["td", "th"])[col], "num");
    for (const i of verdict.maxima) addClass(cells[i], "num-max");
  }
}

export function rehypeNumeric() {
  return (tree: Root) => {
    visitParents(tree, "element", (node) => {
      if (node.tagName === "table") markTable(node);
    });
  };
}
