import { QueryClient } from "@tanstack/react-query";
import { isProblemError } from "./problem";

export const STALE_MS = 5000;
export const KEEP_UNUSED_MS = 5 * 60 * 1000;

/** Client errors are final; anything else gets two more attempts. */
export function retryPolicy(failureCount: number, error: unknown): boolean {
  if (isProblemError(error) && error.httpStatus < 500) return false;
  return failureCount < 2;
}

/** 1000 ms after the first failure, 2000 ms after the second. */
export function retryDelay(failureCount: number): number {
  return failureCount === 0 ? 1000 : 2000;
}

export function createQueryCache(): QueryClient {
  return new QueryClient({
    defaultOptions: {
      queries: {
        staleTime: STALE_MS,
        gcTime: KEEP_UNUSED_MS,
        refetchOnWindowFocus: false,
        refetchOnMount: true,
        refetchOnReconnect: true,
        refetchIntervalInBackground: false,
        networkMode: "online",
        retry: retryPolicy,
        retryDelay,
      },
      mutations: { retry: false, networkMode: "online" },
    },
  });
}

export const NO_WORKSPACE_KEY = "·none·";

export function createWorkspaceCaches(): (workspaceId: string | null) => QueryClient {
  const caches = new Map<string, QueryClient>();
  return (workspaceId) => {
    const key = workspaceId ?? NO_WORKSPACE_KEY;
    let cache = caches.get(key);
    if (!cache) {
      cache = createQueryCache();
      caches.set(key, cache);
    }
    return cache;
  };
}

/** One cache per workspace key, created on first use and kept for the life of the page. */
export const cacheForWorkspace = createWorkspaceCaches();
