// The workspaces of the signed-in user, as the service lists them.
import { useQuery } from "@tanstack/react-query";
import { apiClient } from "../core/apiClient";
import { ProblemError, isProblemDocument } from "../core/problem";

export interface Workspace {
  workspace_id: string;
  name: string;
  role: string;
}

export const WORKSPACES_KEY = ["workspaces"] as const;

/** The listed workspaces; a missing list is an empty one, and entries without an id are skipped. */
export function workspacesFromWire(body: unknown): Workspace[] {
  const list = (body as { workspaces?: unknown } | null)?.workspaces;
  if (!Array.isArray(list)) return [];
  return list.flatMap((item: unknown) => {
    const rec = item && typeof item === "object" ? (item as Record<string, unknown>) : {};
    if (typeof rec.workspace_id !== "string" || rec.workspace_id === "") return [];
    return [{ workspace_id: rec.workspace_id, name: typeof rec.name === "string" ? rec.name : "", role: typeof rec.role === "string" ? rec.role : "" }];
  });
}

/** The button title of a workspace: its name and the user's role in it. */
export function workspaceTitle(ws: Workspace): string {
  return `${ws.name} · ${ws.role}`;
}

export async function listWorkspaces(): Promise<Workspace[]> {
  const { data, error, response } = await apiClient.GET("/v1/workspaces");
  if (!response.ok) {
    const detail = isProblemDocument(error) && typeof error.detail === "string" ? error.detail : undefined;
    const title = `workspaces list failed (${response.status})`;
    throw new ProblemError({ type: "about:blank", title, status: response.status, detail }, response.status);
  }
  return workspacesFromWire(data);
}

export function useWorkspaces(enabled = true) {
  return useQuery({ queryKey: WORKSPACES_KEY, queryFn: listWorkspaces, enabled });
}
