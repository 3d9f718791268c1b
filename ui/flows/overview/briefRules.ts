// The task brief sheet's counts, modes and routing switches.
import type { CatalogEntry, PickerAgent } from "../graph/catalog";
import type { ActionNode, Chip } from "../graph/flowDoc";

export const wordCount = (text: string) => (text.match(/\S+/g) ?? []).length;

/** Tokens of a text: words / 0.75 to the nearest whole number, at least 1. */
export const tokenEstimate = (text: string) => Math.max(1, Math.round(wordCount(text) / 0.75));

export type SheetMode = "empty" | "planning" | "steps";

/** The mode a sheet opens in: the steps when any has a brief, else empty. */
export const openingMode = (steps: readonly ActionNode[]): SheetMode => (steps.some((s) => (s.brief ?? "").trim() !== "") ? "steps" : "empty");

/** "{w} words · ~{t} tokens", then the planned steps or "empty brief". */
export function sheetMeta(brief: string, steps: readonly ActionNode[]): string {
  const planned = steps.filter((s) => (s.brief ?? "").trim() !== "").length;
  const tail = planned > 0 ? ` · ${planned} steps planned` : " · empty brief";
  return `${wordCount(brief)} words · ~${tokenEstimate(brief)} tokens${tail}`;
}

export interface PlanFacts {
  task_type?: string | null;
  task_type_label?: string | null;
  altitude?: string | null;
  classified_by?: string | null;
  planned_by?: string | null;
  allocated_by?: string | null;
}

/** What follows "Halcyr split it into {n} steps" after a decomposition in the sheet. */
export function planFacts(plan: PlanFacts): string {
  let out = ` · ${[plan.task_type, plan.task_type_label].filter(Boolean).join(" ")} · ${plan.altitude ?? ""}`;
  if (plan.classified_by === "llm") out += " · classified by LLM";
  if (plan.planned_by === "llm") out += " · dynamic route";
  if (plan.allocated_by === "knapsack") out += " · knapsack-routed";
  return out;
}

/** The next entry after the current one, wrapping; the first when the current is not listed. */
export function nextOf<T extends { id: string }>(list: readonly T[], current: string | undefined): T | undefined {
  if (list.length === 0) return undefined;
  const at = list.findIndex((x) => x.id === current);
  return list[(at + 1) % list.length];
}

export const nextAgent = (agents: readonly PickerAgent[], current: string | undefined) => nextOf(agents, current);
export const nextModel = (catalog: readonly CatalogEntry[], current: string | undefined) => nextOf(catalog.filter((e) => e.kind === "model"), current);

/** The model button's face: the code, a missing model flagged, or an invitation. */
export function modelButton(step: ActionNode, catalog: readonly CatalogEntry[]): { text: string; missing: boolean } {
  const id = step.models?.[0];
  if (!id) return { text: "pick a model", missing: false };
  const entry = catalog.find((e) => e.id === id);
  return entry ? { text: entry.code, missing: false } : { text: `${id} · not connected`, missing: true };
}

/** A closed step card's preview: its brief, else its cap, else its label. */
export const stepPreview = (step: ActionNode) => (step.brief ?? "").trim() || step.cap || step.label || "";

export const CONTEXT_CHIPS: { button: string; chip: Chip }[] = [
  { button: "+ spec", chip: { c: "#36A5FD", v: "spec §13.U" } },
  { button: "+ repo", chip: { c: "#7871F4", v: "repo: extract/router.go" } },
  { button: "+ prior run", chip: { c: "#F2884E", v: "prior run #182" } },
];

export const PLANNING_LINES = ["Reading the brief & context", "Mapping intent onto the graph", "Drafting each step’s sub-brief", "Assigning the best agent"];
export const PLANNING_LINE_MS = 440;
