// Folds the health and index-status answers into one word with a panel of details.

export interface HealthData {
  status?: string;
  service?: string;
}

export type RebuildReason = "absent" | "embed_model" | "schema" | "incomplete";

export interface BrainStatusData {
  reachable: boolean;
  reason?: string;
  indexed_total: number;
  out_of_scope?: number | null;
  present: boolean;
  head_at?: string | null;
  indexed_at?: string | null;
  files_behind?: number | null;
  reindex_state?: string;
  layout_ok?: boolean | null;
  layout_reason?: string | null;
  rebuild_reason?: string | null;
  stale?: boolean;
}

export type Severity = "down" | "unknown" | "warn" | "working" | "ok";
export type RowSeverity = Severity | "idle";

export interface StatusRow {
  key: string;
  label: string;
  value: string;
  severity: RowSeverity;
  progress?: number;
}

export interface BackgroundSummary {
  label: "offline" | "checking" | "unknown" | "degraded" | "indexing" | "attention" | "online";
  severity: Severity;
  busy: boolean;
  rows: StatusRow[];
  problems: string[];
  note: string;
  doneCount: number;
  totalCount: number;
  showCount: boolean;
}

export const REBUILD_REASON_TEXT: Record<RebuildReason, string> = {
  absent: "no index on disk",
  embed_model: "built by a different embedding model",
  schema: "built under an older index format",
  incomplete: "left unfinished",
};

export function formatAgo(ms: number): string {
  const m = Math.floor(ms / 60000);
  if (m < 1) return "just now";
  if (m < 60) return `${m}m ago`;
  const h = Math.floor(m / 60);
  if (h < 24) return `${h}h ago`;
  return `${Math.floor(h / 24)}d ago`;
}

function ageOf(time: string | null | undefined, now: number): number | null {
  if (typeof time !== "string") return null;
  const at = Date.parse(time);
  return Number.isNaN(at) ? null : now - at;
}

const plural = (n: number) => (n === 1 ? "" : "s");
const them = (n: number) => (n === 1 ? "it" : "them");
const is = (n: number) => (n === 1 ? " is" : "s are");

function reasonText(code: string | null | undefined): string | null {
  return code && code in REBUILD_REASON_TEXT ? REBUILD_REASON_TEXT[code as RebuildReason] : null;
}

