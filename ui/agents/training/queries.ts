// The training wire: the agent's detail, its rounds and the proposal of a round.
import { useMutation, useQuery, useQueryClient } from "@tanstack/react-query";
import { useRef } from "react";
import { apiClient, unwrapResult } from "../../core/apiClient";
import { SERVICE_BASE_URL } from "../../core/config";
import { serviceFetch } from "../../core/fetch";
import { ProblemError, isProblemDocument } from "../../core/problem";
import { agentKeys } from "../knowledge/keys";
import { attemptFor, type Attempt } from "./attempt";
import type { AgentDetail, TrainingRound } from "./records";

export function useAgentDetail(agentId: string | null | undefined) {
  return useQuery<AgentDetail>({
    queryKey: agentKeys.detail(agentId),
    queryFn: async ({ signal }) => {
      const res = await serviceFetch(`${SERVICE_BASE_URL}/v1/agents/${encodeURIComponent(agentId!)}`, { signal });
      const body: unknown = await res.json().catch(() => null);
      if (!res.ok) {
        if (isProblemDocument(body)) throw new ProblemError(body, res.status, null);
        throw new Error(`agent detail failed (${res.status})`);
      }
      return body as AgentDetail;
    },
    enabled: !!agentId,
  });
}

export function useTrainingRounds(agentId: string | null | undefined) {
  return useQuery<TrainingRound[]>({
    queryKey: agentKeys.trainingRounds(agentId),
    queryFn: async ({ signal }) => {
      const data = unwrapResult(
        await apiClient.GET("/v1/agents/{id}/training-rounds", { params: { path: { id: agentId! } }, signal }),
      );
      return Array.isArray(data.training_rounds) ? data.training_rounds : [];
    },
    enabled: !!agentId,
  });
}

/**
 * Proposes a round. Sending the same guidance again after a failure (a retry) reuses the
 * first attempt's Idempotency-Key; a success or a different guidance starts a new one.
 */
export function useProposeTrainingRound(agentId: string) {
  const cache = useQueryClient();
  const pending = useRef<Attempt | null>(null);
  return useMutation({
    mutationFn: async (input: { guidance: string; topic?: string }) => {
      const body = input.topic ? { guidance: input.guidance, topic: input.topic } : { guidance: input.guidance };
      const attempt = attemptFor(pending.current, JSON.stringify(body));
      pending.current = attempt;
      const round = unwrapResult(
        await apiClient.POST("/v1/agents/{id}/training-rounds", {
          params: { path: { id: agentId }, header: { "Idempotency-Key": attempt.key } },
          body,
        }),
      );
      if (pending.current === attempt) pending.current = null;
      return round;
    },
    onSuccess: () => cache.invalidateQueries({ queryKey: agentKeys.trainingRounds(agentId), exact: true }),
  });
}
