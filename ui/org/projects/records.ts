// Projects (tracks), their products, capabilities and epics, and their integrations, as the
// client reads them from the service.

/** Lifecycle values of epics and products, in menu order. */
export const LIFECYCLE = ["proposed", "defined", "in-flight", "closing", "closed", "parked"] as const;
/** Capability maturities. */
export const MATURITIES = ["proposed", "defined", "active", "retired"] as const;

export interface Worktree {
  path?: string | null;
  branch?: string | null;
  merged?: boolean | null;
}

export interface Epic {
  id: string;
  title?: string | null;
  status?: string | null;
  sub_area?: string | null;
  capability_id?: string | null;
  completion_pct?: number | null;
  flow_count?: number | null;
  worktree?: Worktree | null;
}

export interface Capability {
  capability_id: string;
  name: string;
  maturity?: string | null;
}

export interface Product {
  product_id: string;
  name: string;
  state?: string | null;
  status?: string | null;
  description?: string | null;
  sponsor?: string | null;
  capabilities?: Capability[] | null;
}

export interface ProjectSummary {
  key: string;
  name: string;
  kind: string;
  channel?: string | null;
  sub_areas?: string[];
  epics?: Epic[] | null;
  products?: Product[] | null;
  aggregate_activity?: { epics_total?: number | null; epics_in_flight?: number | null } | null;
}

export interface ProjectList {
  projects: ProjectSummary[];
  degraded: boolean;
  reason?: string | null;
}

export interface Integration {
  name: string;
  detail: string;
  icon: string;
  color?: string | null;
  status?: string | null;
  masked?: string | null;
  field?: string | null;
  error_reason?: string | null;
  /** Named settings, never secrets. */
  config?: Record<string, unknown> | null;
}
