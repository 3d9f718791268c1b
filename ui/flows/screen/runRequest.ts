// The create-run body of the flow on show: its steps as stages (each naming
// its node), the brief, the scope, the gathered context and the feature spec.
import type { CreateRunBody } from "../../runs/queries";
import type { ContextItem } from "../../runs/launcher/intakeApi";
import type { FeatureSpecRequest } from "../../runs/launcher/featureSpecRequest";
import type { FlowDoc } from "../graph/flowDoc";
import { orderedSteps } from "../graph/rules";

export interface RunScope {
  project: string | null;
  epic: string | null;
}

export function buildRunRequest(
  flow: FlowDoc,
  flowId: string | null,
  items: readonly ContextItem[],
  scope: RunScope | null,
  spec: FeatureSpecRequest | null,
): CreateRunBody {
  const steps = orderedSteps(flow);
  const task = flow.nodes.find((n) => n.type === "task");
  const brief = (task?.type === "task" ? task.brief : undefined)?.trim();
  const body: CreateRunBody = {
    task: brief || flow.title,
    domain: "default",
    objective: { mode: "balanced", constraints: [] },
    flow_title: flow.title,
  };
  if (flowId) body.flow_id = flowId;
  const first = steps[0];
  if (first?.models?.[0]) body.model_id = first.models[0];
  if (first?.agent) body.agent_id = first.agent;
  if (steps.length > 0) {
    body.stages = steps.map((s) => ({
      title: s.label ?? null,
      agent_id: s.agent ?? null,
      model_id: s.models?.[0] ?? null,
      brief: s.brief?.trim() || null,
      gate: (s.gate ?? null) as string | boolean | null,
      cap: s.cap ?? null,
      node_id: s.id,
    }));
  }
  if (items.length > 0) body.context_bundle = { items: items.map(({ ref, title, locator, content }) => ({ ref, title, locator, content })) };
  if (scope?.epic) body.epic = scope.epic;
  if (scope?.project) body.project = scope.project;
  if (spec) body.feature_spec_request = spec as unknown as Record<string, never>;
  return body;
}
