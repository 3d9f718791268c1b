// Reading one flow record of the workspace.
import { useQuery } from "@tanstack/react-query";
import { apiClient, unwrapResult } from "../core/apiClient";
import type { components } from "../core/api-types";

export type FlowRecord = components["schemas"]["FlowRecord"];

export const flowKeys = {
  all: ["flows"] as const,
  detail: (flowId: string | null | undefined) => ["flows", "detail", flowId || "none"] as const,
};

export async function fetchFlow(flowId: string, signal?: AbortSignal): Promise<FlowRecord> {
  return unwrapResult(await apiClient.GET("/v1/flows/{id}", { params: { path: { id: flowId } }, signal }));
}

/** The flow record; enabled only with a flow id. */
export function useFlowRecord(flowId: string | null | undefined) {
  return useQuery({
    queryKey: flowKeys.detail(flowId),
    queryFn: ({ signal }) => fetchFlow(flowId!, signal),
    enabled: !!flowId,
  });
}
