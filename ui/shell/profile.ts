import { useQuery } from "@tanstack/react-query";
import { fetchMe } from "../auth/authApi";
import { apiClient, unwrapResult } from "../core/apiClient";

export const INBOUND_POLL_MS = 15_000;

/** The signed-in user's profile, loaded once per cache; failures are simply no profile. */
export function useProfile(enabled: boolean) {
  return useQuery({ queryKey: ["auth", "me"], queryFn: fetchMe, staleTime: Infinity, retry: false, enabled });
}

/** How many inbound hand-offs wait for the current principal; 0 when signed out or on failure. */
export function useInboundCount(signedIn: boolean) {
  const sub = useProfile(signedIn).data?.sub;
  const query = useQuery({
    queryKey: ["handoff", "inbound", sub],
    queryFn: async () => unwrapResult(await apiClient.GET("/v1/handoff/inbound", { params: { query: { principal_id: sub ?? "" } } })),
    enabled: signedIn && typeof sub === "string" && sub !== "",
    staleTime: 0,
    refetchInterval: INBOUND_POLL_MS,
    retry: false,
  });
  const count = signedIn && !query.isError ? (query.data?.pending_count ?? 0) : 0;
  return { count, repoll: () => void query.refetch() };
}
