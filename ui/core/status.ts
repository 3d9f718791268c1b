import { useQuery } from "@tanstack/react-query";
import { apiClient, unwrapResult } from "./apiClient";
import type { BrainStatusData, HealthData } from "./background";

export const HEALTH_POLL_MS = 10_000;
export const BRAIN_POLL_MS = 30_000;

export function useHealth() {
  return useQuery<HealthData>({
    queryKey: ["health"],
    queryFn: async () => unwrapResult(await apiClient.GET("/v1/health")),
    refetchInterval: HEALTH_POLL_MS,
    retry: 1,
  });
}

export function useBrainStatus() {
  return useQuery<BrainStatusData>({
    queryKey: ["brain-status"],
    queryFn: async () => unwrapResult(await apiClient.GET("/v1/brain/status")),
    refetchInterval: BRAIN_POLL_MS,
    retry: false,
  });
}
