// Hands a fast-changing value to a view at most once per drawn frame: many events arriving between
// two frames cost one render, with the newest value.

export interface LatestPerFrame<T> {
  /** Keeps `value` as the newest; delivers it on the next frame. */
  push(value: T): void;
  /** Delivers the newest value now, when one is waiting. */
  flush(): void;
  /** Drops a waiting value. */
  cancel(): void;
}

type Schedule = (run: () => void) => () => void;

/** The next animation frame where there is one, else a frame's worth of time. */
const nextFrame: Schedule = (run) => {
  if (typeof requestAnimationFrame === "function") {
    const id = requestAnimationFrame(run);
    return () => cancelAnimationFrame(id);
  }
  const id = setTimeout(run, 16);
  return () => clearTimeout(id);
};

export function latestPerFrame<T>(deliver: (value: T) => void, schedule: Schedule = nextFrame): LatestPerFrame<T> {
  let waiting: { value: T } | null = null;
  let unschedule: (() => void) | null = null;
  const flush = () => {
    unschedule?.();
    unschedule = null;
    const w = waiting;
    waiting = null;
    if (w) deliver(w.value);
  };
  return {
    push(value) {
      waiting = { value };
      unschedule ??= schedule(flush);
    },
    flush,
    cancel() {
      unschedule?.();
      unschedule = null;
      waiting = null;
    },
  };
}
