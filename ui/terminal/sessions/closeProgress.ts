// The "Close & finish" progress block: header, step rows, details, links and the buttons on offer,
// all read from the session record.

type Obj = Record<string, unknown>;
const isObj = (v: unknown): v is Obj => typeof v === "object" && v !== null && !Array.isArray(v);

/** The fields of a work-session record the block reads. */
export interface CloseRecord {
  close_state?: string;
  close_note?: string;
  close_meta?: unknown;
}

export const CLOSE_ORDER: Record<string, number> = { requested: 0, finishing_turn: 1, committing: 2, opening_mrs: 3, publishing: 4, teardown: 5, done: 6 };

const STEPS: ReadonlyArray<[string, string]> = [
  ["finishing_turn", "finishing turn"],
  ["committing", "committing"],
  ["opening_mrs", "opening merge requests"],
  ["publishing", "publishing"],
  ["teardown", "closing"],
];

export type StepState = "done" | "active" | "failed" | "pending";
export const STEP_GLYPH: Record<StepState, string> = { done: "✔", active: "›", failed: "!", pending: "–" };

export interface CloseStep {
  key: string;
  label: string;
  state: StepState;
  detail: string | null;
}

export interface CloseLink {
  label: string;
  url: string;
}

export interface CloseView {
  header: string;
  /** The "✽" mark: shown while the close is not stopped. */
  running: boolean;
  steps: CloseStep[];
  links: CloseLink[];
  note: string | null;
  undelivered: Array<{ path: string; reason: string }>;
  actions: Array<"retry" | "discard" | "cancel">;
}

export const closeInProgress = (s: CloseRecord): boolean => typeof s.close_state === "string" && s.close_state !== "done" && s.close_state !== "error";
export const closeStopped = (s: CloseRecord): boolean => s.close_state === "error";
/** The block shows while a close runs or after it stopped. */
export const showsClose = (s: CloseRecord): boolean => closeInProgress(s) || closeStopped(s);

const count = (n: number, one: string, many: string) => `${n} ${n === 1 ? one : many}`;

/** Merge-request and escalation links open only as https. */
function httpsUrl(v: unknown): string | null {
  if (typeof v !== "string") return null;
  try {
    return new URL(v).protocol === "https:" ? v : null;
  } catch {
    return null;
  }
}

function committingDetail(meta: Obj): string | null {
  const step = isObj(meta.steps) && isObj(meta.steps.committing) ? meta.steps.committing : null;
  const repos = step && Array.isArray(step.repos) ? step.repos : [];
  if (!step || repos.length === 0) return null;
  const parts: string[] = [];
  if (typeof step.files_committed === "number") parts.push(count(step.files_committed, "file", "files"));
  parts.push(count(repos.length, "repo", "repos"));
  const pushed = repos.filter((r) => isObj(r) && r.pushed === true).length;
  if (pushed > 0) parts.push(`${pushed} pushed`);
  return parts.join(" · ");
}

function mrDetail(meta: Obj): string | null {
  const mrs = isObj(meta.merge_requests) ? Object.keys(meta.merge_requests) : [];
  const step = isObj(meta.steps) && isObj(meta.steps.opening_mrs) ? meta.steps.opening_mrs : null;
  return mrs.length === 0 && step && step.finished_at !== undefined && step.finished_at !== null ? "no branches to open" : null;
}

function publishDetail(meta: Obj): string | null {
  const published = isObj(meta.published) ? Object.values(meta.published) : [];
  let escalated = 0;
  let refused = 0;
  let done = 0;
  for (const p of published) {
    const status = isObj(p) ? p.status : undefined;
    if (status === "escalated") escalated++;
    else if (status === "privacy_rejected") refused++;
    else done++;
  }
  const loose = Array.isArray(meta.loose_artifacts) ? meta.loose_artifacts.length : 0;
  if (published.length === 0 && loose === 0) return "no loose artifacts";
  const parts: string[] = [];
  if (done > 0) parts.push(`${count(done, "artifact", "artifacts")} → brain`);
  if (escalated > 0) parts.push(`${escalated} waiting in queue`);
  if (refused > 0) parts.push(`${refused} refused`);
  return parts.length > 0 ? parts.join(" · ") : null;
}

function links(meta: Obj): CloseLink[] {
  const out: CloseLink[] = [];
  if (isObj(meta.merge_requests)) {
    for (const [repo, mr] of Object.entries(meta.merge_requests)) {
      const url = isObj(mr) ? httpsUrl(mr.url) : null;
      if (!url || !isObj(mr)) continue;
      const iid = typeof mr.iid === "number" || (typeof mr.iid === "string" && mr.iid !== "") ? ` !${mr.iid}` : "";
      out.push({ label: `${repo}${iid}`, url });
    }
  }
  if (isObj(meta.published)) {
    for (const [path, p] of Object.entries(meta.published)) {
      if (!isObj(p) || p.status !== "escalated") continue;
      const url = httpsUrl(p.mr_url);
      if (!url) continue;
      const reason = typeof p.reason === "string" && p.reason !== "" ? ` — ${p.reason}` : "";
      out.push({ label: `${path}${reason}`, url });
    }
  }
  return out;
}

export function closeView(s: CloseRecord): CloseView {
  const meta = isObj(s.close_meta) ? s.close_meta : {};
  const stopped = closeStopped(s);
  const state = s.close_state ?? "";
  const header = stopped
    ? s.close_note === "pty-lost"
      ? "Interrupted — this session lost its terminal"
      : "Close stopped — nothing was deleted"
    : state === "requested"
      ? "Close requested — starting"
      : "Closing & finishing";
  const current = CLOSE_ORDER[state] ?? -1;
  const failed = typeof meta.failed_step === "string" ? (CLOSE_ORDER[meta.failed_step] ?? -1) : -1;
  const details: Record<string, string | null> = { committing: committingDetail(meta), opening_mrs: mrDetail(meta), publishing: publishDetail(meta) };
  const steps = STEPS.map(([key, label]): CloseStep => {
    const n = CLOSE_ORDER[key]!;
    const stepState: StepState = stopped
      ? n === failed
        ? "failed"
        : n < failed
          ? "done"
          : "pending"
      : current > n
        ? "done"
        : current === n
          ? "active"
          : "pending";
    return { key, label, state: stepState, detail: details[key] ?? null };
  });
  const undelivered = isObj(meta.undelivered)
    ? Object.entries(meta.undelivered).map(([path, reason]) => ({ path, reason: typeof reason === "string" ? reason : "" }))
    : [];
  const note = stopped && typeof s.close_note === "string" && s.close_note !== "" && s.close_note !== "pty-lost" ? s.close_note : null;
  const actions: CloseView["actions"] = stopped ? ["retry", "discard"] : state === "requested" || state === "finishing_turn" ? ["cancel"] : [];
  return { header, running: !stopped, steps, links: links(meta), note, undelivered, actions };
}

/** What a failed retry or cancel says when the service gave no message. */
export const closeActionFailure = (action: "retry" | "cancel") => `could not ${action} the close`;
