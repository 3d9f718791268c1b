// The flow read at a glance: the task, each step in order with its agent,
// model and live state, and the result; then the estimated cost.
import type { CatalogEntry } from "../graph/catalog";
import type { FlowDoc } from "../graph/flowDoc";
import { flowCost, orderedSteps, stepOrdinals } from "../graph/rules";
import type { StepState } from "./liveRun";

const STATE_TEXT: Record<StepState, string> = { wait: "waiting", active: "running", done: "done", failed: "failed" };

export function FlowOverview({ flow, catalog, states }: { flow: FlowDoc; catalog: readonly CatalogEntry[]; states: Record<string, StepState> | null }) {
  const steps = orderedSteps(flow);
  const ordinals = stepOrdinals(flow);
  const task = flow.nodes.find((n) => n.type === "task");
  const brief = task?.type === "task" ? task.brief?.trim() : "";
  const name = (id: string) => catalog.find((e) => e.id === id)?.name ?? id;
  return (
    <section className="flow-overview" aria-label="Flow overview">
      <ol className="flow-overview__nodes">
        <li className="flow-node flow-node--task">
          <span className="flow-node__kind">Task</span>
          <span className="flow-node__label">{brief || "describe it"}</span>
          {task?.type === "task" && (task.attach?.length ?? 0) > 0 && (
            <ul className="flow-node__chips" aria-label="Context">
              {task.attach!.map((a, i) => (
                <li key={i} style={{ borderColor: a.c }}>
                  {a.v}
                </li>
              ))}
            </ul>
          )}
        </li>
        {steps.map((s) => {
          const state = states?.[s.id];
          return (
            <li key={s.id} className={`flow-node flow-node--step${state ? ` flow-node--${state}` : ""}`} data-node={s.id} data-state={state ?? undefined}>
              <span className="flow-node__kind">{ordinals.get(s.id)}</span>
              <span className="flow-node__label">{s.label ?? s.cap ?? s.id}</span>
              <span className="flow-node__route">
                {s.agent ?? "—"} · {s.models && s.models.length > 0 ? s.models.map(name).join(", ") : "unknown"}
              </span>
              {state && <span className="flow-node__state">{STATE_TEXT[state]}</span>}
            </li>
          );
        })}
        <li className="flow-node flow-node--output">
          <span className="flow-node__kind">Result</span>
        </li>
      </ol>
      <p className="flow-overview__cost">
        {steps.length} step{steps.length === 1 ? "" : "s"} · est. ${flowCost(flow.nodes, catalog).toFixed(3)} per run
      </p>
    </section>
  );
}
