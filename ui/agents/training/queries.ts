// The training wire: an agent's rounds and the proposal of a round.
import { useMutation, useQuery, useQueryClient } from "@tanstack/react-query";
import { useRef } from "react";
import { apiClient, unwrapResult } from "../../core/apiClient";
import { agentKeys } from "../keys";
import { attemptFor, type Attempt } from "./attempt";
import type { TrainingRound } from "./records";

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
