// Every work-session call, each returning normalised records.
import { serviceFetch } from "../../core/fetch";
import { SERVICE_BASE_URL } from "../../core/config";
import {
  readArtifacts,
  readBranchCount,
  readDispatchedSlug,
  readGraph,
  readSearchHits,
  readStoredEvents,
  readTimeline,
  readWorkSession,
  readWorkSessions,
  readWorktreeEntries,
  readWrittenPaths,
  type Artifacts,
  type SearchHit,
  type SessionGraph,
  type StoredEvent,
  type TimelinePage,
  type WorkSession,
  type WorktreeEntry,
} from "./records";
import { failedAnswer, sessionPath, withQuery, workSessionRequest, WorkSessionRequestError } from "./request";
import { fileReading, shownSize, type FileReading } from "./fileContent";

const ROOT = "/v1/work-sessions";
type Signal = { signal?: AbortSignal };

export interface CreateSession {
  slug: string;
  project: string;
  epic: string;
  model: string;
}

export const createSession = async (body: CreateSession): Promise<WorkSession> =>
  readWorkSession(await workSessionRequest(ROOT, { method: "POST", body }));

export const listSessions = async ({ signal }: Signal = {}): Promise<WorkSession[]> => readWorkSessions(await workSessionRequest(ROOT, { signal }));

export const getSession = async (slug: string, { signal }: Signal = {}): Promise<WorkSession> =>
  readWorkSession(await workSessionRequest(sessionPath(slug), { signal }));

export async function discardSession(slug: string, force: boolean): Promise<void> {
  await workSessionRequest(withQuery(sessionPath(slug), { removeWorktree: "true", force: force ? "true" : undefined }), { method: "DELETE" });
}

export const reopenSession = async (slug: string): Promise<WorkSession> =>
  readWorkSession(await workSessionRequest(sessionPath(slug, "reopen"), { method: "POST" }));

export const closeSession = async (slug: string, options: { keepalive?: boolean } = {}): Promise<WorkSession> =>
  readWorkSession(await workSessionRequest(sessionPath(slug, "close"), { method: "POST", keepalive: options.keepalive }));

export const cancelClose = async (slug: string): Promise<WorkSession> =>
  readWorkSession(await workSessionRequest(sessionPath(slug, "close", "cancel"), { method: "POST" }));

export const setModel = async (slug: string, model: string): Promise<WorkSession> =>
  readWorkSession(await workSessionRequest(sessionPath(slug, "model"), { method: "POST", body: { model } }));

export const setDepth = async (slug: string, reasoningEffort: string): Promise<WorkSession> =>
  readWorkSession(await workSessionRequest(sessionPath(slug, "reasoning-effort"), { method: "POST", body: { reasoning_effort: reasoningEffort } }));

export const branchCount = async (slug: string, { signal }: Signal = {}): Promise<number> =>
  readBranchCount(await workSessionRequest(sessionPath(slug, "branches"), { signal }));

export const getGraph = async (slug: string, { signal }: Signal = {}): Promise<SessionGraph> =>
  readGraph(await workSessionRequest(sessionPath(slug, "graph"), { signal }));

/** Spawns a background session for `task`; answers its slug. */
export const dispatchTask = async (slug: string, task: string): Promise<string> =>
  readDispatchedSlug(await workSessionRequest(sessionPath(slug, "dispatch"), { method: "POST", body: { task } }));

/** The tracker object, or null when the session has none yet (404). */
export async function getTracker(slug: string, { signal }: Signal = {}): Promise<unknown> {
  try {
    return await workSessionRequest(sessionPath(slug, "tracker"), { signal });
  } catch (error) {
    if (error instanceof WorkSessionRequestError && error.status === 404) return null;
    throw error;
  }
}

export const addTrackerNote = (slug: string, note: string): Promise<unknown> =>
  workSessionRequest(sessionPath(slug, "tracker", "notes"), { method: "POST", body: { note } });

export const getArtifacts = async (slug: string, { signal }: Signal = {}): Promise<Artifacts> =>
  readArtifacts(await workSessionRequest(sessionPath(slug, "artifacts"), { signal }));

export interface UploadFile {
  name: string;
  mime: string;
  data_b64: string;
}

/** Stores the files under "uploads/"; answers the written paths in the order sent. */
export const uploadFiles = async (slug: string, files: UploadFile[]): Promise<string[]> =>
  readWrittenPaths(await workSessionRequest(sessionPath(slug, "files"), { method: "POST", body: { files } }));

