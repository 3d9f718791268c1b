// Following one run's events from a view: the stream state, and cache refreshes on key events.
import { useQueryClient } from "@tanstack/react-query";
import { useEffect, useRef, useState } from "react";
import { openRunEventStream } from "./eventStream";
import { invalidationsFor, type RunEvent } from "./events";
import { initialStreamState, startFollower, type StreamState } from "./follower";
import { frameHandOver } from "./frameHandOver";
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
    // The view gets the transcript once per frame; a change of connection state at once.
    let shown = start;
    const handOver = frameHandOver<Held>((next) => {
      shown = next.state;
      setHeld(next);
    });
    const publish = (state: StreamState) => {
      latest.current = { runId: id, state };
      handOver.offer(latest.current, state.conn !== shown.conn || state.lastError !== shown.lastError);
    };
    latest.current = { runId: id, state: start };
    setHeld(latest.current);
    const received = (event: RunEvent) => {
      for (const which of invalidationsFor(event.type)) {
        const key = which === "detail" ? runKeys.detail(id) : runKeys.trace(id);
        void cache.invalidateQueries({ queryKey: key, exact: true });
      }
    };
    const stop = startFollower(start, (lastEventId, handlers) => openRunEventStream(id, handlers, { lastEventId }), publish, received);
    return () => {
      stop();
      handOver.cancel();
    };
  }, [id, enabled, reconnectKey, cache]);

  return held.runId === id ? held.state : initialStreamState;
}
