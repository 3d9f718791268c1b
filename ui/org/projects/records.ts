// Projects and their integrations as the client reads them from the service.

export interface ProjectSummary {
  key: string;
  name: string;
  kind: string;
  channel?: string | null;
  sub_areas?: string[];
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
}
