// Folding one engine event (or control frame) into a session's feed tree. Only the containers
// along the changed path are new; every other item keeps its identity, so views skip it.
import { recognisePayload } from "../../content/tracker-payload";
import {
  MAX_FEED_ITEMS,
  ROUTE_DECISIONS,
  ROUTE_STATUSES,
  type AssistantItem,
  type ChecklistItem,
  type ChecklistRow,
  type FeedItem,
  type RouteDecision,
  type RouteItem,
  type RouteStatus,
  type RouteStep,
  type ToolItem,
} from "./feedItems";

type Obj = Record<string, unknown>;

/** What arrives from the agent channel: an engine event, or a control frame. */
export type FeedInput = { event: unknown } | { control: Obj };

export interface FoldOptions {
  /** The event was stored by the service: user items keep its `seq`. */
  stored: boolean;
  /** Only a window of history is shown: items whose parent tool is not loaded are dropped. */
  dropOrphans: boolean;
}

const isObj = (v: unknown): v is Obj => typeof v === "object" && v !== null && !Array.isArray(v);
const str = (v: unknown): string | undefined => (typeof v === "string" ? v : undefined);
const nonEmpty = (v: unknown): string | undefined => (typeof v === "string" && v !== "" ? v : undefined);
const nonBlank = (v: unknown): string | undefined => (typeof v === "string" && v.trim() !== "" ? v : undefined);

// ---- tree edits along one path -------------------------------------------------------------

/**
 * Lists and items made during the current batch (see `foldEvents`): they are this fold's own, so
 * later events of the batch change them in place instead of copying them again. Outside a batch
 * every change copies, so a caller's tree is never changed.
 */
let owned: WeakSet<object> | null = null;

function writable(list: readonly FeedItem[]): FeedItem[] {
  if (owned?.has(list)) return list as FeedItem[];
  const copy = list.slice();
  owned?.add(copy);
  return copy;
}

/**
 * `item` with `patch` applied: a copy, or — for an item this batch already copied, which nobody
 * else holds yet — the item itself, changed in place (a stream's deltas grow one item many times).
 */
function revise<T extends FeedItem>(item: T, patch: Partial<T>): T {
  if (owned?.has(item)) return Object.assign(item, patch);
  const copy = { ...item, ...patch };
  owned?.add(copy);
  return copy;
}

/**
 * The tree with the last item (in depth-first order) that `match` accepts replaced by `change`;
 * null when none. Events almost always touch the newest items, so the search starts at the end.
 */
function editLast(tree: readonly FeedItem[], match: (i: FeedItem) => boolean, change: (i: FeedItem) => FeedItem): FeedItem[] | null {
  for (let k = tree.length - 1; k >= 0; k--) {
    const item = tree[k]!;
    if (item.kind === "tool" && item.children.length > 0) {
      const children = editLast(item.children, match, change);
      if (children) {
        const out = writable(tree);
        out[k] = revise(item, { children });
        return out;
      }
    }
    if (match(item)) {
      const out = writable(tree);
      out[k] = change(item);
      return out;
    }
  }
  return null;
}

const toolWithId = (toolId: string) => (i: FeedItem) => i.kind === "tool" && i.toolId === toolId;

/** The tree with `items` added at its end, keeping only the newest `MAX_FEED_ITEMS`. */
function append(tree: FeedItem[], items: readonly FeedItem[]): FeedItem[] {
  const out = writable(tree);
  out.push(...items);
  if (out.length > MAX_FEED_ITEMS) out.splice(0, out.length - MAX_FEED_ITEMS);
  return out;
}

/** Appends under the parent tool, or at the top level; orphans are dropped in window mode. */
function place(tree: FeedItem[], parent: string | undefined, items: FeedItem[], options: FoldOptions): FeedItem[] {
  if (items.length === 0) return tree;
  if (parent !== undefined) {
    const nested = editLast(tree, toolWithId(parent), (t) => revise(t as ToolItem, { children: [...(t as ToolItem).children, ...items] }));
    if (nested) return nested;
    if (options.dropOrphans) return tree;
  }
  return append(tree, items);
}

