// What the run console derives from the run record, trace, transcript and artifacts.
import type { StepGroup } from "./grouping";
import type { Artifact, ArtifactKind, RunArtifacts, TraceStep } from "./records";
import { isConsoleFinal, stepState } from "./status";
import type { TranscriptItem } from "./transcript";

/** The trace's steps, or before it has any, one step per transcript group in group order. */
export function consoleSteps(trace: readonly TraceStep[] | undefined, groups: readonly StepGroup[]): TraceStep[] {
  if (trace && trace.length > 0) return [...trace];
  return groups.map((g, i) => {
    const h = g.header;
    return {
      idx: i,
      action: h?.action || h?.label || g.stepId,
      action_label: h?.label || h?.action || g.stepId,
      routed_to: "",
      model_id: null,
      status: h?.status ?? (g.items.length > 0 ? "running" : null),
      latency_ms: h?.latencyMs ?? null,
      tokens: null,
    };
  });
}

/** The step the run is on: −1 for a final run or no steps. */
export function liveIndex(status: string | undefined, currentNode: string | null | undefined, steps: readonly TraceStep[]): number {
  if (isConsoleFinal(status) || steps.length === 0) return -1;
  if (currentNode) {
    const at = steps.findIndex((s) => s.action === currentNode && stepState(s.status) !== "done");
    if (at !== -1) return at;
  }
  return steps.findIndex((s) => stepState(s.status) !== "done");
}

export function shownIndex(steps: number, following: boolean, live: number, chosen: number): number {
  if (steps === 0) return -1;
  if (following) return live === -1 ? steps - 1 : live;
  return Math.min(Math.max(chosen, 0), steps - 1);
}

const norm = (s: string | undefined | null) => (s ?? "").trim().toLowerCase();

/** The transcript group that belongs to the shown step. */
export function shownGroup(groups: readonly StepGroup[], step: TraceStep | undefined, shown: number): StepGroup | null {
  if (!step || shown < 0) return null;
  const own = groups.find((g) => g.stepId === `step-${step.idx ?? shown}`);
  if (own && (own.items.length > 0 || (own.header !== null && !own.header.key.startsWith("trace-step-")))) return own;
  const names = [norm(step.action), norm(step.action_label)].filter((n) => n !== "");
  const byName = groups.find((g) => g.header && (names.includes(norm(g.header.action)) || names.includes(norm(g.header.label))));
  return byName ?? groups[shown] ?? null;
}

/** The "produced/expected" counter of the artifacts toggle. */
export function artifactsCounter(artifacts: RunArtifacts | undefined, stepCount: number): string {
  const produced = artifacts ? artifacts.produced : 0;
  const expected = Math.max(artifacts ? artifacts.expected : stepCount, produced);
  return `${produced}/${expected}`;
}

const KIND_ORDER: Record<string, number> = { html: 0, markdown: 1, svg: 2, diagram: 2, json: 3, text: 4 };

/** Files first, then by kind, then in answer order. */
export function orderArtifacts(list: readonly Artifact[]): Artifact[] {
  return list
    .map((a, i) => ({ a, i }))
    .sort((x, y) => Number(!x.a.file) - Number(!y.a.file) || (KIND_ORDER[x.a.kind] ?? 9) - (KIND_ORDER[y.a.kind] ?? 9) || x.i - y.i)
    .map((e) => e.a);
}

export const KIND_GLYPH: Record<ArtifactKind, string> = { html: "◳", markdown: "✎", svg: "◈", diagram: "◈", json: "{}", text: "≡" };
export const KIND_EXTENSION: Record<ArtifactKind, string> = { html: ".html", markdown: ".md", svg: ".svg", diagram: ".md", json: ".json", text: ".txt" };

/** JSON pretty-printed with two spaces when it parses; unchanged otherwise. */
export function prettyJson(text: string): string {
  try {
    return JSON.stringify(JSON.parse(text), null, 2);
  } catch {
    return text;
  }
}

/** Counts the items whose arrival means the record, trace and artifacts may have moved on. */
export function progressCount(items: readonly TranscriptItem[]): number {
  let n = 0;
  for (const i of items) if (i.kind === "step" || i.kind === "lifecycle" || (i.kind === "assistant" && i.done)) n++;
  return n;
}

/**
 * Whether the pane keeps following the end after a scroll from `from` to `to` (`end` is the
 * furthest it can scroll). Near the end it follows; moving up stops it. Content growing under a
 * following pane moves the end away before the scroll to it is seen: that is not the operator
 * leaving the end, so a scroll that did not move up changes nothing.
 */
export function stickAfterScroll(stick: boolean, from: number, to: number, end: number, slack: number): boolean {
  if (end - to < slack) return true;
  if (to < from) return false;
  return stick;
}

/** What the shown stage looks like now: the pane follows the end while this changes. */
export function contentSignature(group: StepGroup | null, outputLength: number): string {
  if (!group) return "";
  const last = group.items[group.items.length - 1];
  const lastLength = !last ? 0 : last.kind === "tool" ? last.result.length : "text" in last ? last.text.length : 0;
  return `${group.stepId}:${group.items.length}:${lastLength}:${outputLength}`;
}
