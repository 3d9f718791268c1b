// The vault and atlas reads over the response cache.
import { useQuery } from "@tanstack/react-query";
import { requestJson, servicePath } from "../../core/jsonCall";
import { agentKeys } from "../keys";
import type { AgentAtlasDoc, KnowledgeGraph } from "./records";

export function useKnowledgeGraph(agentId: string | null | undefined) {
  return useQuery<KnowledgeGraph>({
    queryKey: agentKeys.knowledgeGraph(agentId),
    queryFn: ({ signal }) => requestJson<KnowledgeGraph>(servicePath(["v1", "agents", agentId!, "knowledge-graph"]), "knowledge graph", { signal }),
    enabled: !!agentId,
  });
}

export function useAgentAtlas() {
  return useQuery<AgentAtlasDoc>({
    queryKey: agentKeys.atlas(),
    queryFn: ({ signal }) => requestJson<AgentAtlasDoc>(servicePath(["v1", "agents", "atlas"]), "agent atlas", { signal }),
  });
}
