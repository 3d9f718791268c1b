// The task cards of an epic: its runs and flows joined, each card's status, caption, stages and
// meta line. Pure; the view only draws the cards.
import type { FlowRecord } from "../../flows/flowRecord";
import type { RunSummary } from "../../runs/records";
import { plural } from "./rules";

export type CardStatus = "active" | "done" | "blocked" | "queued";

export interface TaskCard {
  key: string;
  flow: FlowRecord | null;
  run: RunSummary | null;
  name: string;
  status: CardStatus;
  label: string;
  caption: string;
  stages: number;
  done: number;
  meta: string;
}

interface GraphNode {
  type?: unknown;
  label?: unknown;
}

const actionNodes = (flow: FlowRecord): GraphNode[] =>
  (Array.isArray(flow.graph?.nodes) ? (flow.graph.nodes as GraphNode[]) : []).filter((n) => n.type === "action");

export function cardStatus(run: RunSummary | null): CardStatus {
  switch (run?.status) {
    case "running":
      return "active";
    case "completed":
      return "done";
    case "blocked":
    case "failed":
    case "cancelled":
      return "blocked";
    default:
      return "queued";
  }
}

function statusLabel(run: RunSummary | null, status: CardStatus): string {
  if (status === "active") return "running";
  if (run?.status === "blocked") return "paused";
  if (run?.status === "failed" || run?.status === "cancelled") return run.status;
  return status === "done" ? "done" : "queued";
}

const count = (n: unknown) => (typeof n === "number" && Number.isFinite(n) ? Math.max(0, Math.floor(n)) : 0);

function metaLine(run: RunSummary | null, stages: number, done: number): string {
  const total = run && count(run.step_total) > 0 ? count(run.step_total) : stages;
  switch (run?.status) {
    case "running":
      return `running · ${done}/${total} steps`;
    case "completed":
      return `done · ${total} steps`;
    case "failed":
    case "blocked":
    case "cancelled":
      return `${run.status} · ${done}/${total} steps`;
    default:
      return `queued · ${plural(total, "step")}`;
  }
}

function card(key: string, flow: FlowRecord | null, run: RunSummary | null): TaskCard {
  const actions = flow ? actionNodes(flow) : [];
  const stages = flow ? actions.length : count(run?.step_total);
  const done = Math.min(stages, count(run?.step_done));
  const status = cardStatus(run);
  const labels = actions.map((n) => (typeof n.label === "string" ? n.label : "")).filter(Boolean);
  const caption = flow ? (labels.length ? labels.join(" → ") : plural(stages, "step")) : run?.flow_id ? "flow run" : "ad-hoc task";
  const name = flow ? flow.title : run?.flow_title || "Task";
  return { key, flow, run, name, status, label: statusLabel(run, status), caption, stages, done, meta: metaLine(run, stages, done) };
}

/**
 * Runs that belong to no listed flow come first (once per flow id; each run without a flow its
 * own card), then one card per flow joined with its first run in the list.
 */
export function taskCards(flows: readonly FlowRecord[], runs: readonly RunSummary[]): TaskCard[] {
  const listed = new Set(flows.map((f) => f.flow_id));
  const seen = new Set<string>();
  const out: TaskCard[] = [];
  for (const r of runs) {
    if (r.flow_id && listed.has(r.flow_id)) continue;
    if (r.flow_id) {
      if (seen.has(r.flow_id)) continue;
      seen.add(r.flow_id);
    }
    out.push(card(`run:${r.id}`, null, r));
  }
  for (const f of flows) out.push(card(`flow:${f.flow_id}`, f, runs.find((r) => r.flow_id === f.flow_id) ?? null));
  return out;
}

/** At most 30 stages draw as segments; more draw as one bar. */
export const SEGMENT_LIMIT = 30;