export const EVENTS_LIMIT = 100;

export async function getEvents(slug: string, afterSeq: number | undefined, limit = EVENTS_LIMIT, { signal }: Signal = {}): Promise<StoredEvent[]> {
  const after = afterSeq !== undefined && afterSeq > 0 ? afterSeq : undefined;
  return readStoredEvents(await workSessionRequest(withQuery(sessionPath(slug, "events"), { after_seq: after, limit }), { signal }));
}

export const TIMELINE_LIMIT = 60;

export async function getTimeline(slug: string, beforeSeq: number | undefined, { signal }: Signal = {}): Promise<TimelinePage> {
  const before = beforeSeq !== undefined && beforeSeq > 0 ? beforeSeq : undefined;
  return readTimeline(await workSessionRequest(withQuery(sessionPath(slug, "timeline"), { before_seq: before, limit: TIMELINE_LIMIT }), { signal }));
}

export type SearchMode = "exact" | "semantic";
export const SEARCH_LIMIT = 25;

export async function searchSession(slug: string, query: string, mode: SearchMode, { signal }: Signal = {}): Promise<SearchHit[]> {
  return readSearchHits(await workSessionRequest(withQuery(sessionPath(slug, "search"), { query, mode, limit: SEARCH_LIMIT }), { signal }));
}

// ---- the worktree: the same authorised fetch, with its own words on failure ---------------------

export const WORKTREE_PAGE = 200;

export interface WorktreePage {
  entries: WorktreeEntry[];
  /** The `after` of the next page, when this page was full. */
  next: string | null;
}

export async function listWorktree(
  slug: string,
  options: { path?: string; changed?: boolean; after?: string } & Signal = {},
): Promise<WorktreePage> {
  const query = {
    path: options.changed || !options.path ? undefined : options.path,
    changed: options.changed ? "1" : undefined,
    limit: WORKTREE_PAGE,
    after: options.after || undefined,
  };
  const res = await serviceFetch(`${SERVICE_BASE_URL}${withQuery(sessionPath(slug, "files"), query)}`, { signal: options.signal });
  if (!res.ok) throw await failedAnswer(res, "listing the worktree failed");
  const entries = readWorktreeEntries(await res.json().catch(() => null));
  return { entries, next: entries.length === WORKTREE_PAGE ? entries.at(-1)!.path : null };
}

export const SHOW_MAX_BYTES = 524_288;
export const DOWNLOAD_MAX_BYTES = 2_097_152;

export interface FileContent {
  mime: string;
  reading: FileReading;
  /** The text, for text files. */
  text?: string;
  /** The bytes, for images. */
  bytes?: Uint8Array;
  size: number;
  truncated: boolean;
  binary: boolean;
}

/** The answer of a worktree file's content, read up to `maxBytes`; a failed one is thrown. */
export async function fetchWorktreeFile(slug: string, path: string, maxBytes: number, { signal }: Signal = {}): Promise<Response> {
  const res = await serviceFetch(`${SERVICE_BASE_URL}${withQuery(sessionPath(slug, "files", "content"), { path, max_bytes: maxBytes })}`, { signal });
  if (!res.ok) throw await failedAnswer(res, "opening the file failed");
  return res;
}

export async function readWorktreeFile(slug: string, path: string, maxBytes = SHOW_MAX_BYTES, { signal }: Signal = {}): Promise<FileContent> {
  const res = await fetchWorktreeFile(slug, path, maxBytes, { signal });
  const mime = res.headers.get("content-type") ?? "";
  const binary = res.headers.get("x-file-binary") === "true";
  const truncated = res.headers.get("x-file-truncated") === "true";
  const reading = fileReading(mime, binary);
  const out: FileContent = { mime, reading, size: 0, truncated, binary };
  if (reading === "text") {
    const bytes = new Uint8Array(await res.arrayBuffer());
    out.text = new TextDecoder().decode(bytes);
    out.size = shownSize(res.headers.get("x-file-size"), bytes.length);
  } else if (reading === "image") {
    out.bytes = new Uint8Array(await res.arrayBuffer());
    out.size = shownSize(res.headers.get("x-file-size"), out.bytes.length);
  } else {
    await res.body?.cancel().catch(() => undefined);
    out.size = shownSize(res.headers.get("x-file-size"), 0);
  }
  return out;
}
