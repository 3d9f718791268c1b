// The agent wire: queries and mutations over the response cache.
import { useMutation, useQuery, useQueryClient } from "@tanstack/react-query";
import { agentKeys } from "./keys";
import type { AccessDocument, AccessMode, AgentDetail, AgentGrant, AgentRecord, AgentRelease, ReviewCommit } from "./records";
import { requestJson, servicePath } from "../core/jsonCall";

const listOf = <T,>(value: unknown): T[] => (Array.isArray(value) ? (value as T[]) : []);

export function useAgents() {
  return useQuery({
    queryKey: agentKeys.list(),
    queryFn: async ({ signal }) =>
      listOf<AgentRecord>((await requestJson<{ agents?: unknown }>(servicePath(["v1", "agents"]), "agents list", { signal })).agents),
  });
}

export function useAgent(id: string | null | undefined) {
  return useQuery({
    queryKey: agentKeys.detail(id),
    queryFn: ({ signal }) => requestJson<AgentDetail>(servicePath(["v1", "agents", id!]), "agent detail", { signal }),
    enabled: !!id,
  });
}

export function useAgentReviews() {
  return useQuery({
    queryKey: agentKeys.reviews(),
    queryFn: async ({ signal }) =>
      listOf<ReviewCommit>(
        (await requestJson<{ reviews?: unknown }>(servicePath(["v1", "agents", "reviews"], { limit: "40" }), "agent reviews", { signal })).reviews,
      ),
  });
}

export function useAgentVersions(id: string | null | undefined) {
  return useQuery({
    queryKey: agentKeys.versions(id),
    queryFn: async ({ signal }) =>
      listOf<AgentRelease>(
        (await requestJson<{ versions?: unknown }>(servicePath(["v1", "agents", id!, "versions"]), "agent versions", { signal })).versions,
      ),
    enabled: !!id,
  });
}

export function useAgentAccess(id: string | null | undefined) {
  return useQuery({
    queryKey: agentKeys.access(id),
    queryFn: ({ signal }) => requestJson<AccessDocument>(servicePath(["v1", "agents", id!, "access"]), "agent access", { signal }),
    enabled: !!id,
  });
}

export interface SetAccess {
  project: string;
  mode: AccessMode;
  resource?: string;
}

/** Sets one resource (or a whole track); the answer replaces the cached access document. */
export function useSetAgentAccess(id: string) {
  const cache = useQueryClient();
  return useMutation({
    mutationFn: (change: SetAccess) =>
      requestJson<AccessDocument>(servicePath(["v1", "agents", id, "access"]), "set access", {
        method: "PUT",
        body: JSON.stringify(change.resource === undefined ? { project: change.project, mode: change.mode } : change),
      }),
    onSuccess: (doc) => {
      cache.setQueryData(agentKeys.access(id), doc);
      void cache.invalidateQueries({ queryKey: ["agents", "grant", id] });
    },
  });
}

export function useAgentGrant(id: string | null | undefined, project: string | null | undefined) {
  return useQuery({
    queryKey: agentKeys.grant(id, project),
    queryFn: async ({ signal }) => {
      const g = await requestJson<Partial<AgentGrant>>(servicePath(["v1", "agents", id!, "grant"], { project: project! }), "grant explain", { signal });
      return { granted: listOf<AgentGrant["granted"][number]>(g.granted), unavailable: listOf<AgentGrant["unavailable"][number]>(g.unavailable) };
    },
    enabled: !!id && !!project,
  });
}