/** Replaces the first item with the same identity wherever it is, else places it. */
function replaceOrPlace(tree: FeedItem[], item: FeedItem, parent: string | undefined, options: FoldOptions): FeedItem[] {
  return editLast(tree, (i) => i.kind === item.kind && i.id === item.id, () => item) ?? place(tree, parent, [item], options);
}

function updateTop(tree: FeedItem[], match: (i: FeedItem) => boolean, change: (i: FeedItem) => FeedItem): FeedItem[] | null {
  const k = tree.findLastIndex(match);
  if (k < 0) return null;
  const out = writable(tree);
  out[k] = change(tree[k]!);
  return out;
}

// ---- reading event parts ---------------------------------------------------------------------

function checklistRows(raw: unknown): ChecklistRow[] {
  if (!Array.isArray(raw)) return [];
  const rows: ChecklistRow[] = [];
  for (const r of raw) {
    if (!isObj(r) || typeof r.id !== "string" || typeof r.label !== "string") continue;
    const state = r.state === "done" || r.state === "now" ? r.state : "pend";
    const row: ChecklistRow = { id: r.id, label: r.label, state };
    const note = nonEmpty(r.note);
    if (note) row.note = note;
    rows.push(row);
  }
  return rows;
}

function routeSteps(raw: unknown): RouteStep[] {
  if (!Array.isArray(raw)) return [];
  const steps: RouteStep[] = [];
  for (const s of raw) {
    if (!isObj(s) || typeof s.id !== "string" || typeof s.label !== "string") continue;
    const step: RouteStep = { id: s.id, label: s.label };
    const agent = nonEmpty(s.agent);
    const model = nonEmpty(s.model);
    if (agent) step.agent = agent;
    if (model) step.model = model;
    steps.push(step);
  }
  return steps;
}

/** A tool result's text: a string as is; a list, the `text` of its entries joined by line breaks. */
export function resultText(content: unknown): string {
  if (typeof content === "string") return content;
  if (Array.isArray(content)) return content.flatMap((c) => (isObj(c) && typeof c.text === "string" ? [c.text] : [])).join("\n");
  return "";
}

/** The name and input of an item-dialect tool. */
function itemTool(item: Obj): { name: string; input: Obj } {
  switch (item.type) {
    case "commandExecution": {
      const input: Obj = { command: item.command };
      if (nonEmpty(item.cwd)) input.cwd = item.cwd;
      return { name: "shell", input };
    }
    case "imageView":
      return { name: "view", input: { path: item.path } };
    case "fileChange":
      return { name: "edit", input: { path: item.path } };
    case "mcpToolCall":
      return { name: nonEmpty(item.tool) ?? nonEmpty(item.name) ?? "mcp", input: { server: item.server } };
    case "webSearch":
      return { name: "search", input: { query: item.query } };
    default:
      return { name: nonEmpty(item.type) ?? "work", input: {} };
  }
}

const NOT_TOOLS = new Set(["agentMessage", "userMessage", "reasoning"]);

// ---- the fold --------------------------------------------------------------------------------

/** One frame for `foldEvents`: the input and its sequence number (or the local counter of a raw line). */
export interface SeqInput {
  input: FeedInput;
  seq: number;
}

/**
 * Folds a batch of frames (a replay, or what arrived during one displayed frame) at once: the
 * result is what folding them one by one gives, but each list along a changed path is copied once
 * per batch, not once per frame.
 */
export function foldEvents(tree: FeedItem[], inputs: readonly SeqInput[], options: FoldOptions): FeedItem[] {
  const outer = owned;
  owned = new WeakSet();
  try {
    let out = tree;
    for (const { input, seq } of inputs) out = foldEvent(out, input, seq, options);
    return out;
  } finally {
    owned = outer;
  }
}

