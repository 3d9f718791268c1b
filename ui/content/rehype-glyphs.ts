/** Status emoji outside code become toned glyphs; other emoji are wrapped as pictographs. */
import type { Element, ElementContent, Root, Text } from "hast";
import { SKIP, visitParents } from "unist-util-visit-parents";
import { hasEmoji, splitGlyphs } from "./status-glyphs";

const SKIPPED = new Set(["code", "pre", "kbd", "samp"]);

function isMath(node: Element): boolean {
  const c = node.properties.className;
  return Array.isArray(c) && (c.includes("md-math") || c.includes("katex"));
}

function toNodes(text: string): ElementContent[] {
  return splitGlyphs(text).map((piece): ElementContent => {
    if (piece.kind === "text") return { type: "text", value: piece.text };
    if (piece.kind === "pict") {
      return { type: "element", tagName: "span", properties: { className: ["md-pict"] }, children: [{ type: "text", value: piece.text }] };
    }
    return {
      type: "element",
      tagName: "span",
      properties: { className: ["md-glyph", `md-glyph--${piece.tone}`], title: piece.emoji },
      children: [{ type: "text", value: piece.glyph }],
    };
  });
}

export function rehypeGlyphs() {
  return (tree: Root) => {
    visitParents(tree, (node, ancestors) => {
      if (node.type === "element") {
        if (SKIPPED.has(node.tagName) || isMath(node) || node.properties.dataFormula !== undefined) return SKIP;
        return undefined;
      }
      if (node.type !== "text") return undefined;
      const text = node as Text;
      if (!hasEmoji(text.value)) return undefined;
      const parent = ancestors[ancestors.length - 1] as Element | Root;
      const index = parent.children.indexOf(text);
      const nodes = toNodes(text.value);
      parent.children.splice(index, 1, ...(nodes as typeof parent.children));
      return [SKIP, index + nodes.length];
    });
  };
}
