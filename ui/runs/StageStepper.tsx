import type { TraceStep } from "./records";
import { stepState } from "./status";

interface Props {
  steps: readonly TraceStep[];
  shown: number;
  live: number;
  following: boolean;
  onPick(index: number): void;
  onFollow(): void;
}

/** One pill per stage; picking one shows it, "↡ follow live" returns to the running stage. */
export function StageStepper({ steps, shown, live, following, onPick, onFollow }: Props) {
  return (
    <nav className="stepper" aria-label="Stages">
      {steps.map((s, i) => {
        const state = stepState(s.status);
        const shownState = state === "queued" && i === live ? "run" : state;
        const label = s.action_label || s.action;
        return (
          <span key={`${s.idx}-${i}`} className="stepper__cell">
            <button
              type="button"
              className={`stepper__pill stepper__pill--${shownState}`}
              title={`Show the ${label} terminal`}
              aria-current={i === shown ? "step" : undefined}
              data-state={shownState}
              onClick={() => onPick(i)}
            >
              {label}
            </button>
            <span className="stepper__arrow" aria-hidden="true">
              →
            </span>
          </span>
        );
      })}
      {!following && live !== -1 && (
        <button type="button" className="stepper__follow" title="Follow the live (running) stage" onClick={onFollow}>
          ↡ follow live
        </button>
      )}
    </nav>
  );
}