export function summarizeBackground(
  health: HealthData | undefined | null,
  healthFailed: boolean,
  brain: BrainStatusData | undefined | null,
  brainFailed: boolean,
  now: number = Date.now(),
): BackgroundSummary {
  if (healthFailed || health?.status !== "ok") {
    return {
      label: "offline",
      severity: "down",
      busy: false,
      rows: [{ key: "daemon", label: "Daemon", value: "unreachable", severity: "down" }],
      problems: ["Kestrow cannot reach the daemon. Nothing below can be checked."],
      note: "",
      doneCount: 0,
      totalCount: 1,
      showCount: false,
    };
  }
  if (!brain) {
    return {
      label: brainFailed ? "unknown" : "checking",
      severity: "unknown",
      busy: false,
      rows: [
        { key: "daemon", label: "Daemon", value: health.service || "ok", severity: "ok" },
        { key: "brain", label: "Brain status", value: brainFailed ? "could not ask" : "checking…", severity: "unknown" },
      ],
      problems: [],
      note: brainFailed ? "Kestrow could not read the index status, so nothing below it is known." : "Reading the index status…",
      doneCount: 1,
      totalCount: 2,
      showCount: false,
    };
  }
  if (brain.reachable === false) {
    return {
      label: "degraded",
      severity: "warn",
      busy: false,
      rows: [{ key: "brain", label: "Brain status", value: "unavailable", severity: "warn" }],
      problems: [brain.reason || "Retrieval did not answer the status call."],
      note: "",
      doneCount: 0,
      totalCount: 1,
      showCount: false,
    };
  }

  const outOfScope = brain.out_of_scope ?? 0;
  const neverIndexed = brain.indexed_total === 0 && !outOfScope && !brain.present;
  const running = brain.reindex_state === "running";
  const deferred = brain.reindex_state === "deferred";
  const behind = brain.files_behind ?? 0;
  const headAge = ageOf(brain.head_at, now);
  const indexAge = ageOf(brain.indexed_at, now);
  const rebuild = reasonText(brain.rebuild_reason);

  const snapshot: StatusRow =
    headAge !== null
      ? { key: "snapshot", label: "Cloud snapshot", value: formatAgo(headAge), severity: "ok" }
      : neverIndexed
        ? { key: "snapshot", label: "Cloud snapshot", value: "not set up", severity: "idle" }
        : { key: "snapshot", label: "Cloud snapshot", value: "unknown", severity: "warn" };

  let index: StatusRow;
  if (running) index = { key: "index", label: "Workspace index", value: "rebuilding", severity: "working" };
  else if (!neverIndexed && !brain.present) index = { key: "index", label: "Workspace index", value: "nothing retrievable", severity: "warn" };
  else if (behind > 0)
    index = { key: "index", label: "Workspace index", value: `${behind} file${plural(behind)} behind`, severity: deferred ? "working" : "warn" };
  else if (indexAge === null)
    index = neverIndexed
      ? { key: "index", label: "Workspace index", value: "nothing published", severity: "idle" }
      : { key: "index", label: "Workspace index", value: "unknown", severity: "warn" };
  else index = { key: "index", label: "Workspace index", value: formatAgo(indexAge), severity: "ok" };

  let vectorValue: string;
  if (neverIndexed) vectorValue = "nothing indexed";
  else if (brain.present) {
    if (brain.layout_ok === false) vectorValue = outOfScope > 0 ? `${outOfScope} file${plural(outOfScope)} outside the roots` : "nothing indexable";
    else vectorValue = "ready";
  } else vectorValue = rebuild ?? "missing";
  const vectorSeverity: RowSeverity = brain.present && brain.layout_ok !== false ? "ok" : neverIndexed ? "idle" : "warn";
  const vectors: StatusRow = { key: "vectors", label: "Vector store", value: vectorValue, severity: vectorSeverity };

  const problems: string[] = [];
  if (!neverIndexed && !brain.present) {
    const tail = running
      ? " A rebuild is running."
      : deferred
        ? " A rebuild is deferred to the quiet window."
        : " Nothing has started a rebuild: publish to the brain, or run a reindex.";
    problems.push(`The index is ${rebuild ?? "not usable"} — retrieval has nothing to search.${tail}`);
  } else if (!neverIndexed && brain.layout_ok === false) {
    if (brain.layout_reason) problems.push(brain.layout_reason);
    else if (outOfScope > 0) {
      const n = outOfScope;
      problems.push(
        `${n} markdown file${plural(n)} sit outside core/, agents/ and projects/, so the build skips ${them(n)}. ` +
          `Moving ${them(n)} into an indexed root is what makes ${them(n)} searchable — a rebuild alone will not.`,
      );
    } else problems.push("Nothing under core/, agents/ or projects/ for the build to index.");
  }
  if (!running && indexAge !== null && indexAge > 24 * 3600 * 1000 && behind > 0) {
    problems.push(
      `Index last built ${formatAgo(indexAge)} and ${behind} indexable file${is(behind)} still waiting.` +
        (deferred ? " A full rebuild is deferred to the quiet window." : ""),
    );
  }
  if (brain.stale === true && brain.reason) problems.push(brain.reason);

  const rows = [snapshot, index, vectors];
  const busy = running;
  const severity: Severity = problems.length > 0 ? "warn" : busy ? "working" : rows.some((r) => r.severity === "warn") ? "warn" : "ok";
  const label = busy ? "indexing" : severity === "warn" ? "attention" : "online";
  const note = neverIndexed
    ? "This workspace has never been indexed. Publishing into it starts the first build."
    : busy
      ? "A build is running. The dot moves only while work is running."
      : "Everything is up to date. The dot moves only while work is running.";
  return {
    label,
    severity,
    busy,
    rows,
    problems,
    note,
    doneCount: rows.filter((r) => r.severity === "ok").length,
    totalCount: rows.length,
    showCount: !neverIndexed,
  };
}
