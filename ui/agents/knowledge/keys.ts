// Cache keys of the agent family read here; a disabled query without an id uses "none".
export const agentKeys = {
  all: ["agents"] as const,
  detail: (id: string | null | undefined) => ["agents", "detail", id || "none"] as const,
  knowledgeGraph: (id: string | null | undefined) => ["agents", "detail", id || "none", "knowledge-graph"] as const,
  trainingRounds: (id: string | null | undefined) => ["agents", "detail", id || "none", "training-rounds"] as const,
  atlas: ["agents", "atlas"] as const,
};
