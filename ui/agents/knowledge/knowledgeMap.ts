// The agent detail's knowledge map: an agent's vault notes grouped into knowledge
// domains (notes under knowledge/<domain>/), with their depth and the foot figures.
import type { KnowledgeNote } from "./records";
import { counted } from "../display";

/** The group of notes that sit directly under knowledge/, without a domain folder. */
export const LOOSE_DOMAIN = "_loose";

const WORDS: Record<string, string> = {
  c4: "C4",
  qic: "QIC",
  db: "Database",
  api: "API",
  grpc: "gRPC",
  erd: "ERD",
  ui: "UI",
  ux: "UX",
  sql: "SQL",
  llm: "LLM",
  rag: "RAG",
  mvp: "MVP",
  ddd: "DDD",
  k8s: "K8s",
};

/** "api-design" → "API design"; the loose group → "Uncategorized". */
export function domainLabel(slug: string): string {
  if (slug === LOOSE_DOMAIN) return "Uncategorized";
  const text = slug
    .split("-")
    .map((part) => WORDS[part] ?? part)
    .join(" ");
  return text.charAt(0).toUpperCase() + text.slice(1);
}

/** The note's path inside the agent's own folder (the "agents/{id}/" prefix removed when present). */
export function agentRelativePath(agentId: string, path: string): string {
  const prefix = `agents/${agentId}/`;
  return path.startsWith(prefix) ? path.slice(prefix.length) : path;
}

export interface KnowledgeDomain {
  key: string;
  label: string;
  notes: number;
  /** The sum of its notes' links. */
  links: number;
}

/** The domains of the agent's notes under knowledge/: largest first, the loose group last. */
export function knowledgeDomains(agentId: string, notes: readonly Pick<KnowledgeNote, "path" | "links">[]): KnowledgeDomain[] {
  const byKey = new Map<string, KnowledgeDomain>();
  for (const note of notes) {
    const parts = agentRelativePath(agentId, note.path).split("/");
    if (parts[0] !== "knowledge") continue;
    const key = parts.length >= 3 ? parts[1]! : LOOSE_DOMAIN;
    const domain = byKey.get(key) ?? { key, label: domainLabel(key), notes: 0, links: 0 };
    domain.notes += 1;
    domain.links += note.links;
    byKey.set(key, domain);
  }
  const loose = (d: KnowledgeDomain) => (d.key === LOOSE_DOMAIN ? 1 : 0);
  return [...byKey.values()].sort((a, b) => loose(a) - loose(b) || b.notes - a.notes);
}

export interface DomainBar extends KnowledgeDomain {
  /** Whole percent of the largest domain's note count. */
  width: number;
  text: string;
}

export function domainBars(domains: readonly KnowledgeDomain[]): DomainBar[] {
  const largest = Math.max(1, ...domains.map((d) => d.notes));
  return domains.map((d, i) => {
    const parts = [counted(d.notes, "note")];
    if (d.links > 0) parts.push(counted(d.links, "link"));
    if (i === 0) parts.push("the agent’s deepest domain");
    return { ...d, width: Math.round((d.notes / largest) * 100), text: parts.join(" · ") };
  });
}

/** "Synthesis: …" and "Books: …" for the agent's distilled positions and book conspects; null when it has neither. */
export function knowledgeFoot(agentId: string, notes: readonly Pick<KnowledgeNote, "path">[]): string | null {
  const under = (folder: string) => notes.filter((n) => agentRelativePath(agentId, n.path).startsWith(`${folder}/`)).length;
  const synthesis = under("synthesis");
  const books = under("books");
  const parts: string[] = [];
  if (synthesis > 0) parts.push(`Synthesis: ${counted(synthesis, "distilled position")}`);
  if (books > 0) parts.push(`Books: ${counted(books, "conspect")}`);
  return parts.length > 0 ? parts.join(" · ") : null;
}
