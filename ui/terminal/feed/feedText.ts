// What the feed's views write (output is folded by the shared preview rule): upload chips, plan and diff rows, route headers,
// error times, the busy line and the context and limits meters. Pure, tested with tables.
import type { RouteItem } from "./feedItems";
import type { ContextFigure, LimitWindow } from "./feedStatus";

// ---- upload chips ------------------------------------------------------------------------------

const UPLOAD = /uploads\/\S.*?\.[A-Za-z0-9]{1,8}(?=[ \t]|$)/gm;
const IMAGE_EXTENSIONS = new Set(["png", "jpg", "jpeg", "gif", "webp", "avif", "heic", "bmp", "svg"]);

export type UserPiece = { kind: "text"; text: string } | { kind: "file"; path: string };

/** A user turn's text with upload paths as file pieces, and the trailing run of paths taken out. */
export function userPieces(text: string): { pieces: UserPiece[]; attached: string[] } {
  const found = [...text.matchAll(UPLOAD)].map((m) => ({ path: m[0], start: m.index, end: m.index + m[0].length }));
  // The trailing run: paths separated by blanks only, up to the end of the text.
  let tail = found.length;
  let end = text.trimEnd().length;
  while (tail > 0 && found[tail - 1]!.end === end) {
    tail -= 1;
    end = text.slice(0, found[tail]!.start).trimEnd().length;
  }
  const attached = found.slice(tail).map((f) => f.path);
  const body = tail < found.length ? text.slice(0, found[tail]!.start).trimEnd() : text;
  const pieces: UserPiece[] = [];
  let at = 0;
  for (const f of found.slice(0, tail)) {
    if (f.start > at) pieces.push({ kind: "text", text: body.slice(at, f.start) });
    pieces.push({ kind: "file", path: f.path });
    at = f.end;
  }
  if (at < body.length) pieces.push({ kind: "text", text: body.slice(at) });
  return { pieces, attached };
}

export const isImagePath = (path: string) => IMAGE_EXTENSIONS.has(path.slice(path.lastIndexOf(".") + 1).toLowerCase());
export const fileCountText = (n: number) => `${n} ${n === 1 ? "file" : "files"}`;

// ---- plans, todos and diffs --------------------------------------------------------------------

export interface PlanRow {
  label: string;
  state: "done" | "now" | "pend";
}

/** The rows of a "TodoWrite" call: empty labels skipped. */
export function todoRows(input: Record<string, unknown>): PlanRow[] {
  const todos = Array.isArray(input.todos) ? input.todos : [];
  const rows: PlanRow[] = [];
  for (const t of todos) {
    if (typeof t !== "object" || t === null) continue;
    const { status, activeForm, content } = t as Record<string, unknown>;
    const state = status === "completed" ? "done" : status === "in_progress" ? "now" : "pend";
    const active = typeof activeForm === "string" ? activeForm.trim() : "";
    const text = typeof content === "string" ? content : "";
    const label = state === "now" ? active || text : text || active;
    if (label.trim() !== "") rows.push({ label, state });
  }
  return rows;
}

