/**
 * The rich-text view for model-written Markdown. This module and everything it pulls in
 * (parser, sanitiser, highlighter with its common grammars, TeX typesetter and its style sheet)
 * is a lazy chunk: import it through `./index` (`LazyMarkdownRich`, `preloadRichText`), never
 * directly.
 *
 * Drawing a growing text (the typed-out reveal): pass each revealed prefix as `text`. The text
 * is prepared (payload removal, math normalisation, table repair; linear string passes), cut
 * into top-level blocks, and every block is parsed once and cached by its text. A tick
 * therefore parses only the block still growing; finished blocks reuse the same React
 * elements, so React skips them too. Keep the same `MarkdownRich` mounted for the whole reveal
 * so that the state of fences (folds, diagrams) carries over from tick to tick.
 */
import "katex/dist/katex.min.css";
import "./markdown-rich.css";
import { toJsxRuntime, type Components } from "hast-util-to-jsx-runtime";
import { memo, useCallback, useEffect, useMemo, useReducer, useState, useSyncExternalStore, type ComponentProps, type ReactNode } from "react";
import { Fragment, jsx, jsxs } from "react/jsx-runtime";
import type { Root } from "hast";
import { createBlockCache, prepareText, splitBlocks } from "./blocks";
import { paragraphPieces } from "./paragraphPieces";
import { CodeFence, FormulaBlock } from "./CodeFence";
import { grammarsLanded, grammarWaits, subscribeGrammars } from "./highlighter";
import { createNearWatch, type NearWatch } from "./nearView";
import { markdownTree } from "./pipeline";
import { RenderFailure } from "./RenderFailure";
import { recognisePayload } from "./tracker-payload";
import { ImageChip, RichLink, ScrollTable } from "./RichElements";

type DataProps = Record<`data-${string}`, string | undefined>;

function Pre(props: ComponentProps<"pre"> & DataProps) {
  const { children, ...rest } = props;
  if (rest["data-fence"] === undefined) return <pre {...rest}>{children}</pre>;
  return (
    <CodeFence language={rest["data-lang"] ?? ""} source={rest["data-source"] ?? ""}>
      {children}
    </CodeFence>
  );
}

function Div(props: ComponentProps<"div"> & DataProps) {
  const { children, ...rest } = props;
  const tex = rest["data-formula"];
  if (tex === undefined) return <div {...rest}>{children}</div>;
  return <FormulaBlock tex={tex}>{children}</FormulaBlock>;
}

const components = {
  a: RichLink,
  img: ImageChip,
  table: ScrollTable,
  pre: Pre,
  div: Div,
  // A <source> could make the browser fetch an address the model chose.
  source: () => null,
} as Partial<Components>;

const toReact = (tree: Root) => toJsxRuntime(tree, { Fragment, jsx, jsxs, components, ignoreInvalidStyle: true });

/** One prepared block parsed and drawn whole. */
export function drawWhole(markdown: string): ReactNode {
  return toReact(markdownTree(markdown));
}

/** The inline content of a piece of a long paragraph; null if it did not parse as one paragraph. */
const drawPiece = createBlockCache((piece: string): ReactNode | null => {
  const [only, ...rest] = markdownTree(piece).children;
  if (!only || rest.length > 0 || only.type !== "element" || only.tagName !== "p") return null;
  return toReact({ type: "root", children: only.children });
});

const Block = memo(function Block({ node }: { node: ReactNode }) {
  return node;
});

/**
 * One prepared block as React elements. A long plain paragraph is drawn from pieces cached by
 * their text, so a paragraph that keeps growing costs only its last piece per tick.
 */
export function drawBlock(markdown: string): ReactNode {
  const cut = paragraphPieces(markdown);
  if (cut === null) return drawWhole(markdown);
  drawPiece.reserve(cut.pieces.length);
  const nodes: ReactNode[] = [];
  for (let i = 0; i < cut.pieces.length; i++) {
    const node = drawPiece(cut.pieces[i]!);
    if (node === null) return drawWhole(markdown);
    nodes.push(<Block key={`p${i}`} node={node} />);
    if (i < cut.joins.length) nodes.push(cut.joins[i]);
  }
  return <p>{nodes}</p>;
}

// Blocks drawn while a grammar they name was still loading, plain there: a landing grammar
// drops them from the cache, and the views subscribed to the highlighter draw them again.
const waitingForGrammar = new Set<string>();

const drawCached = createBlockCache((block: string) => {
  const waits = grammarWaits();
  const node = drawBlock(block);
  if (grammarWaits() !== waits) waitingForGrammar.add(block);
  return node;
});

