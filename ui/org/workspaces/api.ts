// The workspace calls and their cache keys. Every path segment is encoded, so an id, a subject
// or an invite token always stays one segment and can never reach another endpoint.
import { useQuery } from "@tanstack/react-query";
import { SERVICE_BASE_URL } from "../../core/config";
import { plainFetch, serviceFetch } from "../../core/fetch";
import { ProblemError, isProblemDocument } from "../../core/problem";
import { getSession } from "../../core/session";
import { WORKSPACES_KEY, type Workspace } from "../workspaces";

export const workspaceKeys = {
  list: WORKSPACES_KEY,
  members: (id: string) => ["workspaces", id, "members"] as const,
  invites: (id: string) => ["workspaces", id, "invites"] as const,
  logo: (id: string) => ["workspaces", id, "logo"] as const,
  invitePreview: (token: string) => ["invite-preview", token] as const,
};

export interface Member {
  sub: string;
  display_name: string;
  email: string;
  role: string;
}

export interface Invite {
  id: string;
  email: string;
  role: string;
  invited_by: string;
  expires_at: string;
  accept_url?: string;
}

export interface InvitePreview {
  status: string;
  expired: boolean;
  workspace_id: string;
  workspace_name: string;
  inviter_name: string;
  role: string;
  member_count: number;
}

export interface AddedByEmail {
  added: boolean;
  sub?: string;
  role: string;
  display_name?: string;
  email?: string;
}

/** A service address from raw segments, each encoded. */
export function workspacePath(...segments: string[]): string {
  return `${SERVICE_BASE_URL}/${segments.map((s) => encodeURIComponent(s)).join("/")}`;
}

/** The failure message: the fixed one for a refusal (403) when given, else "{what} failed ({status})". */
async function failure(res: Response, what: string, forbidden?: string): Promise<ProblemError> {
  const body: unknown = await res.json().catch(() => null);
  const detail = isProblemDocument(body) && typeof body.detail === "string" ? body.detail : undefined;
  const title = res.status === 403 && forbidden ? forbidden : `${what} failed (${res.status})`;
  return new ProblemError({ type: "about:blank", title, status: res.status, detail }, res.status);
}

interface CallOptions {
  method?: string;
  body?: unknown;
  forbidden?: string;
  signal?: AbortSignal;
  /** Bearer token only: no workspace header and no workspace retry. */
  tokenOnly?: boolean;
}

async function send(url: string, what: string, options: CallOptions): Promise<Response> {
  const headers: Record<string, string> = { "Content-Type": "application/json" };
  const init: RequestInit = {
    method: options.method ?? "GET",
    headers,
    signal: options.signal,
    body: options.body === undefined ? undefined : JSON.stringify(options.body),
  };
  let res: Response;
  if (options.tokenOnly) {
    const token = getSession().accessToken;
    if (token) headers.Authorization = `Bearer ${token}`;
    res = await plainFetch(url, init);
  } else {
    res = await serviceFetch(url, init);
  }
  if (!res.ok) throw await failure(res, what, options.forbidden);
  return res;
}

async function json<T>(url: string, what: string, options: CallOptions = {}): Promise<T> {
  const res = await send(url, what, options);
  return (await res.json()) as T;
}

const listOf = <T>(value: unknown): T[] => (Array.isArray(value) ? (value as T[]) : []);

export const createWorkspace = (name: string) =>
  json<Workspace>(workspacePath("v1", "workspaces"), "workspace create", { method: "POST", body: { name } });

export const renameWorkspace = (id: string, name: string) =>
  json<Workspace>(workspacePath("v1", "workspaces", id), "workspace rename", {
    method: "PATCH",
    body: { name },
    forbidden: "Only a workspace admin can rename it",
  });

export const deleteWorkspace = (id: string) =>
  send(workspacePath("v1", "workspaces", id), "workspace delete", { method: "DELETE", forbidden: "Only a workspace admin can delete it" }).then(() => undefined);

export const listMembers = (id: string, signal?: AbortSignal) =>
  json<{ members?: unknown }>(workspacePath("v1", "workspaces", id, "members"), "workspace members", { signal }).then((b) => listOf<Member>(b.members));

const ADD_REFUSED = "Only a workspace admin can add members";

