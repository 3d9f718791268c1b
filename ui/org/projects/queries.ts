// The project list and each project's integrations.
import { useQuery } from "@tanstack/react-query";
import { requestJson, servicePath } from "../../core/jsonCall";
import type { Integration, ProjectList, ProjectSummary } from "./records";

export const projectKeys = {
  all: ["projects"] as const,
  list: (kind: string) => ["projects", kind] as const,
};

export const integrationKeys = {
  list: (key: string) => ["project-integrations", key] as const,
};

/** Every project of the workspace, or those of one kind. */
export function useProjects(kind = "all") {
  return useQuery({
    queryKey: projectKeys.list(kind),
    queryFn: async ({ signal }): Promise<ProjectList> => {
      const body = await requestJson<Partial<ProjectList>>(
        servicePath(["v1", "projects"], kind === "all" ? undefined : { kind }),
        "projects list",
        { signal },
      );
      return {
        projects: Array.isArray(body.projects) ? (body.projects as ProjectSummary[]) : [],
        degraded: body.degraded === true,
        reason: typeof body.reason === "string" ? body.reason : null,
      };
    },
  });
}

/** One project's integrations, cached under the key its reader gives (none without a project). */
export function useProjectIntegrations(key: string | null | undefined, queryKey: readonly unknown[]) {
  return useQuery({
    queryKey,
    queryFn: async ({ signal }) => {
      const body = await requestJson<{ integrations?: unknown }>(servicePath(["v1", "projects", key!, "integrations"]), "integrations list", { signal });
      return Array.isArray(body.integrations) ? (body.integrations as Integration[]) : [];
    },
    enabled: !!key,
  });
}
