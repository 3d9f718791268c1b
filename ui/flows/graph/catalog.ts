// The routable catalogue of the pickers: built-in sources, then the models the
// workspace can route to; and the agents a step can be given.
import type { components } from "../../core/api-types";

type ModelRecord = Pick<components["schemas"]["ModelRecord"], "model_id" | "label" | "role" | "description" | "provider_id" | "connection"> & {
  use?: { share?: number } | null;
};

export interface CatalogEntry {
  id: string;
  code: string;
  name: string;
  role: string;
  icon: string;
  c: string;
  kind: "model" | "source";
  ep: string;
  ctx: string;
  use: number;
  on: boolean;
  lat?: number;
  score?: number;
  cost?: number;
  live?: boolean;
}

export interface Deployment {
  backendRepo: string;
  mainRepo: string;
  embeddings: string;
}

export const DEFAULT_DEPLOYMENT: Deployment = { backendRepo: "backend", mainRepo: "main", embeddings: "embeddings" };

export function builtInSources(d: Deployment = DEFAULT_DEPLOYMENT): CatalogEntry[] {
  const source = (e: Omit<CatalogEntry, "kind" | "ctx">): CatalogEntry => ({ ...e, kind: "source", ctx: "—" });
  return [
    source({ id: "canonry", code: "CANONRY", name: "Canonry", role: "canonical spec", icon: "vector", c: "#36A5FD", ep: `canonry://${d.backendRepo}`, use: 40, on: true, lat: 0.5, score: 98, cost: 0.002 }),
    source({ id: "ast", code: "AST", name: "AST extractor", role: "extractor", icon: "code", c: "#7871F4", ep: `ast://${d.mainRepo}`, use: 33, on: true, lat: 1.4, score: 97, cost: 0.001 }),
    source({ id: "gitlab", code: "GITLAB", name: "GitLab", role: "provider · sync", icon: "web", c: "#F2884E", ep: `gitlab://${d.mainRepo}`, use: 48, on: true, lat: 2, score: 96, cost: 0.005 }),
    source({ id: "lumvec", code: "LUMVEC", name: "lumvec", role: "vector store", icon: "vector", c: "#54B8FF", ep: `qdrant://${d.embeddings}`, use: 30, on: false, lat: 0.6, score: 82, cost: 0.002 }),
  ];
}

const PROVIDER_COLOURS: Record<string, string> = {
  anthropic: "#FFC53D",
  openai: "#00B9AF",
  google: "#71BEFD",
  deepseek: "#9B7CFF",
};

/**
 * The models a step can be routed to: connected or self-hosted ones, and, once
 * the enabled providers are known, only those of an enabled provider.
 */
export function modelTargets(models: readonly ModelRecord[], enabled: ReadonlySet<string> | null): CatalogEntry[] {
  return models
    .filter((m) => m.connection === "connected" || m.connection === "self-hosted")
    .filter((m) => enabled === null || (m.provider_id !== null && enabled.has(m.provider_id)))
    .map((m) => {
      const provider = m.provider_id ?? "local";
      return {
        id: m.model_id,
        code: m.model_id,
        name: m.label,
        role: m.description || m.role || "",
        icon: "neuron",
        c: PROVIDER_COLOURS[provider] ?? "#4CABFC",
        kind: "model" as const,
        ep: m.connection === "self-hosted" ? "in-perimeter" : provider,
        ctx: "—",
        use: Math.round((m.use?.share ?? 0) * 100),
        on: true,
        live: true,
      };
    });
}

/** The catalogue with its model entries replaced; sources stay first. */
export function withModelTargets(catalog: readonly CatalogEntry[], targets: readonly CatalogEntry[]): CatalogEntry[] {
  return [...catalog.filter((e) => e.kind !== "model"), ...targets];
}

export interface PickerAgent {
  id: string;
  name: string;
  c: string;
}

export const BUILT_IN_AGENTS: readonly PickerAgent[] = [
  { id: "specwarden", name: "Specwarden", c: "#36A5FD" },
  { id: "chain-data-engineer", name: "Chain Data Engineer", c: "#7871F4" },
  { id: "head-of-architecture", name: "Head of Architecture", c: "#FFC53D" },
  { id: "protocol-engineer", name: "Protocol Engineer", c: "#00B9AF" },
  { id: "go-code-reviewer", name: "Go Code Reviewer", c: "#F2884E" },
  { id: "chain-infra-engineer", name: "Chain Infra Engineer", c: "#4CABFC" },
  { id: "personal-secretary", name: "Personal Secretary", c: "#3ED3C9" },
  { id: "qa-backend", name: "QA Backend", c: "#9B7CFF" },
  { id: "frontend-engineer", name: "Frontend Engineer", c: "#71BEFD" },
];

function titleFromSlug(slug: string): string {
  return slug
    .split(/[-_]/)
    .filter(Boolean)
    .map((w) => w.charAt(0).toUpperCase() + w.slice(1))
    .join(" ");
}

/** The built-in agents, each registry agent set in place or added after them. */
export function pickerAgents(registry: readonly { id: string; name?: string; color?: string | null }[]): PickerAgent[] {
  const out = BUILT_IN_AGENTS.map((a) => ({ ...a }));
  for (const r of registry) {
    const builtIn = BUILT_IN_AGENTS.find((a) => a.id === r.id);
    const name = r.name && r.name !== r.id ? r.name : (builtIn?.name ?? titleFromSlug(r.id));
    const entry = { id: r.id, name, c: builtIn?.c ?? r.color ?? "#71BEFD" };
    const at = out.findIndex((a) => a.id === r.id);
    if (at >= 0) out[at] = entry;
    else out.push(entry);
  }
  return out;
}

/** Every provider with an enabled account, and "anthropic" when a subscription is available. */
export function enabledProviders(accounts: readonly { provider_id: string; accounts: readonly { enabled: boolean }[] }[], subscriptionAvailable: boolean): Set<string> {
  const out = new Set(accounts.filter((p) => p.accounts.some((a) => a.enabled)).map((p) => p.provider_id));
  if (subscriptionAvailable) out.add("anthropic");
  return out;
}
