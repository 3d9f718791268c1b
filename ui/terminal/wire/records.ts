// Work-session records as the service sends them. Every field may be missing: the readers
// here turn whatever arrived into plain values and never throw.

type Obj = Record<string, unknown>;

export const isObj = (v: unknown): v is Obj => typeof v === "object" && v !== null && !Array.isArray(v);
const str = (v: unknown): string | undefined => (typeof v === "string" ? v : undefined);
const num = (v: unknown): number | undefined => (typeof v === "number" && Number.isFinite(v) ? v : undefined);
const bool = (v: unknown): boolean | undefined => (typeof v === "boolean" ? v : undefined);
const list = (v: unknown): unknown[] => (Array.isArray(v) ? v : []);
const strings = (v: unknown): string[] => list(v).filter((x): x is string => typeof x === "string");

export type CloseState = "requested" | "finishing_turn" | "committing" | "opening_mrs" | "publishing" | "teardown" | "done" | "error";

/** The order of the close steps, for comparison. */
export const CLOSE_STEP_ORDER: Readonly<Record<string, number>> = {
  requested: 0,
  finishing_turn: 1,
  committing: 2,
  opening_mrs: 3,
  publishing: 4,
  teardown: 5,
  done: 6,
};

export interface WorkSession {
  work_session_id?: string;
  slug?: string;
  status?: string;
  branch?: string;
  model?: string;
  reasoning_effort?: string;
  project_ref?: string;
  epic_ref?: string;
  origin?: string;
  parent_work_session_id?: string;
  repo?: string;
  attached?: number;
  alive?: boolean;
  dispatch_task?: string;
  head_seq?: number;
  transcript_purged_at?: string;
  close_state?: string;
  close_note?: string;
  close_meta?: Obj;
}

const STRING_FIELDS = [
  "work_session_id",
  "slug",
  "status",
  "branch",
  "model",
  "reasoning_effort",
  "project_ref",
  "epic_ref",
  "origin",
  "parent_work_session_id",
  "repo",
  "dispatch_task",
  "transcript_purged_at",
  "close_state",
  "close_note",
] as const;

/** A record from whatever the service sent; fields of the wrong type read as absent. */
export function readWorkSession(raw: unknown): WorkSession {
  if (!isObj(raw)) return {};
  const out: WorkSession = {};
  for (const key of STRING_FIELDS) {
    const value = str(raw[key]);
    if (value !== undefined) out[key] = value;
  }
  const attached = num(raw.attached);
  if (attached !== undefined) out.attached = attached;
  const headSeq = num(raw.head_seq);
  if (headSeq !== undefined) out.head_seq = headSeq;
  const alive = bool(raw.alive);
  if (alive !== undefined) out.alive = alive;
  if (isObj(raw.close_meta)) out.close_meta = raw.close_meta;
  return out;
}

export const readWorkSessions = (raw: unknown): WorkSession[] => list(isObj(raw) ? raw.sessions : undefined).map(readWorkSession);

/** A close is in progress while it has a state that is neither done nor error. */
export const closeInProgress = (s: WorkSession | undefined): boolean => !!s?.close_state && s.close_state !== "done" && s.close_state !== "error";
export const closeStopped = (s: WorkSession | undefined): boolean => s?.close_state === "error";
export const isBackground = (s: WorkSession): boolean => (s.origin !== undefined && s.origin !== "direct") || !!s.parent_work_session_id;
export const isReaped = (s: WorkSession): boolean => s.status === "reaped";

/** The repository's name: the last path segment of `repo` without ".git"; "scratch" without one. */
export function repoName(repo: string | undefined): string {
  const trimmed = (repo ?? "").replace(/\/+$/, "");
  const last = trimmed.slice(trimmed.lastIndexOf("/") + 1).replace(/\.git$/, "");
  return last || "scratch";
}

// ---- worktree, events, timeline, search -----------------------------------------------------

export interface WorktreeEntry {
  path: string;
  is_dir: boolean;
  size_bytes: number;
  change?: string;
}

export function readWorktreeEntries(raw: unknown): WorktreeEntry[] {
  return list(isObj(raw) ? raw.entries : undefined)
    .filter(isObj)
    .map((e) => {
      const entry: WorktreeEntry = { path: str(e.path) ?? "", is_dir: e.is_dir === true, size_bytes: num(e.size_bytes) ?? 0 };
      const change = str(e.change);
      if (change !== undefined) entry.change = change;
      return entry;
    });
}

