// The cached work-session reads: their keys, when each is enabled, how often it is read again
// and whether a failure is retried.
import { useQuery, type QueryClient } from "@tanstack/react-query";
import { branchCount, getArtifacts, getGraph, getSession, getTimeline, getTracker, listSessions } from "./endpoints";
import { closeInProgress, closeStopped, type WorkSession } from "./records";
import { WorkSessionRequestError } from "./request";

const NONE = "none";

export const workSessionKeys = {
  all: () => ["work-sessions"] as const,
  one: (slug: string | null) => ["work-sessions", slug ?? NONE] as const,
  part: (slug: string | null, part: "branches" | "graph" | "tracker" | "timeline" | "artifacts") => ["work-sessions", slug ?? NONE, part] as const,
};

export const REFETCH_MS = {
  list: 15_000,
  detail: 5_000,
  branches: 10_000,
  graph: 10_000,
  tracker: 15_000,
  artifacts: 30_000,
  timeline: 30_000,
} as const;

export function useWorkSessions() {
  return useQuery({ queryKey: workSessionKeys.all(), queryFn: ({ signal }) => listSessions({ signal }), refetchInterval: REFETCH_MS.list });
}

/** The cached list row of a session. */
export function cachedRow(cache: QueryClient, slug: string): WorkSession | undefined {
  return cache.getQueryData<WorkSession[]>(workSessionKeys.all())?.find((s) => s.slug === slug);
}

/** Merges fields into the cached list row of a session (and its cached detail). */
export function mergeRow(cache: QueryClient, slug: string, fields: WorkSession): void {
  cache.setQueryData<WorkSession[]>(workSessionKeys.all(), (rows) => rows?.map((row) => (row.slug === slug ? { ...row, ...fields } : row)));
  cache.setQueryData<WorkSession>(workSessionKeys.one(slug), (row) => (row ? { ...row, ...fields } : row));
}

/**
 * The detail of a session whose close is in progress or stopped. A 404 while the close was in
 * progress means it finished: the session is gone.
 */
export function useSessionDetail(slug: string | null, cache: QueryClient) {
  const known = slug ? (cache.getQueryData<WorkSession>(workSessionKeys.one(slug)) ?? cachedRow(cache, slug)) : undefined;
  const enabled = !!slug && (closeInProgress(known) || closeStopped(known));
  return useQuery({
    queryKey: workSessionKeys.one(slug),
    queryFn: async ({ signal }) => {
      try {
        return await getSession(slug!, { signal });
      } catch (error) {
        const before = cache.getQueryData<WorkSession>(workSessionKeys.one(slug)) ?? cachedRow(cache, slug!);
        if (error instanceof WorkSessionRequestError && error.status === 404 && closeInProgress(before)) {
          return { ...before, status: "reaped", close_state: "done", close_note: "" };
        }
        throw error;
      }
    },
    enabled,
    refetchInterval: REFETCH_MS.detail,
    retry: false,
  });
}

export function useBranchCount(slug: string | null) {
  return useQuery({
    queryKey: workSessionKeys.part(slug, "branches"),
    queryFn: ({ signal }) => branchCount(slug!, { signal }),
    enabled: !!slug,
    refetchInterval: REFETCH_MS.branches,
  });
}

export function useSessionGraph(slug: string | null, panelOpen: boolean) {
  return useQuery({
    queryKey: workSessionKeys.part(slug, "graph"),
    queryFn: ({ signal }) => getGraph(slug!, { signal }),
    enabled: !!slug && panelOpen,
    refetchInterval: REFETCH_MS.graph,
  });
}

export function useSessionTracker(slug: string | null, shown: boolean) {
  return useQuery({
    queryKey: workSessionKeys.part(slug, "tracker"),
    queryFn: ({ signal }) => getTracker(slug!, { signal }),
    enabled: !!slug && shown,
    refetchInterval: REFETCH_MS.tracker,
    retry: false,
  });
}

export function useSessionArtifacts(slug: string | null, shown: boolean) {
  return useQuery({
    queryKey: workSessionKeys.part(slug, "artifacts"),
    queryFn: ({ signal }) => getArtifacts(slug!, { signal }),
    enabled: !!slug && shown,
    refetchInterval: REFETCH_MS.artifacts,
    retry: false,
  });
}

/** The newest timeline page; older pages are read with `getTimeline` and `next_before_seq`. */
export function useSessionTimeline(slug: string | null, shown: boolean) {
  return useQuery({
    queryKey: workSessionKeys.part(slug, "timeline"),
    queryFn: ({ signal }) => getTimeline(slug!, undefined, { signal }),
    enabled: !!slug && shown,
    refetchInterval: REFETCH_MS.timeline,
    retry: false,
  });
}
