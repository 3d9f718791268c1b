// Turning a service plan into a flow laid out in rows of steps.
import type { ActionNode, FlowDoc } from "./flowDoc";

export interface PlanStep {
  idx: number | string;
  action: string;
  action_type?: string | null;
  model_id?: string | null;
}

const UPPER_WORDS = new Set(["ui", "sql", "erd", "c4", "html", "api", "ci"]);

/** A readable step name from a raw action: "api_contract_review / v2" → "API contract review". */
export function prettifyAction(action: string): string {
  const cut = action.search(/[/(]/);
  const head = (cut < 0 ? action : action.slice(0, cut)).trim();
  const words = head.split(/[_\s]+/).filter((w) => w.length > 0);
  return words
    .map((w, i) => {
      if (UPPER_WORDS.has(w.toLowerCase())) return w.toUpperCase();
      return i === 0 ? w.charAt(0).toUpperCase() + w.slice(1) : w.toLowerCase();
    })
    .join(" ");
}

const EXACT_AGENTS: Record<string, string> = {
  B5: "go-code-reviewer",
  D5: "go-code-reviewer",
  D10: "go-code-reviewer",
  E7: "go-code-reviewer",
  F6: "go-code-reviewer",
  B6: "chain-data-engineer",
  F4: "chain-data-engineer",
  D8: "frontend-engineer",
  D9: "frontend-engineer",
  E6: "qa-backend",
};

const FAMILY_AGENTS: Record<string, string> = {
  A: "head-of-architecture",
  C: "head-of-architecture",
  D: "head-of-architecture",
  G: "head-of-architecture",
  B: "specwarden",
  E: "qa-backend",
  F: "chain-infra-engineer",
};

/** The agent a plan step of this action type goes to. */
export function agentForActionType(actionType: string | null | undefined): string {
  const code = actionType ?? "";
  if (Object.hasOwn(EXACT_AGENTS, code)) return EXACT_AGENTS[code];
  const family = code.charAt(0);
  return Object.hasOwn(FAMILY_AGENTS, family) ? FAMILY_AGENTS[family] : "head-of-architecture";
}

/** The flow of a plan: task, then the steps in rows of up to six, then the output, chained in plan order. */
export function planToFlow(plan: readonly PlanStep[], title: string, brief: string): FlowDoc {
  const n = plan.length;
  const perRow = Math.min(6, Math.max(1, n));
  const rows = Math.max(1, Math.ceil(n / perRow));
  const steps: ActionNode[] = plan.map((step, k) => {
    const label = prettifyAction(step.action);
    const model = (step.model_id ?? "").trim();
    return {
      id: `s${step.idx}`,
      type: "action",
      x: 540 + (k % perRow) * 300,
      y: 200 + Math.floor(k / perRow) * 220,
      label,
      brief: label,
      cap: step.action,
      agent: agentForActionType(step.action_type),
      models: model ? [model] : [],
    };
  });
  const midY = 200 + ((rows - 1) * 220) / 2;
  const chain = ["task", ...steps.map((s) => s.id), "out"];
  return {
    title,
    nodes: [
      { id: "task", type: "task", x: 200, y: midY, label: "Task", sub: "describe it", brief },
      ...steps,
      { id: "out", type: "output", x: 540 + perRow * 300 + 40, y: midY, label: "Result", sub: "✓ done" },
    ],
    edges: chain.slice(1).map((to, i) => [chain[i], to] as [string, string]),
  };
}
