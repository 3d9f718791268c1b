// Agent records as the client reads them from the service.

export interface AgentRecord {
  id: string;
  name?: string | null;
  role: string;
  model: string;
  /** "shared" for a core agent; anything else is the operator's own. */
  scope: string;
  version?: string | null;
  domain_count: number;
  color?: string | null;
}

export interface PromptCommit {
  sha: string;
  subject: string;
  date: string;
  author: string;
  is_head: boolean;
}

export interface AgentMemory {
  dir: string;
  has_identity: boolean;
  has_workshop: boolean;
  has_hot_cache: boolean;
}

export interface AgentDetail extends AgentRecord {
  prompt_bytes: number;
  prompt: { path: string; rel_path: string };
  knowledge_domains: Array<{ name: string; file_count: number }>;
  /** Newest first. */
  prompt_history: PromptCommit[];
  changelog?: string | null;
  memory: AgentMemory | null;
}

export interface ReviewCommit {
  sha: string;
  subject: string;
  author: string;
  date: string;
  files: number;
  agents: string[];
}

export interface AgentRelease {
  version: string;
  status: string;
  published_at?: string | null;
  schema_compat?: string | null;
  artifact_sha256?: string | null;
}

export type AccessMode = "none" | "read" | "write";

export interface AccessResource {
  name: string;
  detail: string;
  icon: string;
  color?: string | null;
  status?: string | null;
}

export interface AccessTrack {
  key: string;
  name: string;
  kind: string;
  resources: AccessResource[];
}

export interface AccessDocument {
  projects: AccessTrack[];
  /** track key → resource name → mode; a missing resource has no access. */
  access: Record<string, Record<string, string>>;
}

export interface AgentGrant {
  granted: Array<{ resource: string; mode: string; server: string; tools: string[] }>;
  unavailable: Array<{ resourceName: string; reason: string }>;
}

export const isSharedScope = (scope: string | null | undefined): boolean => scope === "shared";
