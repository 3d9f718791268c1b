// The wire of models and provider accounts: queries and mutations over the response cache.
// Every provider id, account id and model id travels as one percent-encoded path segment.
import { useMutation, useQuery, useQueryClient } from "@tanstack/react-query";
import { SERVICE_BASE_URL } from "../../core/config";
import { serviceFetch } from "../../core/fetch";
import { readModelsAnswer, type DiscoveryAnswer, type KeyValidation, type ModelsAnswer, type StoredAccount, type StoredProvider } from "./records";

export const modelKeys = {
  models: ["models"] as const,
  provider: (id: string | null | undefined) => (id ? (["models", "provider", id] as const) : (["provider-models", "none"] as const)),
  accounts: ["model-accounts"] as const,
};

export const MODELS_FRESH_MS = 10_000;
export const MODELS_POLL_MS = 30_000;
export const DISCOVERY_FRESH_MS = 5 * 60_000;

const seg = encodeURIComponent;
const url = (path: string) => `${SERVICE_BASE_URL}${path}`;

function nonEmpty(v: unknown): string | null {
  return typeof v === "string" && v.trim() !== "" ? v : null;
}

/** The answer's `detail` (and, when asked, its `message`) as the error, else the fallback with the status. */
async function failure(res: Response, fallback: string, lookup: "none" | "detail" | "detail-or-message", withStatus = true): Promise<Error> {
  if (lookup !== "none") {
    try {
      const body = (await res.json()) as Record<string, unknown> | null;
      const found = nonEmpty(body?.detail) ?? (lookup === "detail-or-message" ? nonEmpty(body?.message) : null);
      if (found) return new Error(found);
    } catch {
      // A body that is not JSON falls back to the fixed text.
    }
  }
  return new Error(withStatus ? `${fallback} (${res.status})` : fallback);
}

async function send(method: string, path: string, body?: unknown, signal?: AbortSignal): Promise<Response> {
  return serviceFetch(url(path), {
    method,
    signal,
    headers: { "Content-Type": "application/json" },
    ...(body === undefined ? {} : { body: JSON.stringify(body) }),
  });
}

async function json<T>(res: Response): Promise<T> {
  return (await res.json()) as T;
}

export function useModels() {
  return useQuery<ModelsAnswer>({
    queryKey: modelKeys.models,
    queryFn: async ({ signal }) => {
      const res = await send("GET", "/v1/models", undefined, signal);
      if (!res.ok) throw await failure(res, "models list failed", "none");
      return readModelsAnswer(await res.json());
    },
    staleTime: MODELS_FRESH_MS,
    refetchInterval: MODELS_POLL_MS,
    retry: 1,
  });
}

export function useProviderAccounts() {
  return useQuery<StoredProvider[]>({
    queryKey: modelKeys.accounts,
    queryFn: async ({ signal }) => {
      const res = await send("GET", "/v1/providers/accounts", undefined, signal);
      if (!res.ok) throw await failure(res, "could not read accounts", "detail-or-message", false);
      const body = await json<{ providers?: unknown }>(res);
      return Array.isArray(body?.providers) ? (body.providers as StoredProvider[]) : [];
    },
    staleTime: MODELS_FRESH_MS,
    retry: 1,
  });
}

/** The discovery query of a provider; the sheet also fetches it afresh after a key is stored. */
export function discoveryQuery(provider: string | null | undefined) {
  return {
    queryKey: modelKeys.provider(provider),
    queryFn: async ({ signal }: { signal?: AbortSignal }): Promise<DiscoveryAnswer> => {
      const res = await send("GET", `/v1/providers/${seg(provider!)}/models`, undefined, signal);
      if (!res.ok) throw await failure(res, "discovery failed", "none");
      const body = await json<Partial<DiscoveryAnswer>>(res);
      return { ok: body?.ok === true, models: Array.isArray(body?.models) ? body.models : [], detail: typeof body?.detail === "string" ? body.detail : undefined };
    },
    staleTime: DISCOVERY_FRESH_MS,
    retry: 1,
  };
}

export function useProviderModels(provider: string | null | undefined) {
  return useQuery<DiscoveryAnswer>({ ...discoveryQuery(provider), enabled: !!provider });
}

function useInvalidate() {
  const cache = useQueryClient();
  return {
    models: () => cache.invalidateQueries({ queryKey: modelKeys.models, exact: true }),
    both: () =>
      Promise.all([cache.invalidateQueries({ queryKey: modelKeys.accounts }), cache.invalidateQueries({ queryKey: modelKeys.models, exact: true })]),
  };
}

