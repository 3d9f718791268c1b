/**
 * Markdown to a sanitised, highlighted, typeset tree, one block at a time. Everything the
 * model wrote is text until rehype-sanitize has applied the allow-list; the steps after it only
 * add elements of their own making.
 */
import type { Root } from "hast";
import type { Plugin } from "unified";
import rehypeRaw from "rehype-raw";
import rehypeSanitize from "rehype-sanitize";
import remarkGfm from "remark-gfm";
import remarkMath from "remark-math";
import remarkParse from "remark-parse";
import remarkRehype from "remark-rehype";
import { unified } from "unified";
import { rehypeCode } from "./rehype-code";
import { rehypeGlyphs } from "./rehype-glyphs";
import { rehypeNumeric } from "./rehype-numeric";
import { richTextSchema } from "./sanitize-schema";

// Raw HTML is re-parsed only in blocks that hold some: the HTML parser walks the whole tree.
const rehypeRawWhenNeeded: Plugin<[], Root> = function () {
  const raw = (rehypeRaw as unknown as Plugin<[], Root>).call(this);
  return (tree, file) => (hasRaw(tree) && raw ? (raw as (t: Root, f: typeof file) => Root)(tree, file) : tree);
};

function hasRaw(node: { type: string; children?: unknown[] }): boolean {
  if (node.type === "raw") return true;
  return (node.children as Array<{ type: string; children?: unknown[] }> | undefined)?.some(hasRaw) ?? false;
}

const processor = unified()
  .use(remarkParse)
  .use(remarkGfm)
  // Only $$ is math: single dollars have been rewritten where they read as math.
  .use(remarkMath, { singleDollarTextMath: false })
  // Footnote ids get their "user-content-" prefix from the sanitiser, like every other id.
  .use(remarkRehype, { allowDangerousHtml: true, clobberPrefix: "" })
  .use(rehypeRawWhenNeeded)
  .use(rehypeSanitize, richTextSchema)
  .use(rehypeCode)
  .use(rehypeGlyphs)
  .use(rehypeNumeric)
  .freeze();

/** The tree of one prepared Markdown block. */
export function markdownTree(markdown: string): Root {
  return processor.runSync(processor.parse(markdown)) as Root;
}
