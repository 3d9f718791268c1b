import { useEffect, useRef, type RefObject } from "react";
import type { TouchPoint } from "./gestures";

const point = (t: Touch): TouchPoint => ({ x: t.clientX, y: t.clientY });

/**
 * Calls `onSwipe` at most once per touch on `ref`, when `recognise` accepts the touch's start and
 * its current point. The listeners are passive, so scrolling is never held up.
 */
export function useSwipe(ref: RefObject<HTMLElement | null>, recognise: (start: TouchPoint, now: TouchPoint, el: HTMLElement) => boolean, onSwipe: () => void): void {
  const latest = useRef({ recognise, onSwipe });
  useEffect(() => {
    latest.current = { recognise, onSwipe };
  });
  useEffect(() => {
    const el = ref.current;
    if (!el) return;
    let start: TouchPoint | null = null;
    let done = false;
    const onStart = (e: TouchEvent) => {
      start = e.touches.length === 1 ? point(e.touches[0]) : null;
      done = false;
    };
    const onMove = (e: TouchEvent) => {
      if (!start || done || e.touches.length !== 1) return;
      if (latest.current.recognise(start, point(e.touches[0]), el)) {
        done = true;
        latest.current.onSwipe();
      }
    };
    const onEnd = () => {
      start = null;
    };
    const passive = { passive: true } as const;
    el.addEventListener("touchstart", onStart, passive);
    el.addEventListener("touchmove", onMove, passive);
    el.addEventListener("touchend", onEnd, passive);
    el.addEventListener("touchcancel", onEnd, passive);
    return () => {
      el.removeEventListener("touchstart", onStart);
      el.removeEventListener("touchmove", onMove);
      el.removeEventListener("touchend", onEnd);
      el.removeEventListener("touchcancel", onEnd);
    };
  }, [ref]);
}
