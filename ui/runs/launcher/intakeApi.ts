// Before a run: gathering context for a brief (one answer, or a stream of
// newline-delimited JSON as each source answers) and planning it.
import { SERVICE_BASE_URL } from "../../core/config";
import { serviceFetch } from "../../core/fetch";
import type { PlanStep } from "../../flows/graph/planToFlow";

export interface ContextItem {
  ref: string;
  kind: string;
  title: string;
  locator: string;
  content: string;
  tokens: number;
  score: { raw: number; normalized: number };
  produced_by: string;
}

export interface TaskPlan {
  ok: true;
  task_type?: string;
  task_type_label?: string;
  altitude?: string;
  classified_by?: string;
  planned_by?: string;
  allocated_by?: string;
  est_cost_usd?: number;
  steps: PlanStep[];
}

export interface SourceEvent {
  source: string;
  status: string;
  n_found: number;
}

interface Scope {
  epic?: string | null;
  project?: string | null;
}

function gatherBody(task: string, scope: Scope): string {
  const body: Record<string, string> = { task };
  if (scope.epic) body.epic = scope.epic;
  if (scope.project) body.project = scope.project;
  return JSON.stringify(body);
}

const post = (path: string, body: string, signal?: AbortSignal) =>
  serviceFetch(`${SERVICE_BASE_URL}${path}`, { method: "POST", headers: { "Content-Type": "application/json" }, body, signal });

const isRecord = (v: unknown): v is Record<string, unknown> => typeof v === "object" && v !== null && !Array.isArray(v);

async function failureText(res: Response, fallback: string): Promise<string> {
  const body: unknown = await res.json().catch(() => null);
  return isRecord(body) && typeof body.detail === "string" ? body.detail : fallback;
}

function bundleItems(bundle: unknown): ContextItem[] {
  if (!isRecord(bundle) || bundle.ok !== true) {
    throw new Error(isRecord(bundle) && typeof bundle.error === "string" ? bundle.error : "gather returned no bundle");
  }
  return Array.isArray(bundle.items) ? (bundle.items as ContextItem[]) : [];
}

export async function gatherContext(task: string, scope: Scope, signal?: AbortSignal): Promise<ContextItem[]> {
  const res = await post("/v1/gather", gatherBody(task, scope), signal);
  if (!res.ok) throw new Error(await failureText(res, `gather failed (${res.status})`));
  return bundleItems(await res.json().catch(() => null));
}

/**
 * The JSON values of a newline-delimited body: lines are trimmed, empty lines
 * and lines that are not JSON are skipped, and a last line without a line
 * feed still counts.
 */
export async function* readNdjson(body: ReadableStream<Uint8Array>): AsyncGenerator<unknown> {
  const reader = body.getReader();
  const decoder = new TextDecoder();
  let pending = "";
  const parse = (line: string): { value: unknown } | null => {
    const text = line.trim();
    if (!text) return null;
    try {
      return { value: JSON.parse(text) as unknown };
    } catch {
      return null;
    }
  };
  try {
    for (;;) {
      const { done, value } = await reader.read();
      pending += done ? decoder.decode() : decoder.decode(value, { stream: true });
      const lines = pending.split("\n");
      pending = done ? "" : (lines.pop() ?? "");
      for (const line of lines) {
        const parsed = parse(line);
        if (parsed) yield parsed.value;
      }
      if (done) return;
    }
  } finally {
    reader.releaseLock();
  }
}

export async function gatherContextStream(task: string, scope: Scope, onSource: (e: SourceEvent) => void, signal?: AbortSignal): Promise<ContextItem[]> {
  const res = await post("/v1/gather/stream", gatherBody(task, scope), signal);
  if (!res.ok || !res.body) throw new Error(`gather stream failed (${res.status})`);
  for await (const line of readNdjson(res.body)) {
    if (!isRecord(line)) continue;
    if (line.event === "source") {
      onSource({ source: String(line.source ?? ""), status: String(line.status ?? ""), n_found: Number(line.n_found ?? 0) });
    } else if (line.event === "bundle") {
      return bundleItems(line);
    }
  }
  throw new Error("gather stream ended without a bundle");
}

export interface PlanRequest {
  task: string;
  domain?: string;
  class_of_service?: string;
}

export async function planTask(request: PlanRequest, signal?: AbortSignal): Promise<TaskPlan> {
  const body = JSON.stringify({ task: request.task, domain: request.domain ?? "general", class_of_service: request.class_of_service ?? "balanced" });
  const res = await post("/v1/plan", body, signal);
  if (!res.ok) throw new Error(await failureText(res, `plan failed (${res.status})`));
  const plan: unknown = await res.json().catch(() => null);
  if (!isRecord(plan) || plan.ok !== true) {
    throw new Error(isRecord(plan) && typeof plan.error === "string" ? plan.error : "planner returned no plan");
  }
  return { ...plan, steps: Array.isArray(plan.steps) ? plan.steps : [] } as TaskPlan;
}