subscribeGrammars(() => {
  for (const block of waitingForGrammar) drawCached.forget(block);
  waitingForGrammar.clear();
});

export interface MarkdownRichProps {
  /** The Markdown text as the model wrote it. */
  text: string;
  /** An extra style class: "compact" gives the denser look of the run console and the session feed. */
  className?: string;
}

/**
 * Long texts are drawn in slices so that the page never stalls: a render draws new blocks for
 * at most SLICE_MS (always at least one), shows the rest as plain text for the moment, and
 * continues in the next task. Texts shorter than PROGRESSIVE_FROM are drawn at once.
 *
 * Where the platform can tell what is near the view, a long text draws only the blocks near it:
 * the first slice from the top, then whatever comes within reach of the view as the reader
 * scrolls, and always the last block (the one a reveal is typing). A block once near stays drawn.
 * The others wait as plain text, so finding, selecting and copying see the whole answer; the
 * style sheet lets the browser skip laying out waiting blocks that are out of view.
 */
const PROGRESSIVE_FROM = 24 * 1024;
const SLICE_MS = 40;

function PlainBlock({ text, index, watch }: { text: string; index: number; watch: NearWatch | null }) {
  const ref = useCallback((element: HTMLParagraphElement | null) => (element && watch ? watch.watch(element, index) : undefined), [watch, index]);
  return (
    <p className="md-pending" ref={ref}>
      {text}
    </p>
  );
}

interface Drawing {
  /** Draw only the first slice and the blocks in `near`; else draw everything, slice by slice. */
  lazy: boolean;
  first: boolean;
  near: ReadonlySet<number>;
  watch: NearWatch | null;
  /** The element each waiting block shows, by index: the same one on every slice. */
  placeholders: Map<number, { block: string; node: ReactNode }>;
}

function drawBlocks(blocks: readonly string[], sliced: boolean, d: Drawing): { nodes: ReactNode[]; pending: boolean } {
  drawCached.reserve(blocks.length);
  const end = performance.now() + SLICE_MS;
  let drewNew = false;
  let pending = false;
  const nodes = blocks.map((block, i) => {
    const hit = drawCached.peek(block);
    if (hit !== undefined) return hit;
    const wanted = !d.lazy || d.first || d.near.has(i) || i === blocks.length - 1;
    if (wanted && (!sliced || !drewNew || performance.now() < end)) {
      drewNew = true;
      return drawCached(block);
    }
    if (wanted) pending = true;
    let placeholder = d.placeholders.get(i);
    if (placeholder?.block !== block) {
      // A tracker payload never shows as prose, not even while it waits for its slice.
      placeholder = { block, node: recognisePayload(block) === null ? <PlainBlock text={block} index={i} watch={d.lazy ? d.watch : null} /> : null };
      d.placeholders.set(i, placeholder);
    }
    return placeholder.node;
  });
  return { nodes, pending };
}

function RichBody({ text, className }: MarkdownRichProps) {
  const blocks = useMemo(() => splitBlocks(prepareText(text)), [text]);
  const [placeholders] = useState(() => new Map<number, { block: string; node: ReactNode }>());
  const [slice, nextSlice] = useReducer((n: number) => n + 1, 0);
  const [near, addNear] = useReducer((seen: ReadonlySet<number>, keys: number[]) => (keys.every((k) => seen.has(k)) ? seen : new Set([...seen, ...keys])), new Set<number>());
  const [watch] = useState(() => createNearWatch(addNear));
  useEffect(() => () => watch?.stop(), [watch]);
  // A grammar landing re-renders the view, which draws again the blocks that waited for one.
  useSyncExternalStore(subscribeGrammars, grammarsLanded);
  const sliced = text.length >= PROGRESSIVE_FROM;
  const { nodes, pending } = drawBlocks(blocks, sliced, { lazy: sliced && watch !== null, first: slice === 0 && near.size === 0, near, watch, placeholders });
  useEffect(() => {
    if (!pending) return;
    const timer = setTimeout(nextSlice, 0);
    return () => clearTimeout(timer);
  }, [pending, slice, blocks, near]);
  if (blocks.length === 0) return null;
  return (
    <div className={className ? `md-rich ${className}` : "md-rich"} aria-busy={pending || undefined}>
      {nodes.map((node, i) => (
        <Block key={i} node={node} />
      ))}
    </div>
  );
}

/** Draws one model-written text; a failure shows in place of this text only. */
export function MarkdownRich(props: MarkdownRichProps) {
  return (
    <RenderFailure resetKey={props.text} className={props.className}>
      <RichBody {...props} />
    </RenderFailure>
  );
}
