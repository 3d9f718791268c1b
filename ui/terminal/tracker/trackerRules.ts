// What the tracker panel shows, read from the tracker: the plan and its verification, the
// scenario rows, constraints and decisions, artifacts, and what goes to the brain at the close.
import type { Scenario, Tracker } from "./trackerState";

type Obj = Record<string, unknown>;
const isObj = (v: unknown): v is Obj => typeof v === "object" && v !== null && !Array.isArray(v);
const str = (v: unknown): string | undefined => (typeof v === "string" ? v : undefined);

export interface PlanStep {
  id: string;
  title: string;
  status: string;
  scenarioId?: string;
  seqs: number[];
}

export function planSteps(tracker: Tracker | null): PlanStep[] {
  const steps = isObj(tracker?.plan) && Array.isArray(tracker.plan.steps) ? tracker.plan.steps : [];
  return steps.filter(isObj).map((s, k) => {
    const related = isObj(s.related) && Array.isArray(s.related.seqs) ? s.related.seqs.filter((n): n is number => typeof n === "number" && Number.isFinite(n)) : [];
    const step: PlanStep = { id: str(s.id) ?? `step-${k}`, title: str(s.title) ?? "", status: str(s.status) ?? "pending", seqs: related };
    const scenario = str(s.verification_scenario_id);
    if (scenario) step.scenarioId = scenario;
    return step;
  });
}

/** A step's scenario: the one it names, else the one naming it. */
export function stepScenario(step: PlanStep, scenarios: readonly Scenario[]): Scenario | undefined {
  return (step.scenarioId ? scenarios.find((s) => s.id === step.scenarioId) : undefined) ?? scenarios.find((s) => s.plan_step_id === step.id);
}

export interface PlanSummary {
  text: string;
  done: number;
  total: number;
}

export function planSummary(steps: readonly PlanStep[], scenarios: readonly Scenario[]): PlanSummary | null {
  if (steps.length === 0) return null;
  const done = steps.filter((s) => s.status === "completed");
  const verified = done.filter((s) => stepScenario(s, scenarios)?.status === "pass").length;
  const total = steps.length;
  return { text: `${total} ${total === 1 ? "task" : "tasks"} · ${done.length} done · ${verified} verified, ${done.length - verified} unchecked`, done: done.length, total };
}

const STEP_LOOK: Record<string, [string, string]> = {
  in_progress: ["›", ""],
  completed: ["✔", ""],
  blocked: ["–", " · blocked"],
  failed: ["!", " · failed"],
  skipped: ["–", " · skipped"],
};

export function stepRow(step: PlanStep, scenarios: readonly Scenario[]): { glyph: string; text: string } {
  const [glyph, suffix] = STEP_LOOK[step.status] ?? ["–", ""];
  const scenario = step.status === "completed" ? stepScenario(step, scenarios) : undefined;
  const unverified = scenario !== undefined && scenario.status !== "pass" ? " · unverified" : "";
  return { glyph, text: `${step.title}${suffix}${unverified}` };
}

export const currentStep = (steps: readonly PlanStep[]): PlanStep | undefined => steps.find((s) => s.status === "in_progress");

/** "(12s · ↓ ~1.2k)": the running turn's time and tokens beside the current step. */
export const runningTurnText = (elapsed: string, tokens: string, approx: boolean) => `(${elapsed} · ↓ ${approx ? "~" : ""}${tokens})`;

const SCENARIO_LOOK: Record<string, [string, string, boolean]> = {
  pass: ["[x]", "→ pass", true],
  fail: ["[!]", "→ fail", true],
  checking: ["[>]", "→ checking…", false],
  formulating: ["[ ]", "→ formulating…", false],
  queued: ["[ ]", "→ queued", false],
  inconclusive: ["[ ]", "→ needs evidence", true],
  blocked: ["[ ]", "→ blocked", true],
  deferred_budget: ["[ ]", "→ deferred · budget", false],
  needs_human: ["[ ]", "→ needs human", false],
};

export function scenarioRow(s: Scenario): { mark: string; title: string; tail: string; formulating: boolean } {
  const [mark, tail, withVerdict] = SCENARIO_LOOK[s.status ?? ""] ?? ["[ ]", "→ pending", false];
  const verdict = withVerdict && typeof s.verdict?.summary === "string" && s.verdict.summary !== "" ? ` · ${s.verdict.summary}` : "";
  return { mark, title: s.title, tail: `${tail}${verdict}`, formulating: s.status === "formulating" };
}

export interface Entry {
  id: string;
  text: string;
  superseded: boolean;
  jumpSeq: number | null;
  rationale: string | null;
}

/** Constraints or decisions: trimmed text with " · superseded by {id}" or " · yours". */
export function entries(list: unknown): Entry[] {
  return (Array.isArray(list) ? list : []).filter(isObj).map((e, k) => {
    const superseded = str(e.superseded_by);
    const suffix = superseded ? ` · superseded by ${superseded}` : e.origin === "user" ? " · yours" : "";
    const seq = typeof e.source_seq === "number" && e.source_seq > 0 ? e.source_seq : null;
    return { id: str(e.id) ?? `entry-${k}`, text: `${(str(e.text) ?? "").trim()}${suffix}`, superseded: Boolean(superseded), jumpSeq: seq, rationale: str(e.rationale) ?? null };
  });
}

export interface ArtifactRow {
  title: string;
  /** The worktree file it opens, for "file" artifacts with a ref. */
  file: string | null;
}

export function artifactRows(tracker: Tracker | null): ArtifactRow[] {
  return (Array.isArray(tracker?.artifacts) ? tracker.artifacts : []).filter(isObj).map((a) => ({
    title: str(a.title) || str(a.ref) || "artifact",
    file: a.kind === "file" && str(a.ref) ? (a.ref as string) : null,
  }));
}

export type Fate = { kind: "brain" } | { kind: "stays"; text: string } | { kind: "lost" };

/** What the close does with a worktree file. */
export function fate(path: string): Fate {
  if (path.startsWith("notes/")) return path.endsWith(".md") ? { kind: "brain" } : { kind: "stays", text: "not .md — stays" };
  if (path.startsWith("uploads/")) return { kind: "stays", text: "input — stays" };
  return { kind: "lost" };
}

export function brainHeading(paths: readonly string[]): string {
  const toBrain = paths.filter((p) => fate(p).kind === "brain").length;
  const stay = paths.filter((p) => fate(p).kind === "stays").length;
  return `Goes to brain · ${toBrain} → brain${stay > 0 ? ` · ${stay} stay behind` : ""}`;
}

export const planBarLabel = (s: PlanSummary) => `${s.done}/${s.total}`;
