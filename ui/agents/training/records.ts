// Agent and training records as the training view reads them.
import type { components } from "../../core/api-types";

export type TrainingRound = components["schemas"]["TrainingRound"];

/** The fields of the agent's detail record the training view shows. */
export interface AgentDetail {
  id: string;
  name?: string | null;
  version?: string | null;
  knowledge_domains?: { name: string; file_count: number }[];
  prompt?: { path?: string | null; rel_path?: string | null } | null;
  prompt_history?: { sha: string; subject: string; date: string; author?: string; is_head?: boolean }[];
  changelog?: string | null;
}
