// The task brief sheet: the brief and its context, its decomposition by the service into
// routed steps, each step's sub-brief, agent and model, and starting the run.
import { useEffect, useRef, useState } from "react";
import { failureText } from "../../core/failureText";
import "./overview.css";
import { useStore } from "../../core/store";
import { useModal } from "../../shell/trapFocus";
import type { FlowStore } from "../flowStore";
import type { ActionNode, TaskNode } from "../graph/flowDoc";
import { applyFlow, setAgent, setAttach, setBrief, setModel } from "../graph/flowState";
import { planToFlow, type PlanStep } from "../graph/planToFlow";
import { orderedSteps } from "../graph/rules";
import {
  CONTEXT_CHIPS,
  PLANNING_LINE_MS,
  PLANNING_LINES,
  modelButton,
  nextAgent,
  nextModel,
  openingMode,
  planFacts,
  sheetMeta,
  stepPreview,
  tokenEstimate,
  type PlanFacts,
  type SheetMode,
} from "./briefRules";

export type BriefPlan = PlanFacts & { steps: PlanStep[] };

interface Props {
  store: FlowStore;
  onClose: () => void;
  /** Starts the run of the flow as it stands. */
  onStart: () => void;
  /** Asks the service to decompose a brief into routed steps. */
  plan: (brief: string) => Promise<BriefPlan>;
  /** The brief's example text; a template brings its own. */
  placeholder?: string;
}

const PLACEHOLDER = "e.g. Re-run the drift and conformance checks on the open merge request for the billing service and summarise what changed.";

const plannerFailure = (e: unknown) => failureText(e, "Planner unavailable");

/** The sheet while open; mount it only when open. */
export function TaskBriefSheet({ store, onClose, onStart, plan, placeholder = PLACEHOLDER }: Props) {
  const state = useStore(store);
  const panel = useRef<HTMLDivElement>(null);
  useModal(panel, onClose);
  const task = state.flow.nodes.find((n): n is TaskNode => n.type === "task");
  const brief = task?.brief ?? "";
  const steps = orderedSteps(state.flow);
  const [mode, setMode] = useState<SheetMode>(() => openingMode(steps));
  const [failure, setFailure] = useState<string | null>(null);
  const [facts, setFacts] = useState<PlanFacts | null>(null);
  const [openCard, setOpenCard] = useState<string | null>(null);
  const [revealed, setRevealed] = useState(1);
  const attempt = useRef(0);

  useEffect(() => {
    if (mode !== "planning") return;
    const timer = setInterval(() => setRevealed((n) => Math.min(PLANNING_LINES.length, n + 1)), PLANNING_LINE_MS);
    return () => clearInterval(timer);
  }, [mode]);
  useEffect(
    () => () => {
      attempt.current += 1;
    },
    [],
  );

  const decompose = async () => {
    const text = brief.trim();
    if (!text) return;
    const mine = ++attempt.current;
    setFailure(null);
    setRevealed(1);
    setMode("planning");
    try {
      const answer = await plan(text);
      if (mine !== attempt.current) return;
      store.update((s) => applyFlow(s, planToFlow(answer.steps, s.flow.title, brief)));
      const first = orderedSteps(store.get().flow)[0];
      setFacts(answer);
      setOpenCard(first?.id ?? null);
      setMode("steps");
    } catch (e) {
      if (mine !== attempt.current) return;
      setFailure(plannerFailure(e));
      setMode("empty");
    }
  };

  const start = () => {
    onStart();
    onClose();
  };

  return (
    <div className="overlay" onMouseDown={(e) => e.target === e.currentTarget && onClose()}>
      <div ref={panel} className="overlay__panel brief-sheet" role="dialog" aria-modal="true" aria-labelledby="brief-sheet-title">
        <header className="brief-sheet__head">
          <div>
            <h2 id="brief-sheet-title">Task brief</h2>
            <p className="brief-sheet__sub">what this run works on · {state.flow.title}</p>
          </div>
          <button type="button" className="brief-sheet__close" aria-label="Close" onClick={onClose}>
            ✕
          </button>
        </header>
        <div className="brief-sheet__body">
          <div className="brief-sheet__left">
            <label className="brief-sheet__label" htmlFor="brief-sheet-text">
              The task <span>paste a ticket, MR, a question</span>
            </label>
            <textarea
              id="brief-sheet-text"
              className="brief-sheet__text"
              value={brief}
              placeholder={placeholder}
              onChange={(e) => {
                const el = e.currentTarget;
                el.style.height = "auto";
                el.style.height = `${Math.min(460, el.scrollHeight)}px`;
                if (task) store.update((s) => setBrief(s, task.id, el.value));
              }}
            />
            <p className="brief-sheet__label">
              Context <span>Halcyr pulls what it knows</span>
            </p>
            <ul className="brief-sheet__chips" aria-label="Context">
              {(task?.attach ?? []).map((chip, i) => (
                <li key={`${chip.v}-${i}`} className="brief-chip" style={{ borderColor: chip.c }}>
                  {chip.v}
                  <button type="button" aria-label={`Remove ${chip.v}`} onClick={() => task && store.update((s) => setAttach(s, task.id, (task.attach ?? []).filter((_, j) => j !== i)))}>
                    ×
                  </button>
                </li>
              ))}
            </ul>
            <div className="brief-sheet__add">
              {CONTEXT_CHIPS.map(({ button, chip }) => (
                <button key={button} type="button" onClick={() => task && store.update((s) => setAttach(s, task.id, [...(task.attach ?? []), chip]))}>
                  {button}
                </button>
              ))}
            </div>
          </div>
          <div className="brief-sheet__right">
            {mode === "empty" && (
              <div className="brief-sheet__empty">
                <p>Write the brief, then let Halcyr decompose it — real task-type classification and per-step model routing — into steps you can tune one by one.</p>
                {failure && (
                  <p className="brief-sheet__failure" role="alert">
                    Planner unavailable — {failure}. Retry, or build steps by hand.
                  </p>
                )}
                <button type="button" className="brief-sheet__decompose" disabled={brief.trim() === ""} onClick={() => void decompose()}>
                  <strong>Decompose with Halcyr</strong>
                  <span>classify &amp; route the steps · you review each</span>
                </button>
              </div>
            )}
            {mode === "planning" && (
              <div className="brief-sheet__planning" role="status">
                <p>Planning…</p>
                <ol>
                  {PLANNING_LINES.slice(0, revealed).map((line, i) => (
                    <li key={line} className={i < revealed - 1 ? "brief-sheet__line--done" : undefined}>
                      {line}…
                    </li>
                  ))}
                </ol>
              </div>
            )}
            {mode === "steps" && (
              <StepCards
                store={store}
                steps={steps}
                facts={facts}
                openCard={openCard}
                onToggle={(id) => setOpenCard((o) => (o === id ? null : id))}
                onReplan={() => void decompose()}
              />
            )}
          </div>
        </div>
        <footer className="brief-sheet__foot">
          <button type="button" onClick={onClose}>
            ◂ Back to editor
          </button>
          <span className="brief-sheet__meta">{sheetMeta(brief, steps)}</span>
          <button type="button" className="brief-sheet__run" disabled={brief.trim() === ""} onClick={start}>
            Run this brief
          </button>
        </footer>
      </div>
    </div>
  );
}

