// The flow wire: the workspace's flows, one flow, saving (create or update,
// then the optional attach to an epic) and deleting.
import { useMutation, useQuery, useQueryClient } from "@tanstack/react-query";
import { apiClient, unwrapResult } from "../core/apiClient";
import { isProblemError } from "../core/problem";
import { fetchFlow, flowKeys as recordKeys, type FlowRecord } from "./flowRecord";
import type { FlowDoc } from "./graph/flowDoc";

export const flowKeys = {
  ...recordKeys,
  library: ["flows", "library"] as const,
  epic: (epic: string) => ["flows", "epic", epic] as const,
};

export async function listFlows(epic: string | null, signal?: AbortSignal): Promise<FlowRecord[]> {
  const query = epic === null ? undefined : { epic };
  const data = unwrapResult(await apiClient.GET("/v1/flows", { params: { query }, signal }));
  return data.flows ?? [];
}

const graphOf = (doc: FlowDoc) => ({ nodes: doc.nodes, edges: doc.edges }) as unknown as FlowRecord["graph"];

export async function createFlow(doc: FlowDoc): Promise<FlowRecord> {
  return unwrapResult(
    await apiClient.POST("/v1/flows", { body: { title: doc.title, graph: graphOf(doc), schema_version: 1, visibility: "private" } }),
  );
}

export async function updateFlow(flowId: string, doc: FlowDoc): Promise<FlowRecord> {
  return unwrapResult(await apiClient.PUT("/v1/flows/{id}", { params: { path: { id: flowId } }, body: { title: doc.title, graph: graphOf(doc) } }));
}

export async function attachFlowToEpic(epic: string, flowId: string): Promise<void> {
  const { error, response } = await apiClient.POST("/v1/epics/{epic}/flows", { params: { path: { epic } }, body: { flow_id: flowId } });
  if (error !== undefined || !response.ok) unwrapResult({ error: error ?? response.statusText, response });
}

export async function deleteFlow(flowId: string): Promise<void> {
  const { error, response } = await apiClient.DELETE("/v1/flows/{id}", { params: { path: { id: flowId } } });
  if (error !== undefined || !response.ok) unwrapResult({ error: error ?? response.statusText, response });
}

/**
 * Saves the flow: an update when it has an id, else a create. A flow deleted
 * elsewhere in the meantime is created anew rather than failing every save.
 * Then, with an epic, attaches it; a failed attach does not undo the save.
 */
export async function saveFlow(flowId: string | null, doc: FlowDoc, epic: string | null): Promise<FlowRecord> {
  let saved: FlowRecord;
  if (flowId === null) {
    saved = await createFlow(doc);
  } else {
    try {
      saved = await updateFlow(flowId, doc);
    } catch (e) {
      if (!isProblemError(e) || e.httpStatus !== 404) throw e;
      saved = await createFlow(doc);
    }
  }
  if (epic !== null) await attachFlowToEpic(epic, saved.flow_id).catch(() => undefined);
  return saved;
}

export function useFlowLibrary() {
  return useQuery({ queryKey: flowKeys.library, queryFn: ({ signal }) => listFlows(null, signal) });
}

export function useEpicFlows(epic: string, enabled = true) {
  return useQuery({ queryKey: flowKeys.epic(epic), queryFn: ({ signal }) => listFlows(epic, signal), enabled });
}

export function useFlow(flowId: string | null | undefined) {
  return useQuery({ queryKey: flowKeys.detail(flowId), queryFn: ({ signal }) => fetchFlow(flowId!, signal), enabled: !!flowId });
}

export interface SaveFlowInput {
  flowId: string | null;
  doc: FlowDoc;
  epic: string | null;
}

export function useSaveFlow() {
  const client = useQueryClient();
  return useMutation({
    mutationFn: ({ flowId, doc, epic }: SaveFlowInput) => saveFlow(flowId, doc, epic),
    onSuccess: (record, { flowId, epic }) => {
      void client.invalidateQueries({ queryKey: flowKeys.library });
      if (flowId !== null && flowId !== record.flow_id) client.removeQueries({ queryKey: flowKeys.detail(flowId) });
      client.setQueryData(flowKeys.detail(record.flow_id), record);
      if (epic !== null) void client.invalidateQueries({ queryKey: flowKeys.epic(epic) });
    },
  });
}

export function useDeleteFlow() {
  const client = useQueryClient();
  return useMutation({
    mutationFn: (flowId: string) => deleteFlow(flowId),
    onSuccess: (_done, flowId) => {
      client.removeQueries({ queryKey: flowKeys.detail(flowId) });
      void client.invalidateQueries({ queryKey: flowKeys.library });
    },
  });
}