export interface StoredEvent {
  seq: number;
  kind: string;
  created_at: string;
  payload: string;
}

export const readStoredEvents = (raw: unknown): StoredEvent[] =>
  list(isObj(raw) ? raw.events : undefined)
    .filter(isObj)
    .filter((e) => num(e.seq) !== undefined)
    .map((e) => ({ seq: e.seq as number, kind: str(e.kind) ?? "", created_at: str(e.created_at) ?? "", payload: str(e.payload) ?? "" }));

export interface TimelineEntry {
  seq: number;
  ts?: string;
  excerpt: string;
  source: string;
}

export interface TimelinePage {
  entries: TimelineEntry[];
  next_before_seq: number;
}

export function readTimeline(raw: unknown): TimelinePage {
  const body = isObj(raw) ? raw : {};
  const entries = list(body.entries)
    .filter(isObj)
    .filter((e) => num(e.seq) !== undefined)
    .map((e) => {
      const entry: TimelineEntry = { seq: e.seq as number, excerpt: str(e.excerpt) ?? "", source: str(e.source) ?? "" };
      const ts = str(e.ts);
      if (ts !== undefined) entry.ts = ts;
      return entry;
    });
  return { entries, next_before_seq: num(body.next_before_seq) ?? 0 };
}

export interface SearchFacets {
  tools: string[];
  files: string[];
  agents: string[];
  error_count: number;
}

export interface SearchHit {
  seq_from: number;
  seq_to: number;
  ts_from?: string;
  ts_to?: string;
  snippet: string;
  facets: SearchFacets;
  lexeme_overflow: number;
  matched: string;
}

export function readSearchHits(raw: unknown): SearchHit[] {
  return list(isObj(raw) ? raw.hits : undefined)
    .filter(isObj)
    .filter((h) => num(h.seq_from) !== undefined && num(h.seq_to) !== undefined)
    .map((h) => {
      const facets = isObj(h.facets) ? h.facets : {};
      const hit: SearchHit = {
        seq_from: h.seq_from as number,
        seq_to: h.seq_to as number,
        snippet: str(h.snippet) ?? "",
        facets: { tools: strings(facets.tools), files: strings(facets.files), agents: strings(facets.agents), error_count: num(facets.error_count) ?? 0 },
        lexeme_overflow: num(h.lexeme_overflow) ?? 0,
        matched: str(h.matched) ?? "",
      };
      const from = str(h.ts_from);
      if (from !== undefined) hit.ts_from = from;
      const to = str(h.ts_to);
      if (to !== undefined) hit.ts_to = to;
      return hit;
    });
}

// ---- branches, graph, artifacts, dispatch, uploads ------------------------------------------

export const readBranchCount = (raw: unknown): number => list(isObj(raw) ? raw.branches : undefined).length;

export interface GraphBranch {
  name: string;
  current: boolean;
  ahead: number;
  behind: number;
  subject: string;
}

export interface SessionGraph {
  base: string;
  branches: GraphBranch[];
  children: WorkSession[];
}

export function readGraph(raw: unknown): SessionGraph {
  const body = isObj(raw) ? raw : {};
  return {
    base: str(body.base) ?? "",
    branches: list(body.branches)
      .filter(isObj)
      .map((b) => ({ name: str(b.name) ?? "", current: b.current === true, ahead: num(b.ahead) ?? 0, behind: num(b.behind) ?? 0, subject: str(b.subject) ?? "" })),
    children: list(body.children).map(readWorkSession),
  };
}

export interface Artifacts {
  available: boolean;
  artifacts: Array<{ path: string; size_bytes: number }>;
  total_bytes: number;
}

export function readArtifacts(raw: unknown): Artifacts {
  const body = isObj(raw) ? raw : {};
  return {
    available: body.available === true,
    artifacts: list(body.artifacts)
      .filter(isObj)
      .map((a) => ({ path: str(a.path) ?? "", size_bytes: num(a.size_bytes) ?? 0 })),
    total_bytes: num(body.total_bytes) ?? 0,
  };
}

export const readDispatchedSlug = (raw: unknown): string => (isObj(raw) ? (str(raw.slug) ?? "") : "");
export const readWrittenPaths = (raw: unknown): string[] => strings(isObj(raw) ? raw.written : undefined);