export function foldEvent(tree: FeedItem[], input: FeedInput, seq: number, options: FoldOptions): FeedItem[] {
  if ("control" in input) {
    const frame = input.control;
    if (frame.t !== "exit") return tree;
    const code = typeof frame.code === "number" ? frame.code : 0;
    if (code === 0) return tree;
    return place(tree, undefined, [{ kind: "error", id: `e:${seq}:exit`, text: `agent exited (code ${code})`, source: "agent exit" }], options);
  }
  const e = input.event;
  if (!isObj(e)) return tree;
  const parent = str(e.parent_tool_use_id);

  switch (e.type) {
    case "stderr": {
      const text = nonEmpty(e.text);
      return text ? place(tree, parent, [{ kind: "error", id: `e:${seq}:stderr`, text, source: "stderr" }], options) : tree;
    }
    case "meta":
    case "system": {
      const text = e.type === "meta" ? nonEmpty(e.text) : e.subtype === "turn_interrupted" ? "turn interrupted" : undefined;
      if (!text) return tree;
      const last = tree.at(-1);
      if (parent === undefined && last?.kind === "note" && last.text === text) return tree;
      return place(tree, parent, [{ kind: "note", id: `n:${seq}:note`, text }], options);
    }
    case "checklist": {
      const id = nonEmpty(e.checklist_id);
      const items = checklistRows(e.items);
      if (!id || items.length === 0) return tree;
      const item: ChecklistItem = { kind: "checklist", id: `c:${id}`, checklistId: id, items };
      const title = nonEmpty(e.title);
      if (title) item.title = title;
      return replaceOrPlace(tree, item, parent, options);
    }
    case "route_proposal": {
      const id = nonEmpty(e.route_id);
      const steps = routeSteps(e.steps);
      if (!id || steps.length === 0) return tree;
      const item: RouteItem = { kind: "route", id: `r:${id}`, routeId: id, steps, status: "proposed", stepStatus: {} };
      const task = nonEmpty(e.task);
      if (task) item.task = task;
      if (typeof e.est_cost_usd === "number") item.estCostUsd = e.est_cost_usd;
      return replaceOrPlace(tree, item, parent, options);
    }
    case "route_update": {
      const id = str(e.route_id);
      if (id === undefined) return tree;
      return (
        editLast(
          tree,
          (i) => i.kind === "route" && i.routeId === id,
          (i) => {
            const route = i as RouteItem;
            const next: RouteItem = { ...route };
            if (ROUTE_STATUSES.includes(e.status as RouteStatus)) next.status = e.status as RouteStatus;
            if (typeof e.step_id === "string" && typeof e.step_status === "string") next.stepStatus = { ...route.stepStatus, [e.step_id]: e.step_status };
            return next;
          },
        ) ?? tree
      );
    }
    case "route_decision": {
      const id = str(e.route_id);
      if (id === undefined || !ROUTE_DECISIONS.includes(e.decision as RouteDecision)) return tree;
      const decision = e.decision as RouteDecision;
      return (
        editLast(
          tree,
          (i) => i.kind === "route" && i.routeId === id,
          (i) => ({ ...(i as RouteItem), decision, ...(decision === "discard" ? { status: "discarded" as const } : {}) }),
        ) ?? tree
      );
    }
    case "tool_annotation": {
      const id = str(e.tool_use_id);
      if (id === undefined || (e.exec_origin !== "background" && e.exec_origin !== "runtime")) return tree;
      const origin = e.exec_origin;
      return editLast(tree, toolWithId(id), (t) => revise(t as ToolItem, { origin })) ?? tree;
    }
    case "engine_error": {
      const text = nonEmpty(e.text);
      if (!text) return tree;
      const item: FeedItem = { kind: "error", id: `e:${seq}:engine_error`, text, source: nonEmpty(e.source) ?? "engine" };
      const at = nonEmpty(e.at);
      const hint = nonEmpty(e.hint);
      if (at) item.at = at;
      if (hint) item.hint = hint;
      return place(tree, parent, [item], options);
    }
    case "assistant":
      return foldAssistant(tree, e, seq, parent, options);
    case "user":
      return foldUser(tree, e, seq, parent, options);
    case "assistant_delta": {
      const text = str(e.text);
      if (!text) return tree;
      const itemId = str(e.item_id) ?? String(seq);
      const appended = updateTop(
        tree,
        (i) => i.kind === "assistant" && i.itemId === itemId,
        (i) => revise(i as AssistantItem, { text: (i as AssistantItem).text + text }),
      );
      return appended ?? append(tree, [{ kind: "assistant", id: `a:${itemId}`, itemId, text, done: false }]);
    }
    case "item_started":
    case "item_completed":
      return foldItemEvent(tree, e);
    case "tool_output_delta": {
      const text = str(e.text);
      const id = str(e.item_id);
      if (!text || id === undefined) return tree;
      return editLast(tree, toolWithId(id), (t) => revise(t as ToolItem, { result: (t as ToolItem).result + text })) ?? tree;
    }
    case "turn_completed": {
      if (!tree.some((i) => i.kind === "assistant" && !i.done)) return tree;
      const out = writable(tree);
      out.forEach((i, k) => {
        if (i.kind === "assistant" && !i.done) out[k] = { ...i, done: true };
      });
      return out;
    }
    case "error": {
      const text = nonEmpty(e.text);
      return text ? place(tree, undefined, [{ kind: "error", id: `e:${seq}:error`, text, source: "engine" }], options) : tree;
    }
    default:
      return tree;
  }
}

