// The run wire: queries and mutations over the response cache.
import { useInfiniteQuery, useMutation, useQuery, useQueryClient, type QueryClient } from "@tanstack/react-query";
import { apiClient, unwrapResult } from "../core/apiClient";
import { SERVICE_BASE_URL } from "../core/config";
import { serviceFetch } from "../core/fetch";
import { newIdempotencyKey } from "../core/idempotency";
import type { components } from "../core/api-types";
import { ARTIFACTS_POLL_MS, LIST_POLL_MS, detailPollInterval, listPollInterval, runKeys } from "./keys";
import { normaliseArtifacts, type RunArtifacts, type RunListFilter, type RunRecord, type RunSummary, type TraceStep } from "./records";

export type CreateRunBody = components["schemas"]["CreateRunRequest"];

interface RunListPage {
  runs: RunSummary[];
  next_cursor: string;
}

const LIST_LIMIT = 50;

async function fetchRunListPage(filter: RunListFilter, cursor: string, signal?: AbortSignal): Promise<RunListPage> {
  const q = new URLSearchParams();
  if (filter.flowId) q.set("flow_id", filter.flowId);
  if (filter.epic) q.set("epic", filter.epic);
  if (filter.project) q.set("project", filter.project);
  q.set("limit", String(LIST_LIMIT));
  if (cursor) q.set("after", cursor);
  const res = await serviceFetch(`${SERVICE_BASE_URL}/v1/runs?${q}`, { signal });
  if (!res.ok) throw new Error(`runs list failed: ${res.status}`);
  const body = (await res.json()) as Partial<RunListPage> | null;
  return {
    runs: Array.isArray(body?.runs) ? body.runs : [],
    next_cursor: typeof body?.next_cursor === "string" ? body.next_cursor : "",
  };
}

/** The paged run list; refetched every `pollMs` while any loaded run is running. */
export function useRunList(filter: RunListFilter = {}, options: { pollMs?: number; enabled?: boolean } = {}) {
  const query = useInfiniteQuery({
    queryKey: runKeys.list(filter),
    queryFn: ({ pageParam, signal }) => fetchRunListPage(filter, pageParam, signal),
    initialPageParam: "",
    getNextPageParam: (last) => last.next_cursor || undefined,
    enabled: options.enabled ?? true,
    refetchInterval: (q) => listPollInterval(q.state.data?.pages.flatMap((p) => p.runs) ?? [], options.pollMs ?? LIST_POLL_MS),
  });
  const runs = query.data?.pages.flatMap((p) => p.runs) ?? [];
  return { ...query, runs };
}

/** The run record; never polled when `live` (events drive it), else polled until final. */
export function useRunDetail(runId: string | null | undefined, options: { live?: boolean } = {}) {
  const live = options.live ?? false;
  return useQuery({
    queryKey: runKeys.detail(runId),
    queryFn: async ({ signal }) =>
      unwrapResult(await apiClient.GET("/v1/runs/{run_id}", { params: { path: { run_id: runId! } }, signal })) as RunRecord,
    enabled: !!runId,
    refetchInterval: (q) => detailPollInterval(q.state.data?.status, live),
  });
}

export function useRunTrace(runId: string | null | undefined) {
  return useQuery({
    queryKey: runKeys.trace(runId),
    queryFn: async ({ signal }) => {
      const data = unwrapResult(await apiClient.GET("/v1/runs/{run_id}/trace", { params: { path: { run_id: runId! } }, signal }));
      return { steps: (Array.isArray(data.steps) ? data.steps : []) as TraceStep[] };
    },
    enabled: !!runId,
  });
}

/** The address of one artifact file; the path travels as one percent-encoded segment. */
export function runArtifactUrl(runId: string, file: string): string {
  return `${SERVICE_BASE_URL}/v1/runs/${encodeURIComponent(runId)}/artifacts/${encodeURIComponent(file)}`;
}

