import { useQuery } from "@tanstack/react-query";
import { useState } from "react";
import { fetchMe } from "../auth/authApi";
import { inboundQuery } from "../handoff/inboundQuery";
import { useHandoffIdentity } from "../handoff/useIdentity";

export const INBOUND_POLL_MS = 15_000;

/** The signed-in user's profile, loaded once per cache; failures are simply no profile. */
export function useProfile(enabled: boolean) {
  return useQuery({ queryKey: ["auth", "me"], queryFn: fetchMe, staleTime: Infinity, retry: false, enabled });
}

/**
 * How many inbound hand-offs wait for the current principal, read from the token's own `sub`;
 * 0 when signed out, on failure, or while there is no readable principal or active workspace
 * (then nothing is polled).
 */
export function useInboundCount(signedIn: boolean) {
  const { principal, workspace } = useHandoffIdentity();
  const active = signedIn && principal !== null && workspace !== null;
  const query = useQuery({ ...inboundQuery(principal, workspace), enabled: active, refetchInterval: INBOUND_POLL_MS });
  const count = active && !query.isError ? (query.data?.pending_count ?? 0) : 0;
  return {
    count,
    repoll: () => {
      if (active) void query.refetch();
    },
  };
}

/**
 * The inbound dialog's open flag with the count it shows: opening and closing it re-poll the
 * count at once, as does a change made inside it (`changed`).
 */
export function useInboundDialog() {
  const inbound = useInboundCount(true);
  const [open, setOpen] = useState(false);
  return {
    count: inbound.count,
    open,
    show: () => {
      setOpen(true);
      inbound.repoll();
    },
    close: () => {
      setOpen(false);
      inbound.repoll();
    },
    changed: inbound.repoll,
  };
}
