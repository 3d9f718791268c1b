// Reading one run's server-sent event stream over fetch, with the session's bearer token.
import { SERVICE_BASE_URL } from "../core/config";
import { plainFetch } from "../core/fetch";
import { authHeaders } from "../core/session";
import { RunEventDecoder } from "./events";
import type { StreamHandlers } from "./follower";

export interface RunEventStreamOptions {
  lastEventId?: number;
  /** An outside cancellation, combined with the stream's own. */
  signal?: AbortSignal;
}

/** Opens GET /v1/runs/{id}/events and hands accepted events to the handlers; returns the cancel operation. */
export function openRunEventStream(runId: string, handlers: StreamHandlers, options: RunEventStreamOptions = {}): () => void {
  const own = new AbortController();
  const signal = options.signal ? AbortSignal.any([own.signal, options.signal]) : own.signal;
  const headers = new Headers({ Accept: "text/event-stream" });
  for (const [name, value] of authHeaders()) headers.set(name, value);
  if (options.lastEventId !== undefined) headers.set("Last-Event-ID", String(options.lastEventId));

  void (async () => {
    try {
      const res = await plainFetch(`${SERVICE_BASE_URL}/v1/runs/${encodeURIComponent(runId)}/events`, { headers, signal, cache: "no-store" });
      if (!res.ok || !res.body) {
        await res.body?.cancel().catch(() => undefined);
        handlers.onError(new Error(`SSE connect failed: ${res.status} ${res.statusText}`));
        return;
      }
      handlers.onOpen();
      const decoder = new RunEventDecoder();
      const reader = res.body.getReader();
      for (;;) {
        const { done, value } = await reader.read();
        if (done) break;
        for (const event of decoder.push(value)) handlers.onEvent(event);
      }
      for (const event of decoder.end()) handlers.onEvent(event);
      if (!signal.aborted) handlers.onClose();
    } catch (error) {
      if (signal.aborted) return;
      handlers.onError(error);
    }
  })();

  return () => own.abort();
}
