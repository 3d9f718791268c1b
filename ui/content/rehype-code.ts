/**
 * Fenced code and math after sanitising: payload fences are dropped, TeX is typeset, code is
 * highlighted (by its named language, else by detection among a fixed set), and every fence
 * carries its language and source text for the fence view.
 */
import type { Element, ElementContent, Root, Parents } from "hast";
import { fromHtmlIsomorphic } from "hast-util-from-html-isomorphic";
import katex from "katex";
import { SKIP, visitParents } from "unist-util-visit-parents";
import { fenceLanguage, hasBoxDrawing, isNoHighlight } from "./fence-rules";
import { grammarNow, lowlight } from "./highlighter";
import { recognisePayload } from "./tracker-payload";

/** Languages tried for a fence that names none (all bundled with the highlighter). */
export const DETECTION_LANGUAGES = [
  "go", "python", "typescript", "javascript", "rust", "java", "c", "cpp", "csharp", "sql",
  "bash", "json", "yaml", "html", "css", "kotlin", "swift", "php", "ruby",
] as const;
// The highlighter files html under its xml grammar.
const DETECTION_SAMPLE = 3000;
const DETECTION_SUBSET = DETECTION_LANGUAGES.map((l) => (l === "html" ? "xml" : l));

// Typeset formulas by TeX and mode. A block still growing during the reveal is parsed again on
// every tick; its formulas come from here instead of being typeset again. The trees are shared:
// the later steps never change elements inside a formula.
const typesetCache = new Map<string, ElementContent[] | null>();
const TYPESET_CACHE_SIZE = 512;

/** TeX to HTML, or null when it fails or is empty. */
export function typeset(tex: string, displayMode: boolean): ElementContent[] | null {
  if (tex.trim() === "") return null;
  const key = (displayMode ? "D" : "I") + tex;
  const hit = typesetCache.get(key);
  if (hit !== undefined) return hit;
  let result: ElementContent[] | null;
  try {
    const html = katex.renderToString(tex, { displayMode, throwOnError: true, output: "html", strict: "ignore" });
    result = fromHtmlIsomorphic(html, { fragment: true }).children as ElementContent[];
  } catch {
    result = null;
  }
  typesetCache.set(key, result);
  if (typesetCache.size > TYPESET_CACHE_SIZE) typesetCache.delete(typesetCache.keys().next().value!);
  return result;
}

function textOf(node: Element): string {
  let out = "";
  for (const child of node.children) {
    if (child.type === "text") out += child.value;
    else if (child.type === "element") out += textOf(child);
  }
  return out;
}

const classesOf = (node: Element): string[] => {
  const c: unknown = node.properties.className;
  return Array.isArray(c) ? c.map(String) : typeof c === "string" ? c.split(/\s+/) : [];
};

function highlight(code: Element, language: string | null, source: string): string | null {
  if (isNoHighlight(language)) return language;
  try {
    if (language !== null) {
      // A rare grammar still loading leaves the fence plain for now.
      const grammar = grammarNow(language);
      if (grammar !== null) code.children = lowlight.highlight(grammar, source).children as ElementContent[];
      return language;
    }
    // A text diagram is in no language: detection would still pick one (often css) and colour it.
    if (hasBoxDrawing(source)) return null;
    // Detection tries every candidate grammar; a sample is enough to tell them apart.
    const sample = source.length > DETECTION_SAMPLE ? source.slice(0, source.lastIndexOf("\n", DETECTION_SAMPLE) + 1 || DETECTION_SAMPLE) : source;
    const detected = lowlight.highlightAuto(sample, { subset: DETECTION_SUBSET }).data?.language;
    if (!detected) return null;
    const name = detected === "xml" ? "html" : detected;
    code.children = lowlight.highlight(detected, source).children as ElementContent[];
    code.properties.className = [...classesOf(code), `language-${name}`];
    return name;
  } catch {
    return language;
  }
}

function replace(parent: Parents, node: Element, by: ElementContent[]): number {
  const index = parent.children.indexOf(node);
  parent.children.splice(index, 1, ...by);
  return index + by.length;
}

export function rehypeCode() {
  return (tree: Root) => {
    visitParents(tree, "element", (node, ancestors) => {
      const parent = ancestors[ancestors.length - 1];
      if (!parent) return;
      if (node.tagName === "pre") {
        const code = node.children.find((c): c is Element => c.type === "element" && c.tagName === "code");
        if (!code) return;
        const source = textOf(code).replace(/\n$/, "");
        if (recognisePayload(source) !== null) return [SKIP, replace(parent, node, [])];
        let language = fenceLanguage(code.properties.className);
        if (language === "math") {
          const math = typeset(source, true);
          if (math) {
            const formula: Element = {
              type: "element",
              tagName: "div",
              properties: { dataFormula: source.trim() },
              children: math,
            };
            return [SKIP, replace(parent, node, [formula])];
          }
        } else {
          language = highlight(code, language, source);
        }
        node.properties = { ...node.properties, dataFence: "", dataLang: language ?? "", dataSource: source };
        return SKIP;
      }
      if (node.tagName === "code" && classesOf(node).includes("math-inline")) {
        const math = typeset(textOf(node), false);
        if (!math) return SKIP;
        const span: Element = { type: "element", tagName: "span", properties: { className: ["md-math"] }, children: math };
        return [SKIP, replace(parent, node, [span])];
      }
      return undefined;
    });
  };
}
