// The machines wire: the list (refetched every 15 s while the screen shows),
// opening a pairing and revoking, through the typed client.
import { useMutation, useQuery, useQueryClient } from "@tanstack/react-query";
import { apiClient, unwrapResult } from "../../core/apiClient";
import type { HostAgent, Pairing } from "./records";

export const machineKeys = {
  list: () => ["host-agents"] as const,
};

export const MACHINES_REFETCH_MS = 15_000;

export function useHostAgents() {
  return useQuery({
    queryKey: machineKeys.list(),
    queryFn: async ({ signal }): Promise<HostAgent[]> => {
      const data = unwrapResult(await apiClient.GET("/v1/host-agents", { signal }));
      return Array.isArray(data.items) ? (data.items as HostAgent[]) : [];
    },
    refetchInterval: MACHINES_REFETCH_MS,
  });
}

/** Opens a pairing for a machine of that name; the answer holds the one-time code. */
export function usePairMachine() {
  const cache = useQueryClient();
  return useMutation({
    mutationFn: async (displayName: string): Promise<Pairing> =>
      unwrapResult(await apiClient.POST("/v1/host-agents/pair", { body: { display_name: displayName } })),
    onSuccess: () => cache.invalidateQueries({ queryKey: machineKeys.list() }),
  });
}

export function useRevokeMachine() {
  const cache = useQueryClient();
  return useMutation({
    mutationFn: async (hostAgentId: string): Promise<void> => {
      const result = await apiClient.DELETE("/v1/host-agents/{id}", { params: { path: { id: hostAgentId } } });
      if (result.error !== undefined) unwrapResult(result);
    },
    onSuccess: () => cache.invalidateQueries({ queryKey: machineKeys.list() }),
  });
}