/** The rows of a proposed plan: its Markdown list items outside code fences. */
export function planRows(plan: string): PlanRow[] {
  const rows: PlanRow[] = [];
  let fenced = false;
  for (const line of plan.split("\n")) {
    if (/^\s*(```|~~~)/.test(line)) {
      fenced = !fenced;
      continue;
    }
    if (fenced) continue;
    const m = /^\s*(?:[-*+]|\d+[.)])\s+(.*)$/.exec(line);
    if (!m) continue;
    const item = m[1]!;
    const box = /^\[([ xX])\]\s*(.*)$/.exec(item);
    rows.push(box ? { label: box[2]!, state: box[1] === " " ? "pend" : "done" } : { label: item, state: "pend" });
  }
  return rows;
}

export interface DiffRow {
  sign: "+" | "−";
  text: string;
}

export const DIFF_SHOWN = 24;

/** The rows of an edit (removals, then additions) or a write (additions); null when not a diff. */
export function diffRows(name: string, input: Record<string, unknown>): DiffRow[] | null {
  const lines = (s: unknown) => (typeof s === "string" && s !== "" ? s.split("\n") : []);
  if ((name === "Edit" || name === "MultiEdit") && typeof input.old_string === "string") {
    return [...lines(input.old_string).map((text) => ({ sign: "−" as const, text })), ...lines(input.new_string).map((text) => ({ sign: "+" as const, text }))];
  }
  if (name === "Write" && typeof input.content === "string") return lines(input.content).map((text) => ({ sign: "+" as const, text }));
  return null;
}

export const moreRowsText = (hidden: number) => `… +${hidden} ${hidden === 1 ? "row" : "rows"} (click to expand)`;

// ---- routes ------------------------------------------------------------------------------------

/** The route card's glyph, title and meta. */
export function routeHeader(route: RouteItem): { glyph: string; title: string; meta: string } {
  const n = route.steps.length;
  const count = `· ${n} ${n === 1 ? "step" : "steps"}`;
  const est = route.estCostUsd !== undefined ? ` · est $${route.estCostUsd.toFixed(2)}` : "";
  switch (route.status) {
    case "proposed":
      return { glyph: "◆", title: "proposed route", meta: `${count}${est} · not running yet` };
    case "running": {
      const done = route.steps.filter((s) => route.stepStatus[s.id] === "done").length;
      return { glyph: "●", title: "route running", meta: `· step ${Math.min(n, done + 1)}/${n}${est}` };
    }
    case "done":
      return { glyph: "✓", title: "route complete", meta: `${count}${est}` };
    case "failed":
      return { glyph: "✕", title: "route failed", meta: "" };
    case "discarded":
      return { glyph: "◆", title: "route discarded", meta: "" };
  }
}

// ---- errors and turns --------------------------------------------------------------------------

/** An error's time with "T" as a blank and "Z" as " UTC". */
export const errorTime = (at: string) => at.replace("T", " ").replace(/Z$/, " UTC");

const FIX_LIMIT = 2000;

/** The user turn "let halcyr fix it" sends. */
export const fixTurn = (error: string) => `Fix this error:\n${error.length > FIX_LIMIT ? `${error.slice(0, FIX_LIMIT)}…` : error}`;

// ---- busy line ---------------------------------------------------------------------------------

export const SPINNER_FRAMES = "⠋⠙⠹⠸⠼⠴⠦⠧⠇⠏";
export const BUSY_VERBS = ["Doodling", "Tempering", "Pondering", "Percolating", "Untangling", "Synthesizing", "Routing"];

export function elapsedText(ms: number): string {
  const s = Math.max(0, Math.floor(ms / 1000));
  return s < 60 ? `${s}s` : `${Math.floor(s / 60)}m ${s % 60}s`;
}

export const tokenCountText = (n: number) => (n >= 1000 ? `${(n / 1000).toFixed(1)}k` : String(n));

export function busyLine(verb: string, elapsedMs: number, tokens: number, approx: boolean): string {
  const count = tokens > 0 ? ` · ↓ ${approx ? "~" : ""}${tokenCountText(tokens)} tokens` : "";
  return `${verb}… (${elapsedText(elapsedMs)}${count})`;
}

// ---- meters ------------------------------------------------------------------------------------

export interface ContextMeter {
  text: string;
  /** Bar width in percent (at least 2), none for a reset. */
  width: number | null;
  level: "ok" | "warn" | "critical" | "reset";
  title: string;
}

export function contextMeter(context: ContextFigure | null, pendingReset: "compaction" | null): ContextMeter | null {
  if (pendingReset === "compaction") return { text: "reset", width: null, level: "reset", title: "context reset after compaction; waiting for the next usage frame" };
  if (!context || context.budget <= 0) return null;
  const pct = Math.min(100, Math.round((context.used / context.budget) * 100));
  const note = context.compaction ? " · last reset: context compaction" : "";
  return {
    text: `${pct}%`,
    width: Math.max(2, pct),
    level: pct >= 95 ? "critical" : pct >= 75 ? "warn" : "ok",
    title: `context ${Math.round(context.used / 1000)}k / ${Math.round(context.budget / 1000)}k · ${pct}%${note} — click for the breakdown`,
  };
}

export interface LimitCell {
  label: "5h" | "7d";
  lit: number;
  pct: string;
  reset: string;
}

const two = (n: number) => String(n).padStart(2, "0");
const MONTHS = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"];

/** The limits meter's windows, in local time; none when neither window is known. */
export function limitsMeter(fiveHour: LimitWindow | null, sevenDay: LimitWindow | null): LimitCell[] {
  const cells: LimitCell[] = [];
  const reset = (w: LimitWindow, withDay: boolean) => {
    if (w.resetsAt === null) return "";
    const d = new Date(w.resetsAt * 1000);
    const time = `${two(d.getHours())}:${two(d.getMinutes())}`;
    return withDay ? `↻ ${MONTHS[d.getMonth()]} ${d.getDate()}, ${time}` : `↻ ${time}`;
  };
  if (fiveHour) cells.push({ label: "5h", lit: Math.round(fiveHour.pct / 10), pct: `${fiveHour.pct}%`, reset: reset(fiveHour, false) });
  if (sevenDay) cells.push({ label: "7d", lit: Math.round(sevenDay.pct / 10), pct: `${sevenDay.pct}%`, reset: reset(sevenDay, true) });
  return cells;
}
