// "Close & finish" with a five-second undo: each slug waits in this store until its time is up,
// then the close is sent. Each pending close keeps the workspace it was asked in, so a close is
// never sent to another workspace after a switch; a switch, a hidden page or the screen going
// away sends every pending close at once.
import { createStore, type Store } from "../../core/store";

export const CLOSE_GRACE_MS = 5000;

export interface PendingClose {
  slug: string;
  workspaceId: string | null;
}

/** Sends one close; `keepAlive` when the page is going away. Rejects with the failure. */
export type SendClose = (close: PendingClose, options: { keepAlive: boolean }) => Promise<void>;

export interface PendingCloses {
  /** The slugs waiting, for the status line's "Closing {slug}" note. */
  readonly pending: Store<readonly PendingClose[]>;
  /** Starts (or restarts) the grace period of a slug. */
  schedule(close: PendingClose): void;
  undo(slug: string): void;
  /** Sends every pending close now (page hidden, screen gone, workspace switch); failures are ignored. */
  flush(options: { keepAlive: boolean }): void;
}

interface Timers {
  set(fn: () => void, ms: number): unknown;
  clear(handle: unknown): void;
}

const realTimers: Timers = { set: (fn, ms) => setTimeout(fn, ms), clear: (h) => clearTimeout(h as ReturnType<typeof setTimeout>) };

/**
 * `onSent` hears how each close sent at its time went (the screen opens the side panel on
 * success, shows the note and reloads the list on failure).
 */
export function createPendingCloses(send: SendClose, onSent: (close: PendingClose, error: unknown | null) => void, timers: Timers = realTimers): PendingCloses {
  const pending = createStore<readonly PendingClose[]>([]);
  const handles = new Map<string, unknown>();

  const drop = (slug: string) => {
    const h = handles.get(slug);
    if (h !== undefined) timers.clear(h);
    handles.delete(slug);
    pending.set(pending.get().filter((c) => c.slug !== slug));
  };

  return {
    pending,
    schedule(close) {
      drop(close.slug);
      handles.set(
        close.slug,
        timers.set(() => {
          drop(close.slug);
          send(close, { keepAlive: false }).then(
            () => onSent(close, null),
            (error: unknown) => onSent(close, error),
          );
        }, CLOSE_GRACE_MS),
      );
      pending.set([...pending.get(), close]);
    },
    undo: drop,
    flush(options) {
      const all = pending.get();
      for (const c of all) drop(c.slug);
      for (const c of all) send(c, options).catch(() => undefined);
    },
  };
}

export const closingNote = (slug: string) => `Closing ${slug}`;
export const closeStartFailure = (slug: string) => `Could not start the close for ${slug}`;
