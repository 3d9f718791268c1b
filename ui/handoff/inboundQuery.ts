// The inbound list in the query cache: one key for the shell's pending count and the inbound
// dialog, so both always show the same answer.
import type { QueryClient } from "@tanstack/react-query";
import type { InboundPacket } from "./packet";
import { handoffWire, type InboundAnswer } from "./wire";

export const inboundKey = (principal: string | null) => ["handoff", "inbound", principal] as const;

/** Asks only with a readable principal and an active workspace. */
export function inboundQuery(principal: string | null, workspace: string | null) {
  return {
    queryKey: inboundKey(principal),
    queryFn: ({ signal }: { signal?: AbortSignal }) => handoffWire.inbound(principal ?? "", signal),
    enabled: principal !== null && workspace !== null,
    staleTime: 0,
    retry: false,
  };
}

/** Puts the service's answer for one packet into the cached list and recounts what is pending. */
export function replaceInbound(cache: QueryClient, principal: string, packet: InboundPacket): void {
  cache.setQueryData<InboundAnswer>(inboundKey(principal), (old) => {
    if (!old) return old;
    const items = old.items.map((p) => (p.packet_id === packet.packet_id ? packet : p));
    return { items, pending_count: items.filter((p) => p.status === "pending").length };
  });
}
