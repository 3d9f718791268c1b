// The heat map of every step and the phase blocks of the run timeline.
import { useState } from "react";
import { agentRoster } from "../agentRoster";
import type { TraceStep } from "../records";
import { Spinner } from "../ToolViews";
import { stepLabel, stepWho, tooltipPlace, type Phase, type TimelineState } from "./timelineRules";

interface HeatmapProps {
  steps: readonly TraceStep[];
  states: readonly TimelineState[];
  selected: number | null;
  onJump: (index: number) => void;
}

export function StepHeatmap({ steps, states, selected, onJump }: HeatmapProps) {
  const [tip, setTip] = useState<{ index: number; left: number; top: number } | null>(null);
  const tipStep = tip ? steps[tip.index] : undefined;
  return (
    <div className="heatmap" role="group" aria-label="Steps at a glance">
      {steps.map((step, i) => (
        <button
          key={`${step.idx}-${i}`}
          type="button"
          className={`heatmap__cell heatmap__cell--${states[i]}`}
          aria-pressed={selected === i}
          aria-label={`${stepLabel(step)} — ${states[i]}`}
          onClick={() => onJump(i)}
          onMouseMove={(e) => setTip({ index: i, ...tooltipPlace({ x: e.clientX, y: e.clientY }, window.innerWidth) })}
          onMouseLeave={() => setTip(null)}
        />
      ))}
      {tip && tipStep && (
        <div className="heatmap__tip" role="tooltip" style={{ left: tip.left, top: tip.top }}>
          <b>{stepLabel(tipStep)}</b>
          <span>{stepWho(tipStep)}</span>
        </div>
      )}
    </div>
  );
}

interface PhaseProps {
  number: number;
  phase: Phase;
  steps: readonly TraceStep[];
  states: readonly TimelineState[];
  state: TimelineState;
  open: boolean;
  highlighted: number | null;
  onToggle: () => void;
  rowRef: (index: number, el: HTMLLIElement | null) => void;
}

export function PhaseBlock({ number, phase, steps, states, state, open, highlighted, onToggle, rowRef }: PhaseProps) {
  const own = states.slice(phase.base, phase.base + phase.count);
  const done = own.filter((s) => s === "done").length;
  const running = own.filter((s) => s === "run").length;
  const share = (n: number) => `${phase.count === 0 ? 0 : (n / phase.count) * 100}%`;
  const bodyId = `phase-${number}`;
  return (
    <section className={`phase phase--${state}`}>
      <button type="button" className="phase__head" aria-expanded={open} aria-controls={bodyId} onClick={onToggle}>
        <span className="phase__number">{number}</span>
        <span className="phase__name">{phase.name}</span>
        <span className="phase__subtitle">{phase.subtitle}</span>
        <span className="phase__count">
          {done}/{phase.count}
        </span>
        <span className="timeline-bar" aria-hidden="true">
          <span className="timeline-bar__done" style={{ width: share(done) }} />
          <span className="timeline-bar__run" style={{ width: share(running) }} />
        </span>
        <span className={`phase__chip phase__chip--${state}`}>{state}</span>
        <span className="phase__chevron" aria-hidden="true">
          {open ? "▾" : "▸"}
        </span>
      </button>
      {open && (
        <ol id={bodyId} className="phase__rows">
          {steps.slice(phase.base, phase.base + phase.count).map((step, k) => {
            const i = phase.base + k;
            const roster = agentRoster(step.routed_to);
            const st = states[i];
            return (
              <li key={`${step.idx}-${i}`} ref={(el) => rowRef(i, el)} className={`phase-row phase-row--${st}${highlighted === i ? " phase-row--highlight" : ""}`} aria-current={highlighted === i ? "true" : undefined}>
                <span className="phase-row__number">{i + 1}</span>
                <span className="phase-row__avatar" style={{ background: roster.colour }} aria-hidden="true">
                  {roster.initials}
                </span>
                <span className="phase-row__text">
                  <span className="phase-row__label" title={stepLabel(step)}>
                    {stepLabel(step)}
                  </span>
                  <span className="phase-row__who">{stepWho(step)}</span>
                </span>
                <span className="phase-row__end">
                  {st === "run" ? <Spinner label="running" /> : st === "failed" ? "failed" : st === "done" && step.latency_ms !== null ? `${(step.latency_ms / 1000).toFixed(1)}s` : null}
                </span>
              </li>
            );
          })}
        </ol>
      )}
    </section>
  );
}