export const addMemberBySub = (id: string, sub: string, role: string) =>
  json<{ sub: string; role: string }>(workspacePath("v1", "workspaces", id, "members"), "add member", { method: "POST", body: { sub, role }, forbidden: ADD_REFUSED });

export const addMemberByEmail = (id: string, email: string, role = "member") =>
  json<AddedByEmail>(workspacePath("v1", "workspaces", id, "members"), "add member by email", {
    method: "POST",
    body: { email, role },
    forbidden: ADD_REFUSED,
  });

export const removeMember = (id: string, sub: string) =>
  send(workspacePath("v1", "workspaces", id, "members", sub), "remove member", {
    method: "DELETE",
    forbidden: "Only a workspace admin can remove members",
  }).then(() => undefined);

/** Bytes as standard Base64. */
export function toBase64(bytes: Uint8Array): string {
  let text = "";
  for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return btoa(text);
}

const PHOTO_TYPES = ["image/jpeg", "image/png"];

/**
 * The photo as a data address, or null when there is none (404 or an empty body). Only a JPEG or
 * PNG answer becomes an address: the media type is a value the service gives, never trusted as more.
 */
export async function readLogo(id: string, signal?: AbortSignal): Promise<string | null> {
  const res = await serviceFetch(workspacePath("v1", "workspaces", id, "logo"), { signal });
  if (res.status === 404) return null;
  if (!res.ok) throw await failure(res, "workspace logo");
  const type = (res.headers.get("Content-Type") ?? "").split(";")[0].trim().toLowerCase();
  const bytes = new Uint8Array(await res.arrayBuffer());
  if (bytes.length === 0 || !PHOTO_TYPES.includes(type)) return null;
  return `data:${type};base64,${toBase64(bytes)}`;
}

export const setLogo = (id: string, dataBase64: string) =>
  send(workspacePath("v1", "workspaces", id, "logo"), "set workspace logo", {
    method: "POST",
    body: { mime: "image/jpeg", data_base64: dataBase64 },
    forbidden: "Only a workspace admin can change the photo",
  }).then(() => undefined);

export const removeLogo = (id: string) =>
  send(workspacePath("v1", "workspaces", id, "logo"), "delete workspace logo", {
    method: "DELETE",
    forbidden: "Only a workspace admin can remove the photo",
  }).then(() => undefined);

export const listInvites = (id: string, signal?: AbortSignal) =>
  json<{ invites?: unknown }>(workspacePath("v1", "workspaces", id, "invites"), "workspace invites", {
    signal,
    forbidden: "Only a workspace admin can view invites",
  }).then((b) => listOf<Invite>(b.invites));

export const createInvite = (id: string, email: string, role = "member") =>
  json<Invite>(workspacePath("v1", "workspaces", id, "invites"), "create invite", {
    method: "POST",
    body: { email: email.trim() || null, role },
    forbidden: "Only a workspace admin can invite members",
  });

export const revokeInvite = (id: string, inviteId: string) =>
  send(workspacePath("v1", "workspaces", id, "invites", inviteId), "revoke invite", {
    method: "DELETE",
    forbidden: "Only a workspace admin can revoke invites",
  }).then(() => undefined);

export const previewInvite = (token: string, signal?: AbortSignal) =>
  json<InvitePreview>(workspacePath("v1", "invites", token), "invite preview", { signal, tokenOnly: true });

export const acceptInvite = (token: string) =>
  json<{ workspace_id: string }>(workspacePath("v1", "invites", token, "accept"), "accept invite", { method: "POST", tokenOnly: true });

// ---- reads ----------------------------------------------------------------------------------

export function useMembers(id: string | null) {
  return useQuery({ queryKey: workspaceKeys.members(id ?? ""), queryFn: ({ signal }) => listMembers(id!, signal), enabled: !!id });
}

export function useInvites(id: string | null, isAdmin: boolean) {
  return useQuery({ queryKey: workspaceKeys.invites(id ?? ""), queryFn: ({ signal }) => listInvites(id!, signal), enabled: !!id && isAdmin });
}

export function useLogo(id: string | null) {
  return useQuery({ queryKey: workspaceKeys.logo(id ?? ""), queryFn: ({ signal }) => readLogo(id!, signal), enabled: !!id, staleTime: 60_000 });
}

export function useInvitePreview(token: string) {
  return useQuery({ queryKey: workspaceKeys.invitePreview(token), queryFn: ({ signal }) => previewInvite(token, signal), retry: false });
}