function blocksOf(e: Obj): unknown[] {
  const message = e.message;
  return isObj(message) && Array.isArray(message.content) ? message.content : [];
}

function foldAssistant(tree: FeedItem[], e: Obj, seq: number, parent: string | undefined, options: FoldOptions): FeedItem[] {
  if (!isObj(e.message)) return tree;
  const items: FeedItem[] = [];
  blocksOf(e).forEach((b, pos) => {
    if (!isObj(b)) return;
    if (b.type === "text") {
      const text = nonBlank(b.text);
      if (text && recognisePayload(text) === null) items.push({ kind: "assistant", id: `a:${seq}:${pos}`, text, done: true });
    } else if (b.type === "tool_use" && nonEmpty(b.name)) {
      const toolId = nonEmpty(b.id) ?? `${seq}:${pos}`;
      items.push({ kind: "tool", id: `t:${toolId}`, toolId, name: b.name as string, input: isObj(b.input) ? b.input : {}, result: "", error: false, done: false, children: [] });
    }
  });
  return place(tree, parent, items, options);
}

function foldUser(tree: FeedItem[], e: Obj, seq: number, parent: string | undefined, options: FoldOptions): FeedItem[] {
  if (!isObj(e.message)) return tree;
  const blocks = blocksOf(e).filter(isObj);
  const results = blocks.filter((b) => b.type === "tool_result");
  if (results.length > 0) {
    let out = tree;
    for (const r of results) {
      const id = str(r.tool_use_id);
      if (id === undefined) continue;
      out = editLast(out, toolWithId(id), (t) => ({ ...(t as ToolItem), result: resultText(r.content), error: r.is_error === true, done: true })) ?? out;
    }
    return out;
  }
  const items: FeedItem[] = [];
  blocks.forEach((b, pos) => {
    const text = b.type === "text" ? nonBlank(b.text) : undefined;
    if (text) items.push({ kind: "user", id: `u:${seq}:${pos}`, text, ...(options.stored ? { seq } : {}) });
  });
  return place(tree, parent, items, options);
}

function foldItemEvent(tree: FeedItem[], e: Obj): FeedItem[] {
  const itemId = str(e.item_id);
  const type = str(e.item_type);
  if (itemId === undefined) return tree;
  if (type === "agentMessage") {
    if (e.type !== "item_completed") return tree;
    return updateTop(tree, (i) => i.kind === "assistant" && i.itemId === itemId, (i) => ({ ...(i as AssistantItem), done: true })) ?? tree;
  }
  if (type === undefined || NOT_TOOLS.has(type)) return tree;
  const item = isObj(e.item) ? e.item : {};
  const { name, input } = itemTool(item);
  const done = e.type === "item_completed";
  const error = item.status === "failed" || (typeof item.exitCode === "number" && item.exitCode !== 0);
  const output = str(item.aggregatedOutput) ?? "";
  const updated = editLast(tree, toolWithId(itemId), (t) => {
    const tool = t as ToolItem;
    return { ...tool, name, input, done: tool.done || done, error, result: output !== "" ? output : tool.result };
  });
  if (updated) return updated;
  return append(tree, [{ kind: "tool", id: `t:${itemId}`, toolId: itemId, name, input, result: output, error, done, children: [] }]);
}
