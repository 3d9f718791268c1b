// Integration and working-set calls of a project. Failures carry the problem's detail, else
// "{what} failed ({status})".
import { useQuery } from "@tanstack/react-query";
import { serviceFetch } from "../../../core/fetch";
import { servicePath } from "../../../core/jsonCall";
import type { Integration } from "../records";
import type { Candidate, RepoEntry } from "./repoRules";

export const repoKeys = {
  set: (key: string) => ["project-repos", key] as const,
  candidates: (key: string, integration: string) => ["project-repo-candidates", key, integration] as const,
};

async function call<T>(segments: string[], method: string, fallback: string, body?: unknown, signal?: AbortSignal): Promise<T> {
  const res = await serviceFetch(servicePath(segments), {
    method,
    signal,
    headers: body === undefined ? undefined : { "Content-Type": "application/json" },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  if (!res.ok) {
    const doc = (await res.json().catch(() => null)) as { detail?: unknown } | null;
    throw new Error(typeof doc?.detail === "string" && doc.detail.trim() ? doc.detail : `${fallback} failed (${res.status})`);
  }
  return (await res.json()) as T;
}

const path = (key: string, ...rest: string[]) => ["v1", "projects", key, ...rest];
const optional = (secret: string, config: Record<string, string>) => ({
  ...(secret ? { secret } : {}),
  ...(Object.keys(config).length ? { config } : {}),
});

export type ConnectAnswer = { ok: true; integration: Integration } | { ok: false; reason: string };

export async function connectIntegration(key: string, name: string, secret: string, config: Record<string, string>): Promise<ConnectAnswer> {
  const body = await call<{ ok?: unknown; integration?: Integration; reason?: unknown }>(
    path(key, "integrations", name, "connect"),
    "POST",
    "add integration",
    optional(secret, config),
  );
  if (body.ok === true && body.integration) return { ok: true, integration: body.integration };
  return { ok: false, reason: typeof body.reason === "string" && body.reason ? body.reason : "connection check failed" };
}

export const replaceCredentials = (key: string, name: string, secret: string, config: Record<string, string>) =>
  call<{ integration: Integration }>(path(key, "integrations", name, "credentials"), "POST", "save", optional(secret, config)).then((b) => b.integration);

export const testIntegration = (key: string, name: string) =>
  call<{ integration: Integration }>(path(key, "integrations", name, "validate"), "POST", "connection test").then((b) => b.integration);

export const removeIntegration = (key: string, name: string) =>
  call<{ integrations?: Integration[] }>(path(key, "integrations", name), "DELETE", "remove integration").then((b) =>
    Array.isArray(b.integrations) ? b.integrations : [],
  );

export const saveRepos = (key: string, repos: RepoEntry[]) =>
  call<{ repos?: RepoEntry[] }>(path(key, "repos"), "PUT", "save project repos", { repos }).then((b) => (Array.isArray(b.repos) ? b.repos : []));

export function useRepoSet(key: string) {
  return useQuery({
    queryKey: repoKeys.set(key),
    queryFn: ({ signal }) =>
      call<{ repos?: RepoEntry[] }>(path(key, "repos"), "GET", "list project repos", undefined, signal).then((b) => (Array.isArray(b.repos) ? b.repos : [])),
  });
}

export function useRepoCandidates(key: string, integration: string) {
  return useQuery({
    queryKey: repoKeys.candidates(key, integration),
    queryFn: ({ signal }) =>
      call<{ candidates?: Candidate[] }>(path(key, "integrations", integration, "repo-candidates"), "GET", "list repo candidates", undefined, signal).then(
        (b) => (Array.isArray(b.candidates) ? b.candidates : []),
      ),
    staleTime: 60_000,
    retry: false,
  });
}
