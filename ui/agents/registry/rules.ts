// The roster's rules: which agents are listed, which one is selected, and what the detail reads.
import { agentDisplayName } from "../display";
import type { AgentRecord, AgentRelease } from "../records";

export type ScopeFilter = "all" | "shared" | "mine";

/** Listed when the filter admits its scope and, with a search, its id, role or display name contains it. */
export function filterAgents(agents: readonly AgentRecord[], filter: ScopeFilter, search: string): AgentRecord[] {
  const needle = search.trim().toLowerCase();
  return agents.filter((a) => {
    if (filter === "shared" && a.scope !== "shared") return false;
    if (filter === "mine" && a.scope === "shared") return false;
    if (needle === "") return true;
    return [a.id, a.role ?? "", agentDisplayName(a.id, a.name)].some((t) => t.toLowerCase().includes(needle));
  });
}

/** The narrow list matches the id or the role only. */
export function filterNarrow(agents: readonly AgentRecord[], search: string): AgentRecord[] {
  const needle = search.trim().toLowerCase();
  if (needle === "") return [...agents];
  return agents.filter((a) => a.id.toLowerCase().includes(needle) || (a.role ?? "").toLowerCase().includes(needle));
}

/** The chosen agent while it is listed, else the first listed one, else none. */
export function selectedAgent(listed: readonly AgentRecord[], chosen: string | null): AgentRecord | null {
  return listed.find((a) => a.id === chosen) ?? listed[0] ?? null;
}

/** How many of the five knowledge dots are lit. */
export const litDots = (domainCount: number): number => Math.max(0, Math.min(5, domainCount));

/** The change log's bullet lines ("-" or "*"), without their marker, at most five. */
export function changelogEntries(changelog: string | null | undefined): string[] {
  return (changelog ?? "")
    .split("\n")
    .map((l) => l.trim())
    .filter((l) => l.startsWith("-") || l.startsWith("*"))
    .map((l) => l.slice(1).trimStart())
    .slice(0, 5);
}

export const isCurrentRelease = (release: AgentRelease, version: string | null | undefined): boolean =>
  !!version && release.version === version;

/** The address the "Share" action copies: this interface's registry with the agent selected. */
export const shareLink = (origin: string, id: string): string => `${origin}/agents?id=${encodeURIComponent(id)}`;
