import { useEffect, useState } from "react";
import { Icon } from "../shell/Icon";
import { useLatest } from "./useLatest";
import { COMPACTION_STEPS, compactionFrame, DONE_AT_MS, FINISH_AT_MS, foldedCount, STEP_AT_MS } from "./compaction";

/**
 * The staged compaction panel. Its timeline runs first and `onFinished` fires at its end, where
 * the request is made; a panel that goes away before then requests nothing.
 */
export function CompactionProgress({ messages, onFinished }: { messages: number; onFinished: () => void }) {
  const [elapsed, setElapsed] = useState(0);
  const finished = useLatest(onFinished);

  useEffect(() => {
    const timers = [...STEP_AT_MS, DONE_AT_MS].map((at) => setTimeout(() => setElapsed(at), at));
    timers.push(setTimeout(() => finished.current(), FINISH_AT_MS));
    return () => timers.forEach(clearTimeout);
  }, [finished]);

  const folded = foldedCount(messages);
  const frame = compactionFrame(elapsed, folded);
  return (
    <section className="compaction" aria-label="Compaction" aria-live="polite">
      <div className="compaction__head">
        <Icon name="compact" className="compaction__icon" />
        <div>
          <div className="compaction__title">{frame.title}</div>
          <div className="compaction__sub">{frame.subtitle}</div>
        </div>
        <span className="compaction__pct">{frame.pct}%</span>
      </div>
      <div className="compaction__bar" aria-hidden="true">
        <span style={{ width: `${frame.pct}%` }} />
      </div>
      <ol className="compaction__steps">
        {COMPACTION_STEPS.map((step, i) => {
          const state = frame.done[i] ? "done" : frame.active === i ? "active" : "waiting";
          return (
            <li key={step.title} className={`compaction__step compaction__step--${state}`}>
              <span className="compaction__dot" aria-hidden="true">
                {state === "done" ? <Icon name="check" /> : null}
              </span>
              <span className="compaction__step-title">{step.title}</span>
              <span className="compaction__note">{step.note(folded)}</span>
            </li>
          );
        })}
      </ol>
    </section>
  );
}
