// The stored events of one agent channel, gathered for a displayed frame's time and handed to the
// feed together: a fast stream is folded once per frame instead of once per event. Whatever else
// the channel says (a control frame, a raw line, a state) flushes them first, so order holds.
import type { StoredFrame } from "./feedStore";

/** How long events are gathered: about one displayed frame. */
export const BATCH_MS = 16;

/** Runs `fn` later; returns how to cancel it. */
export type Later = (fn: () => void) => () => void;

const afterBatch: Later = (fn) => {
  const timer = setTimeout(fn, BATCH_MS);
  return () => clearTimeout(timer);
};

export function createFrameBatch(apply: (frames: StoredFrame[]) => void, later: Later = afterBatch) {
  let frames: StoredFrame[] = [];
  let cancel: (() => void) | null = null;
  const flush = () => {
    cancel?.();
    cancel = null;
    if (frames.length === 0) return;
    const out = frames;
    frames = [];
    apply(out);
  };
  return {
    push(frame: StoredFrame) {
      frames.push(frame);
      cancel ??= later(flush);
    },
    /** Hands over what is gathered now. */
    flush,
    /** Forgets what is gathered (the channel is gone; the feed's cursor is still before it). */
    drop() {
      cancel?.();
      cancel = null;
      frames = [];
    },
  };
}

export type FrameBatch = ReturnType<typeof createFrameBatch>;
