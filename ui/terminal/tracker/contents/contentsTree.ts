// The session's table of contents: the tracker's chapters up to its outline point, then the plan's
// phases with the operator's turns inside them, each phase showing its eight newest turns.
import { requestLines, type RequestLine } from "../requestList";
import type { PlanStep } from "../trackerRules";

type Row = Extract<RequestLine, { kind: "row" }>;
type Marker = Extract<RequestLine, { kind: "phase" }>;
type Obj = Record<string, unknown>;
const isObj = (v: unknown): v is Obj => typeof v === "object" && v !== null && !Array.isArray(v);
const num = (v: unknown): number | null => (typeof v === "number" && Number.isFinite(v) ? v : null);
const text = (v: unknown): string => (typeof v === "string" ? v.trim() : "");

/** Turns a phase shows before the older ones fold into one node. */
export const TURNS_PER_PHASE = 8;

export type NodeState = "done" | "run" | "err" | "pending";
export type NodeKind = "phase" | "chapter" | "item" | "turn" | "earlier";

export interface ContentsNode {
  id: string;
  kind: NodeKind;
  title: string;
  /** The point of the feed the node stands for. */
  seq: number | null;
  /** A phase's progress; other nodes have none. */
  state: NodeState | null;
  /** The feed item a turn jumps to. */
  jump: string | null;
  children: ContentsNode[];
}

export interface Chapter {
  title: string;
  seqFrom: number;
  seqTo: number;
  items: { text: string; seq: number | null }[];
}

export interface Outline {
  chapters: Chapter[];
  /** Turns at or before it are covered by the chapters; null when nothing is covered. */
  outlineSeq: number | null;
}

/** The chapters of the tracker's `context`, when it is available, ordered by where they start. */
export function readOutline(context: unknown): Outline {
  if (!isObj(context) || context.available !== true || !Array.isArray(context.chapters)) return { chapters: [], outlineSeq: null };
  const chapters = context.chapters
    .filter(isObj)
    .flatMap((c): Chapter[] => {
      const from = num(c.seq_from);
      const to = num(c.seq_to);
      const title = text(c.title);
      if (title === "" || from === null || to === null || from <= 0 || to < from) return [];
      const items = (Array.isArray(c.items) ? c.items : []).filter(isObj).flatMap((i) => (text(i.text) === "" ? [] : [{ text: text(i.text), seq: num(i.seq) }]));
      return [{ title, seqFrom: from, seqTo: to, items }];
    })
    .sort((a, b) => a.seqFrom - b.seqFrom);
  return { chapters, outlineSeq: chapters.length > 0 ? num(context.outline_seq) : null };
}

const STATE_OF: Record<string, NodeState> = { completed: "done", skipped: "done", in_progress: "run", blocked: "err", failed: "err" };
export const phaseState = (status: string | undefined): NodeState => STATE_OF[status ?? ""] ?? "pending";

function chapterNode(c: Chapter, k: number): ContentsNode {
  const id = `c:${c.seqFrom}:${k}`;
  return {
    id,
    kind: "chapter",
    title: c.title,
    seq: c.seqFrom,
    state: null,
    jump: null,
    children: c.items.map((i, n) => ({ id: `${id}:${n}`, kind: "item", title: i.text, seq: i.seq, state: null, jump: null, children: [] })),
  };
}

/**
 * The request list from oldest to newest, day labels left out. A phase that began before every
 * stored turn still opens the walk, so its turns fall inside it.
 */
function walk(rows: readonly Row[], markers: readonly Marker[]): (Row | Marker)[] {
  const placed = requestLines(rows, markers, rows.length).filter((l): l is Row | Marker => l.kind !== "day");
  const seen = new Set(placed.flatMap((l) => (l.kind === "phase" ? [l.key] : [])));
  const before = markers.filter((m) => !seen.has(m.key)).reverse();
  return [...before, ...placed.reverse()];
}

