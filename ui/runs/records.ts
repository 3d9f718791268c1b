// Run records as the client reads them from the service.

export interface RunSummary {
  id: string;
  status: string;
  flow_id?: string;
  flow_title: string;
  project?: string;
  step_done: number;
  step_total: number;
}

export interface Approval {
  node_id: string;
  risk_class: string;
  options: string[];
}

export interface RunRecord {
  run_id: string;
  status: string;
  current_node: string | null;
  flow_id: string | null;
  route_template_id: string | null;
  composite_score: number | null;
  approvals: Approval[];
  error?: string;
}

export interface TraceStep {
  idx: number;
  action: string;
  action_label: string;
  routed_to: string;
  model_id: string | null;
  status: string | null;
  latency_ms: number | null;
  tokens: number | null;
}

export type ArtifactKind = "html" | "markdown" | "svg" | "diagram" | "json" | "text";

export interface Artifact {
  id: string;
  kind: ArtifactKind;
  label: string;
  file?: string;
  text?: string;
  sizeBytes: number;
  producedByStage?: string;
}

export interface RunArtifacts {
  run_id: string;
  artifacts: Artifact[];
  produced: number;
  expected: number;
}

export interface RunListFilter {
  flowId?: string;
  epic?: string;
  project?: string;
}

const finite = (v: unknown): v is number => typeof v === "number" && Number.isFinite(v);

/** The artifacts answer with its gaps filled: the requested id, an empty list, counts from the list. */
export function normaliseArtifacts(raw: unknown, runId: string): RunArtifacts {
  const a = typeof raw === "object" && raw !== null ? (raw as Record<string, unknown>) : {};
  const artifacts = Array.isArray(a.artifacts) ? (a.artifacts as Artifact[]) : [];
  return {
    run_id: typeof a.run_id === "string" ? a.run_id : runId,
    artifacts,
    produced: finite(a.produced) ? a.produced : artifacts.length,
    expected: finite(a.expected) ? a.expected : artifacts.length,
  };
}

export const FINAL_STATUSES = ["completed", "completed_partial", "failed", "cancelled", "aborted"] as const;

/** Final for polling the run record ("orphaned" is not). */
export function isFinalStatus(status: string | null | undefined): boolean {
  return (FINAL_STATUSES as readonly string[]).includes(status ?? "");
}
