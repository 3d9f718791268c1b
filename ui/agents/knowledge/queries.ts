// The vault and atlas reads over the response cache.
import { useQuery } from "@tanstack/react-query";
import { apiClient, unwrapResult } from "../../core/apiClient";
import { agentKeys } from "../keys";
import type { AgentAtlasDoc, KnowledgeGraph } from "./records";

export function useKnowledgeGraph(agentId: string | null | undefined) {
  return useQuery<KnowledgeGraph>({
    queryKey: agentKeys.knowledgeGraph(agentId),
    queryFn: async ({ signal }) =>
      unwrapResult(await apiClient.GET("/v1/agents/{id}/knowledge-graph", { params: { path: { id: agentId! } }, signal })),
    enabled: !!agentId,
  });
}

export function useAgentAtlas() {
  return useQuery<AgentAtlasDoc>({
    queryKey: agentKeys.atlas(),
    queryFn: async ({ signal }) => unwrapResult(await apiClient.GET("/v1/agents/atlas", { signal })),
  });
}
