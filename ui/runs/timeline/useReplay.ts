// The timeline's replay clock: seconds from 0 to the recorded total, animated once per
// displayed frame, then cleared. Cancelled when the screen closes.
import { useCallback, useEffect, useRef, useState } from "react";
import { replayDurationMs } from "./timelineRules";

export function useReplay(total: number): { clock: number | null; start: () => void } {
  const [clock, setClock] = useState<number | null>(null);
  const frame = useRef<number | null>(null);
  const stop = () => {
    if (frame.current !== null) cancelAnimationFrame(frame.current);
    frame.current = null;
  };
  useEffect(() => stop, []);
  const start = useCallback(() => {
    if (total <= 0) return;
    stop();
    const duration = replayDurationMs(total);
    const began = performance.now();
    const tick = (now: number) => {
      const t = Math.min(1, Math.max(0, (now - began) / duration));
      if (t >= 1) {
        frame.current = null;
        setClock(null);
        return;
      }
      setClock(t * total);
      frame.current = requestAnimationFrame(tick);
    };
    setClock(0);
    frame.current = requestAnimationFrame(tick);
  }, [total]);
  return { clock, start };
}
