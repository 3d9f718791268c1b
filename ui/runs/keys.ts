// Cache keys of the run family and the rules for polling them.
import { isFinalStatus, type RunListFilter, type RunSummary } from "./records";

export const DETAIL_POLL_MS = 2000;
export const LIST_POLL_MS = 2500;
export const ARTIFACTS_POLL_MS = 4000;

export const runKeys = {
  all: ["runs"] as const,
  list: (filter: RunListFilter) => ["runs", "list", filter] as const,
  detail: (runId: string | null | undefined) => ["runs", "detail", runId || "none"] as const,
  trace: (runId: string | null | undefined) => ["runs", "detail", runId || "none", "trace"] as const,
  artifacts: (runId: string | null | undefined) => ["runs", "detail", runId || "none", "artifacts"] as const,
};

/** A list is polled only while one of its loaded runs is running. */
export function listPollInterval(runs: readonly RunSummary[], pollMs = LIST_POLL_MS): number | false {
  return runs.some((r) => r.status === "running") ? pollMs : false;
}

/** A followed record is never polled; otherwise it is polled until its status is final. */
export function detailPollInterval(status: string | null | undefined, live: boolean): number | false {
  if (live) return false;
  return isFinalStatus(status) ? false : DETAIL_POLL_MS;
}
