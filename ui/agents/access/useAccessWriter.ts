// Writes access changes one after another. A change shows at once as the resource's pending
// mode, so a quick second press cycles on from what the operator already chose instead of
// re-sending it; every answer replaces the cached document in order.
import { useCallback, useRef, useState } from "react";
import { useSetAgentAccess } from "../queries";
import type { AccessDocument, AccessMode, AccessResource } from "../records";
import { modeOf } from "./levels";

const keyOf = (track: string, resource: string) => `${track}\u0000${resource}`;

export function useAccessWriter(agentId: string, doc: AccessDocument | undefined) {
  const mutation = useSetAgentAccess(agentId);
  const [pending, setPending] = useState<Record<string, AccessMode>>({});
  const [error, setError] = useState<unknown>(null);
  const chain = useRef<Promise<unknown>>(Promise.resolve());

  const modeNow = useCallback(
    (track: string, resource: string): AccessMode => pending[keyOf(track, resource)] ?? modeOf(doc, track, resource),
    [pending, doc],
  );

  const send = useCallback(
    (track: string, resource: string, mode: AccessMode): Promise<boolean> => {
      const key = keyOf(track, resource);
      setPending((p) => ({ ...p, [key]: mode }));
      setError(null);
      const done = chain.current.then(async () => {
        try {
          await mutation.mutateAsync({ project: track, resource, mode });
          return true;
        } catch (e) {
          setError(e);
          return false;
        } finally {
          setPending((p) => {
            if (p[key] !== mode) return p;
            const rest = { ...p };
            delete rest[key];
            return rest;
          });
        }
      });
      chain.current = done;
      return done;
    },
    [mutation],
  );

  /** Sets every resource in turn; the first failure stops the rest. */
  const setAll = useCallback(
    async (track: string, resources: readonly AccessResource[], mode: AccessMode) => {
      for (const r of resources) {
        if (!(await send(track, r.name, mode))) return;
      }
    },
    [send],
  );

  return { modeNow, send, setAll, error, clearError: () => setError(null) };
}
