// Vault and atlas records as the client reads them from the service.
import type { components } from "../../core/api-types";

export type KnowledgeGraph = components["schemas"]["KnowledgeGraph"];
export type KnowledgeNote = components["schemas"]["KnowledgeNote"];
export type AgentAtlasDoc = components["schemas"]["AgentAtlas"];
export type AtlasNode = AgentAtlasDoc["nodes"][number];
export type AtlasEdge = AgentAtlasDoc["edges"][number];
