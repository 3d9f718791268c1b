// Session search: scopes and their prefixes, the query sent, answers turned into hits, and the
// in-view search over the loaded feed with its snippets.
import { clockTime } from "../clockTime";
import type { FeedItem } from "../feed/feedItems";
import type { SearchHit as ServiceHit } from "../wire/records";

export type SearchMode = "exact" | "in view" | "semantic";
export type SearchScope = "all" | "commands" | "files" | "tools" | "errors" | "agents";

export const SCOPES: ReadonlyArray<[SearchScope, string]> = [
  ["all", ""],
  ["commands", "c:"],
  ["files", "f:"],
  ["tools", "t:"],
  ["errors", "e:"],
  ["agents", "a:"],
];
export const MODES: readonly SearchMode[] = ["exact", "in view", "semantic"];
export const SEARCH_DELAY_MS = 250;
export const HIT_LIMIT = 25;
export const SNIPPET = 140;

export type Lane = "said" | "did" | "meaning" | null;

export interface Hit {
  key: string;
  jump: { item: string } | { seq: number };
  time?: string;
  text: string;
  lane: Lane;
  chips: string[];
  overflow: number;
}

const PREFIXES = SCOPES.map(([, p]) => p).filter((p) => p !== "");

/** The text sent: trimmed; in exact mode with a scope, its prefix in front unless one is already there. */
export function queryFor(text: string, mode: SearchMode, scope: SearchScope): string {
  const q = text.trim();
  if (mode !== "exact" || scope === "all" || q === "") return q;
  if (PREFIXES.some((p) => q.startsWith(p))) return q;
  return `${SCOPES.find(([s]) => s === scope)![1]}${q}`;
}

const LANES: Record<string, Lane> = { dialogue: "said", facets: "did", semantic: "meaning" };

export function hitFromService(hit: ServiceHit, index: number): Hit {
  const facets = hit.facets;
  const chips = [...(facets.tools ?? []), ...(facets.files ?? []), ...(facets.agents ?? [])].slice(0, 3);
  const errors = facets.error_count ?? 0;
  if (errors > 0 && chips.length < 3) chips.push(`${errors} error`);
  const out: Hit = { key: `s:${hit.seq_from}:${index}`, jump: { seq: hit.seq_from }, text: hit.snippet, lane: LANES[hit.matched] ?? null, chips, overflow: hit.lexeme_overflow };
  if (hit.ts_from) out.time = hit.ts_from;
  return out;
}

function searchable(item: FeedItem): string | null {
  switch (item.kind) {
    case "user":
    case "assistant":
    case "error":
    case "note":
      return item.text;
    case "tool":
      return `${item.name} ${item.result}`;
    default:
      return null;
  }
}

/** At most 140 characters of `text` around the first occurrence of `query`, with "…" where cut. */
export function snippet(text: string, query: string): string {
  const at = text.toLowerCase().indexOf(query.toLowerCase());
  if (text.length <= SNIPPET || at < 0) return text.slice(0, SNIPPET);
  const start = Math.max(0, at - Math.floor((SNIPPET - query.length) / 2));
  const end = start + SNIPPET;
  return `${start > 0 ? "…" : ""}${text.slice(start, end)}${end < text.length ? "…" : ""}`;
}

/** Hits among the loaded feed items (top level and nested), newest first, at most 25. */
export function searchInView(items: readonly FeedItem[], query: string): Hit[] {
  const q = query.trim().toLowerCase();
  if (q === "") return [];
  const flat: FeedItem[] = [];
  const walk = (list: readonly FeedItem[]) => {
    for (const item of list) {
      flat.push(item);
      if (item.kind === "tool") walk(item.children);
    }
  };
  walk(items);
  const hits: Hit[] = [];
  for (let k = flat.length - 1; k >= 0 && hits.length < HIT_LIMIT; k--) {
    const item = flat[k]!;
    const text = searchable(item);
    if (text === null || !text.toLowerCase().includes(q)) continue;
    hits.push({ key: `v:${item.id}`, jump: { item: item.id }, text: snippet(text, query.trim()), lane: null, chips: [], overflow: 0 });
  }
  return hits;
}

/** The text in pieces, every occurrence of the query (any case) marked. */
export function marked(text: string, query: string): Array<{ text: string; hit: boolean }> {
  const q = query.trim().toLowerCase();
  if (q === "") return [{ text, hit: false }];
  const out: Array<{ text: string; hit: boolean }> = [];
  const lower = text.toLowerCase();
  let from = 0;
  for (let at = lower.indexOf(q); at >= 0; at = lower.indexOf(q, at + q.length)) {
    if (at > from) out.push({ text: text.slice(from, at), hit: false });
    out.push({ text: text.slice(at, at + q.length), hit: true });
    from = at + q.length;
  }
  if (from < text.length) out.push({ text: text.slice(from), hit: false });
  return out;
}

export const HINTS: Record<SearchMode, string> = {
  "in view": "searches only what is loaded in the feed — but every character of it",
  semantic: "searches the archived session by meaning",
  exact: "searches the whole session, including what has been archived out of the feed",
};
export const NOTHING: Record<SearchMode, string> = {
  "in view": "nothing in the loaded feed — try the exact scope, which reaches the archive",
  semantic: "no semantic match in this session history",
  exact: "no match in this session’s indexed history",
};

/** A hit's time: 24-hour hours and minutes, or nothing. */
export const hitTime = (ts: string | undefined): string => clockTime(ts) ?? "";

export const overflowTitle = (n: number) => `${n} distinct terms were dropped from this range's index — it is searchable, but not exhaustively`;