/** The bytes of one artifact file, read with the session's credentials. */
export async function fetchArtifactFile(runId: string, file: string, signal?: AbortSignal): Promise<Blob> {
  let res: Response;
  try {
    res = await serviceFetch(runArtifactUrl(runId, file), { signal });
  } catch (error) {
    if (error instanceof DOMException && error.name === "AbortError") throw error;
    throw new Error("open failed", { cause: error });
  }
  if (!res.ok) throw new Error(`open failed: ${res.status}`);
  return res.blob();
}

export function useRunArtifacts(runId: string | null | undefined, options: { live?: boolean; enabled?: boolean } = {}) {
  return useQuery<RunArtifacts>({
    queryKey: runKeys.artifacts(runId),
    queryFn: async ({ signal }) => {
      const res = await serviceFetch(`${SERVICE_BASE_URL}/v1/runs/${encodeURIComponent(runId!)}/artifacts`, { signal });
      if (!res.ok) throw new Error(`artifacts failed: ${res.status}`);
      return normaliseArtifacts(await res.json(), runId!);
    },
    enabled: !!runId && (options.enabled ?? true),
    refetchInterval: options.live ? ARTIFACTS_POLL_MS : false,
  });
}

/** Seeds the new run's record so a console opened at once has something to show. */
export function seedCreatedRun(cache: QueryClient, created: { run_id: string; status: string }): void {
  const seed: RunRecord = {
    run_id: created.run_id,
    status: created.status,
    current_node: null,
    flow_id: null,
    route_template_id: null,
    composite_score: null,
    approvals: [],
  };
  cache.setQueryData(runKeys.detail(created.run_id), seed);
}

/**
 * Starts a run; every call is a fresh attempt with its own `Idempotency-Key`. Run lists read
 * before it are stale: the next view of one reads it again and finds the new run.
 */
export function useCreateRun() {
  const cache = useQueryClient();
  return useMutation({
    mutationFn: async (body: CreateRunBody) =>
      unwrapResult(await apiClient.POST("/v1/runs", { body, params: { header: { "Idempotency-Key": newIdempotencyKey() } } })),
    onSuccess: (created) => {
      seedCreatedRun(cache, created);
      void cache.invalidateQueries({ queryKey: [...runKeys.all, "list"] });
    },
  });
}

export function useDecideApproval(runId: string) {
  const cache = useQueryClient();
  return useMutation({
    mutationFn: async ({ nodeId, decision, reason }: { nodeId: string; decision: string; reason: string }) =>
      unwrapResult(
        await apiClient.POST("/v1/runs/{run_id}/approvals/{node_id}", {
          params: { path: { run_id: runId, node_id: nodeId } },
          body: { decision, reason: reason.trim() },
        }),
      ),
    onSettled: () =>
      Promise.all([cache.invalidateQueries({ queryKey: runKeys.detail(runId), exact: true }), cache.invalidateQueries({ queryKey: runKeys.trace(runId) })]),
  });
}

export function useCancelRun(runId: string) {
  const cache = useQueryClient();
  return useMutation({
    mutationFn: async (reason?: string) =>
      unwrapResult(
        await apiClient.POST("/v1/runs/{run_id}/cancel", {
          params: { path: { run_id: runId } },
          body: { reason: reason || "Cancelled by operator" },
        }),
      ),
    onSettled: () => cache.invalidateQueries({ queryKey: runKeys.detail(runId), exact: true }),
  });
}

/** Deletes a run; a run that is already gone (404) counts as deleted. */
export function useDeleteRun() {
  const cache = useQueryClient();
  return useMutation({
    mutationFn: async (runId: string) => {
      const res = await serviceFetch(`${SERVICE_BASE_URL}/v1/runs/${encodeURIComponent(runId)}`, { method: "DELETE" });
      if (!res.ok && res.status !== 404) throw new Error(`delete run failed: ${res.status}`);
    },
    onSettled: () => cache.invalidateQueries({ queryKey: runKeys.all }),
  });
}
