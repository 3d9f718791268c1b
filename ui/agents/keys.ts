// Cache keys of the agent family. A disabled query without an id uses "none" in its place.

const orNone = (v: string | null | undefined) => v || "none";

export const agentKeys = {
  all: ["agents"] as const,
  list: () => ["agents", "list"] as const,
  detail: (id: string | null | undefined) => ["agents", "detail", orNone(id)] as const,
  versions: (id: string | null | undefined) => ["agents", "detail", orNone(id), "versions"] as const,
  access: (id: string | null | undefined) => ["agents", "detail", orNone(id), "access"] as const,
  reviews: () => ["agents", "reviews"] as const,
  grant: (id: string | null | undefined, project: string | null | undefined) =>
    ["agents", "grant", orNone(id), orNone(project)] as const,
  accessResources: (project: string | null | undefined) => ["agents", "access-resources", orNone(project)] as const,
  knowledgeGraph: (id: string | null | undefined) => ["agents", "detail", orNone(id), "knowledge-graph"] as const,
  trainingRounds: (id: string | null | undefined) => ["agents", "detail", orNone(id), "training-rounds"] as const,
  atlas: () => ["agents", "atlas"] as const,
};
