// Following one run's events from a view: the stream state, and cache refreshes on key events.
import { useQueryClient } from "@tanstack/react-query";
import { useEffect, useRef, useState } from "react";
import { openRunEventStream } from "./eventStream";
import { invalidationsFor, type RunEvent } from "./events";
import { initialStreamState, startFollower, type StreamState } from "./follower";
import { runKeys } from "./keys";

interface Held {
  runId: string | null;
  state: StreamState;
}

/**
 * Follows the run's event stream while `enabled`. Changing `reconnectKey` reconnects, resuming after
 * the last accepted event; a different run starts afresh.
 */
export function useRunEvents(runId: string | null | undefined, enabled = true, reconnectKey = 0): StreamState {
  const cache = useQueryClient();
  const id = runId || null;
  const [held, setHeld] = useState<Held>({ runId: id, state: initialStreamState });
  // The latest state, read when a new connection starts so it resumes where the last one stopped.
  const latest = useRef<Held>(held);

  useEffect(() => {
    if (!id || !enabled) return;
    const start = latest.current.runId === id ? { ...latest.current.state, conn: "connecting" as const } : initialStreamState;
    const publish = (state: StreamState) => {
      latest.current = { runId: id, state };
      setHeld(latest.current);
    };
    publish(start);
    const received = (event: RunEvent) => {
      for (const which of invalidationsFor(event.type)) {
        const key = which === "detail" ? runKeys.detail(id) : runKeys.trace(id);
        void cache.invalidateQueries({ queryKey: key, exact: true });
      }
    };
    return startFollower(start, (lastEventId, handlers) => openRunEventStream(id, handlers, { lastEventId }), publish, received);
  }, [id, enabled, reconnectKey, cache]);

  return held.runId === id ? held.state : initialStreamState;
}
