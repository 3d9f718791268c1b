// Handing a fast-changing value to a view at most once per displayed frame.
//
// A stream can fold hundreds of events a second; drawing after each would keep the page thread
// busy with renders nobody sees. Ordinary changes wait for the next frame (or a short timer, for
// a hidden page where frames stop); urgent ones (the connection state) go out at once, carrying
// whatever was waiting, so no state the operator should see is ever skipped.

export interface FrameScheduler {
  request(run: () => void): () => void;
}

/** The next animation frame, or after `fallbackMs` if no frame comes (a hidden page). */
export function browserFrames(fallbackMs = 100): FrameScheduler {
  return {
    request(run) {
      let done = false;
      const once = () => {
        if (done) return;
        done = true;
        if (frame !== null) cancelAnimationFrame(frame);
        clearTimeout(timer);
        run();
      };
      const frame = typeof requestAnimationFrame === "function" ? requestAnimationFrame(once) : null;
      const timer = setTimeout(once, fallbackMs);
      return () => {
        done = true;
        if (frame !== null) cancelAnimationFrame(frame);
        clearTimeout(timer);
      };
    },
  };
}

export interface HandOver<T> {
  /** Offers the newest value; `urgent` delivers it (and nothing older) at once. */
  offer(value: T, urgent: boolean): void;
  /** Drops a value still waiting for its frame. */
  cancel(): void;
}

export function frameHandOver<T>(deliver: (value: T) => void, frames: FrameScheduler = browserFrames()): HandOver<T> {
  let waiting: { value: T } | null = null;
  let cancelFrame: (() => void) | null = null;
  const flush = () => {
    cancelFrame = null;
    if (waiting === null) return;
    const { value } = waiting;
    waiting = null;
    deliver(value);
  };
  return {
    offer(value, urgent) {
      waiting = { value };
      if (urgent) {
        cancelFrame?.();
        flush();
        return;
      }
      cancelFrame ??= frames.request(flush);
    },
    cancel() {
      cancelFrame?.();
      cancelFrame = null;
      waiting = null;
    },
  };
}
