import { useEffect, useRef, useState } from "react";
import { easeOutCubic, gaugeDuration, gaugeLabel, gaugeValue, HOT_AT } from "./gauge";

export interface GaugeProps {
  pct: number;
  estimated: boolean;
  draining: boolean;
  chatId: string;
}

/** How full the model's context is; the number counts up to each new value. */
export function ContextGauge({ pct, estimated, draining, chatId }: GaugeProps) {
  const target = gaugeValue(pct, draining);
  const [shown, setShown] = useState(0);
  const shownRef = useRef(0);
  const lastChat = useRef<string | null>(null);

  useEffect(() => {
    const from = lastChat.current === chatId ? shownRef.current : 0;
    lastChat.current = chatId;
    const duration = gaugeDuration(from);
    const start = performance.now();
    let frame = 0;
    const step = (now: number) => {
      const t = (now - start) / duration;
      const value = Math.round(from + (target - from) * easeOutCubic(t));
      shownRef.current = value;
      setShown(value);
      if (t < 1) frame = requestAnimationFrame(step);
    };
    frame = requestAnimationFrame(step);
    return () => cancelAnimationFrame(frame);
  }, [target, chatId]);

  const hot = target >= HOT_AT && !draining;
  const hint = estimated && !draining ? "estimated — no model turn yet" : "context used";
  return (
    <span
      className={hot ? "ctx-gauge ctx-gauge--hot" : "ctx-gauge"}
      role="meter"
      aria-label="Context used"
      aria-valuemin={0}
      aria-valuemax={100}
      aria-valuenow={target}
      aria-valuetext={gaugeLabel(target, estimated, draining)}
      title={hint}
    >
      <span className="ctx-gauge__track" aria-hidden="true">
        <span className="ctx-gauge__fill" style={{ width: `${shown}%` }} />
      </span>
      <span className="ctx-gauge__num" aria-hidden="true">
        {gaugeLabel(shown, estimated, draining)}
      </span>
    </span>
  );
}
