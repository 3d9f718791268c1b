// The workspaces of the signed-in user, as the service lists them.
import { useQuery } from "@tanstack/react-query";
import { apiClient } from "../core/apiClient";
import { ProblemError, isProblemDocument } from "../core/problem";
import { createQueryCache } from "../core/queryCache";
import { getSession, subscribeSession } from "../core/session";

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

/**
 * The list belongs to the account, not to the active workspace, so it lives in one cache of its
 * own: a workspace created, joined, renamed or deleted shows in the drawer of every workspace, not
 * only in the one active at the time. Another sign-in starts it afresh.
 */
export const accountCache = createQueryCache();
accountCache.mount();
let cachedFor = getSession().accessToken;
subscribeSession(() => {
  const token = getSession().accessToken;
  if (token === cachedFor) return;
  cachedFor = token;
  accountCache.clear();
});

export function useWorkspaces(enabled = true) {
  return useQuery({ queryKey: WORKSPACES_KEY, queryFn: listWorkspaces, enabled }, accountCache);
}

/** Lists the workspaces again, for every workspace's screens (after a create, join, rename or delete). */
export function refreshWorkspaces(): Promise<void> {
  return accountCache.invalidateQueries({ queryKey: WORKSPACES_KEY });
}
