// Following one run's event stream: resume, de-duplication and the bounded reconnect schedule.
import type { RunEvent } from "./events";
import { applyRunEvent, emptyTranscript, type RunTranscript } from "./transcript";
import { failureText } from "../core/failureText";

export type StreamConn = "connecting" | "open" | "reconnecting" | "error" | "closed";

export interface StreamState {
  conn: StreamConn;
  lastEventId?: number;
  transcript: RunTranscript;
  lastError: string | null;
}

export interface StreamHandlers {
  onOpen(): void;
  onEvent(event: RunEvent): void;
  onClose(): void;
  onError(error: unknown): void;
}

/** Opens one connection resuming after `lastEventId`; returns its cancel operation. */
export type OpenStream = (lastEventId: number | undefined, handlers: StreamHandlers) => () => void;

export const MAX_RECONNECTS = 6;

/** 1, 2, 4, 8, 15 and 15 seconds for reconnections 1 to 6. */
export function reconnectDelay(attempt: number): number {
  return Math.min(1000 * 2 ** (attempt - 1), 15_000);
}

export const initialStreamState: StreamState = Object.freeze({ conn: "connecting", transcript: emptyTranscript, lastError: null });

/**
 * One follower per connection run: it opens the stream, folds accepted events that are newer than
 * the last one, reports every received event (repeats too) for cache refreshes, and reconnects after
 * failures until six reconnections have been made since the last successful open.
 */
export function startFollower(
  start: StreamState,
  open: OpenStream,
  onState: (s: StreamState) => void,
  onReceived: (event: RunEvent) => void,
): () => void {
  let state = start;
  let disposed = false;
  let failures = 0;
  let cancel: (() => void) | null = null;
  let timer: ReturnType<typeof setTimeout> | null = null;

  const set = (next: StreamState) => {
    state = next;
    onState(next);
  };

  const connect = () => {
    timer = null;
    cancel = open(state.lastEventId, {
      onOpen() {
        if (disposed) return;
        failures = 0;
        set({ ...state, conn: "open", lastError: null });
      },
      onEvent(event) {
        if (disposed) return;
        onReceived(event);
        if (state.lastEventId !== undefined && event.id <= state.lastEventId) return;
        set({ ...state, transcript: applyRunEvent(state.transcript, event), lastEventId: event.id });
      },
      onClose() {
        if (disposed) return;
        set({ ...state, conn: "closed" });
      },
      onError(error) {
        if (disposed) return;
        if (failures >= MAX_RECONNECTS) {
          const message = failureText(error, "Event stream failed");
          set({ ...state, conn: "error", lastError: message });
          return;
        }
        failures += 1;
        set({ ...state, conn: "reconnecting" });
        timer = setTimeout(connect, reconnectDelay(failures));
      },
    });
  };

  connect();
  return () => {
    disposed = true;
    if (timer !== null) clearTimeout(timer);
    cancel?.();
    set({ ...state, conn: "closed" });
  };
}