export function useSaveProviderKey() {
  const invalidate = useInvalidate();
  return useMutation({
    mutationFn: async ({ provider, key }: { provider: string; key: string }) => {
      const res = await send("POST", `/v1/providers/${seg(provider)}/key`, { key });
      if (!res.ok) throw await failure(res, "save failed", "detail");
      return (await json<{ validation: KeyValidation }>(res)).validation;
    },
    onSuccess: () => invalidate.models(),
  });
}

export function useDeleteProviderKey() {
  const invalidate = useInvalidate();
  return useMutation({
    mutationFn: async (provider: string) => {
      const res = await send("DELETE", `/v1/providers/${seg(provider)}/key`);
      if (!res.ok) throw await failure(res, "disconnect failed", "none");
    },
    onSuccess: () => invalidate.models(),
  });
}

export function useAddToRegistry() {
  const invalidate = useInvalidate();
  return useMutation({
    mutationFn: async ({ provider, modelId }: { provider: string; modelId: string }) => {
      const res = await send("PUT", `/v1/registry/models/${seg(modelId)}`, { provider, status: "active", version: "1" });
      if (!res.ok) throw await failure(res, "add to registry failed", "none");
    },
    onSuccess: () => invalidate.models(),
  });
}

export function useSetProviderRouting() {
  const invalidate = useInvalidate();
  return useMutation({
    mutationFn: async ({ provider, enabled }: { provider: string; enabled: boolean }) => {
      const res = await send("POST", `/v1/routing/providers/${seg(provider)}`, { enabled });
      if (!res.ok) throw await failure(res, `could not ${enabled ? "resume" : "pause"} ${provider}`, "none");
    },
    onSettled: () => invalidate.models(),
  });
}

export type ConnectedAccount = StoredAccount & { validation: KeyValidation };

export function useConnectAccount() {
  const invalidate = useInvalidate();
  return useMutation({
    mutationFn: async ({ provider, key, label }: { provider: string; key: string; label?: string }) => {
      const res = await send("POST", `/v1/providers/${seg(provider)}/accounts`, { key, ...(label ? { label } : {}) });
      if (!res.ok) throw await failure(res, "could not connect the account", "detail-or-message", false);
      return json<ConnectedAccount>(res);
    },
    onSettled: () => invalidate.both(),
  });
}

export function useUpdateAccount() {
  const invalidate = useInvalidate();
  return useMutation({
    mutationFn: async ({ provider, account, enabled, priority }: { provider: string; account: string; enabled?: boolean; priority?: number }) => {
      const body = { ...(enabled === undefined ? {} : { enabled }), ...(priority === undefined ? {} : { priority }) };
      const res = await send("PATCH", `/v1/providers/${seg(provider)}/accounts/${seg(account)}`, body);
      if (!res.ok) throw await failure(res, "could not update the account", "detail-or-message", false);
      return json<StoredAccount>(res);
    },
    onSettled: () => invalidate.both(),
  });
}

export function useDisconnectAccount() {
  const invalidate = useInvalidate();
  return useMutation({
    mutationFn: async ({ provider, account }: { provider: string; account: string }) => {
      const res = await send("DELETE", `/v1/providers/${seg(provider)}/accounts/${seg(account)}`);
      if (!res.ok) throw await failure(res, "could not disconnect the account", "detail-or-message", false);
    },
    onSettled: () => invalidate.both(),
  });
}

export interface SignInStart {
  authorize_url: string;
  state: string;
}

export async function startProviderOAuth(provider: string): Promise<SignInStart> {
  const res = await send("POST", `/v1/providers/${seg(provider)}/oauth/start`);
  if (!res.ok) throw await failure(res, "could not start the sign-in", "detail-or-message");
  return json<SignInStart>(res);
}

export async function completeProviderOAuth(provider: string, code: string, state: string): Promise<{ label: string; plan: string }> {
  const res = await send("POST", `/v1/providers/${seg(provider)}/oauth/complete`, { code: code.trim(), state });
  if (!res.ok) throw await failure(res, "could not complete the sign-in", "detail-or-message");
  const body = await json<{ account?: { label?: string; plan?: string } }>(res);
  return { label: body.account?.label ?? "", plan: body.account?.plan ?? "" };
}