/** A phase's oldest turns beyond the newest eight go into one "⋯ {n} earlier" node, which holds them. */
function foldEarlier(phase: ContentsNode) {
  const turns = phase.children.filter((c) => c.kind === "turn");
  if (turns.length <= TURNS_PER_PHASE) return;
  const hidden = new Set(turns.slice(0, turns.length - TURNS_PER_PHASE));
  const firstKept = turns[turns.length - TURNS_PER_PHASE]!;
  const earlier: ContentsNode = { id: `e:${phase.id}`, kind: "earlier", title: `⋯ ${hidden.size} earlier`, seq: turns[0]!.seq, state: null, jump: null, children: [...hidden] };
  phase.children = phase.children.flatMap((c) => (hidden.has(c) ? [] : c === firstKept ? [earlier, c] : [c]));
}

/** The contents tree, in order: chapters, phases and turns as the session went. */
export function buildContents(context: unknown, steps: readonly PlanStep[], rows: readonly Row[], markers: readonly Marker[]): ContentsNode[] {
  const { chapters, outlineSeq } = readOutline(context);
  const status = new Map(steps.map((s) => [s.id, s.status]));
  const top: ContentsNode[] = [];
  let phase: ContentsNode | null = null;
  let next = 0;
  const into = () => (phase ? phase.children : top);
  const flush = (before: number) => {
    while (next < chapters.length && chapters[next]!.seqFrom < before) into().push(chapterNode(chapters[next]!, next++));
  };
  for (const line of walk(rows, markers)) {
    if (line.kind === "phase") {
      flush(line.seq);
      phase = { id: line.key, kind: "phase", title: line.title, seq: line.seq, state: phaseState(status.get(line.stepId)), jump: null, children: [] };
      top.push(phase);
    } else {
      if (outlineSeq !== null && line.seq !== null && line.seq <= outlineSeq) continue;
      // A turn not yet stored is the newest of all.
      flush(line.seq ?? Infinity);
      into().push({ id: line.key, kind: "turn", title: line.text, seq: line.seq, state: null, jump: line.jump, children: [] });
    }
  }
  flush(Infinity);
  for (const n of top) if (n.kind === "phase") foldEarlier(n);
  return top;
}

export interface Placed {
  node: ContentsNode;
  depth: number;
  parent: string | null;
}

/** Every node in tree order, with its depth and parent. */
export function flatten(nodes: readonly ContentsNode[], depth = 0, parent: string | null = null): Placed[] {
  return nodes.flatMap((node) => [{ node, depth, parent }, ...flatten(node.children, depth + 1, node.id)]);
}

const running = (n: ContentsNode): boolean => n.state === "run" || n.children.some(running);

/** Nodes that are, or hold, a running node. */
export const runPath = (nodes: readonly ContentsNode[]): Set<string> => new Set(flatten(nodes).flatMap((p) => (running(p.node) ? [p.node.id] : [])));

/** The one the operator last chose while it still exists, else the last running node. */
export function activeNode(nodes: readonly ContentsNode[], chosen: string | null): string | null {
  const all = flatten(nodes);
  if (chosen !== null && all.some((p) => p.node.id === chosen)) return chosen;
  return all.findLast((p) => p.node.state === "run")?.node.id ?? null;
}

export interface Expansion {
  opened: ReadonlySet<string>;
  closed: ReadonlySet<string>;
  active: string | null;
}

/**
 * The open nodes: opened by the operator, or — unless closed by them — at the top level or on the
 * run path; a node holding the active node is always open.
 */
export function openNodes(nodes: readonly ContentsNode[], { opened, closed, active }: Expansion): Set<string> {
  const all = flatten(nodes);
  const parents = new Map(all.map((p) => [p.node.id, p.parent]));
  const holding = new Set<string>();
  for (let at = active === null ? null : (parents.get(active) ?? null); at !== null; at = parents.get(at) ?? null) holding.add(at);
  const onRun = runPath(nodes);
  const open = new Set<string>();
  for (const { node, depth } of all) {
    if (node.children.length === 0) continue;
    const id = node.id;
    if (opened.has(id) || holding.has(id) || (!closed.has(id) && (depth === 0 || onRun.has(id)))) open.add(id);
  }
  return open;
}

/** The nodes shown: those whose every ancestor is open, in tree order. */
export function visibleNodes(nodes: readonly ContentsNode[], open: ReadonlySet<string>, depth = 0, parent: string | null = null): Placed[] {
  return nodes.flatMap((node) => [{ node, depth, parent }, ...(open.has(node.id) ? visibleNodes(node.children, open, depth + 1, node.id) : [])]);
}