interface CardsProps {
  store: FlowStore;
  steps: ActionNode[];
  facts: PlanFacts | null;
  openCard: string | null;
  onToggle: (id: string) => void;
  onReplan: () => void;
}

function StepCards({ store, steps, facts, openCard, onToggle, onReplan }: CardsProps) {
  const { agents, catalog } = useStore(store);
  return (
    <div className="brief-steps">
      <p className="brief-steps__head">
        Halcyr split it into {steps.length} steps{facts ? planFacts(facts) : ""}
        <button type="button" onClick={onReplan}>
          ↺ re-plan
        </button>
      </p>
      <p className="brief-steps__hint">Each step routed to a model by Halcyr — click any to tune its task, agent &amp; model.</p>
      {steps.map((step, i) => {
        const agent = agents.find((a) => a.id === step.agent);
        const open = openCard === step.id;
        const model = modelButton(step, catalog);
        const bodyId = `brief-step-${step.id}`;
        return (
          <section key={step.id} className="brief-step">
            <button type="button" className="brief-step__head" aria-expanded={open} aria-controls={bodyId} onClick={() => onToggle(step.id)}>
              <span className="brief-step__number">{i + 1}</span>
              <span className="brief-step__label">{step.label}</span>
              <span style={{ color: agent?.c }}>{(agent?.name ?? step.agent ?? "").split(/\s+/)[0]}</span>
            </button>
            {open ? (
              <div id={bodyId} className="brief-step__body">
                <label htmlFor={`${bodyId}-text`}>
                  Task for this step <span>~{tokenEstimate(step.brief ?? "")} tok</span>
                </label>
                <textarea id={`${bodyId}-text`} value={step.brief ?? ""} onChange={(e) => store.update((s) => setBrief(s, step.id, e.target.value))} />
                <div className="brief-step__switches">
                  <button
                    type="button"
                    onClick={() => {
                      const next = nextAgent(agents, step.agent);
                      if (next) store.update((s) => setAgent(s, step.id, next.id));
                    }}
                  >
                    {agent?.name ?? step.agent ?? "—"}
                  </button>
                  <button
                    type="button"
                    className={model.missing ? "brief-step__model--missing" : undefined}
                    aria-label={`model: ${model.text}`}
                    onClick={() => {
                      const next = nextModel(catalog, step.models?.[0]);
                      if (next) store.update((s) => setModel(s, step.id, next.id));
                    }}
                  >
                    {model.text}
                  </button>
                </div>
              </div>
            ) : (
              <p className="brief-step__preview">{stepPreview(step)}</p>
            )}
          </section>
        );
      })}
    </div>
  );
}
