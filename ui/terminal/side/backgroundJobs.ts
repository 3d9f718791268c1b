// The engine's subagents and background tasks of one session, folded from its task events into
// job cards whose liveness is judged from silence.
import { toolArg } from "../../runs/toolArg";

type Obj = Record<string, unknown>;
const isObj = (v: unknown): v is Obj => typeof v === "object" && v !== null && !Array.isArray(v);
const str = (v: unknown): string | undefined => (typeof v === "string" && v !== "" ? v : undefined);
const num = (v: unknown): number | undefined => (typeof v === "number" && Number.isFinite(v) ? v : undefined);

export type JobStatus = "running" | "stalled" | "done" | "failed" | "killed" | "interrupted";
export type InterruptCause = "drain" | "close" | "restart" | "silence";

export interface WorkflowAgent {
  agentId: string;
  label?: string;
  state?: string;
  model?: string;
  phaseTitle?: string;
  phaseIndex?: number;
  lastToolName?: string;
  lastToolSummary?: string;
  tokens?: number;
  toolCalls?: number;
}

export interface Job {
  taskId: string;
  toolUseId?: string;
  status: JobStatus;
  name: string;
  subagentType?: string;
  workflowName?: string;
  lastToolName?: string;
  summary?: string;
  outputFile?: string;
  workflow: WorkflowAgent[];
  durationMs?: number;
  totalTokens?: number;
  toolUses?: number;
  backgrounded: boolean;
  endedAt?: string;
  interruptCause?: InterruptCause;
  console: string[];
  startedSeq: number;
  lastFrameAt: number;
}

export const STALE_MS = 4 * 60 * 1000;
export const MAX_FINISHED = 20;
const CONSOLE_LINES = 40;
const FINISHED: ReadonlySet<JobStatus> = new Set(["done", "failed", "killed", "interrupted"]);
export const isFinished = (j: Job): boolean => FINISHED.has(j.status);

const STATUS_WORDS: Array<[JobStatus, readonly string[]]> = [
  ["done", ["completed", "complete", "done", "success", "succeeded", "ok"]],
  ["killed", ["killed", "kill", "terminated"]],
  ["interrupted", ["interrupted"]],
  ["failed", ["failed", "error", "errored", "cancelled", "canceled", "timeout", "aborted"]],
];

/** A status word mapped to a job status; anything else keeps `current`. */
export function mapStatus(word: unknown, current: JobStatus): JobStatus {
  if (typeof word !== "string") return current;
  const w = word.toLowerCase();
  return STATUS_WORDS.find(([, words]) => words.includes(w))?.[0] ?? current;
}

function takeUsage(job: Job, usage: unknown): Job {
  if (!isObj(usage)) return job;
  const out = { ...job };
  const d = num(usage.duration_ms);
  const t = num(usage.total_tokens);
  const u = num(usage.tool_uses);
  if (d !== undefined) out.durationMs = d;
  if (t !== undefined) out.totalTokens = t;
  if (u !== undefined) out.toolUses = u;
  return out;
}

function readAgent(v: unknown): WorkflowAgent | null {
  if (!isObj(v) || typeof v.agentId !== "string") return null;
  const a: WorkflowAgent = { agentId: v.agentId };
  for (const k of ["label", "state", "model", "phaseTitle", "lastToolName", "lastToolSummary"] as const) if (typeof v[k] === "string") a[k] = v[k] as string;
  for (const k of ["phaseIndex", "tokens", "toolCalls"] as const) if (num(v[k]) !== undefined) a[k] = v[k] as number;
  return a;
}

function mergeAgents(old: readonly WorkflowAgent[], progress: unknown): WorkflowAgent[] {
  const incoming = (Array.isArray(progress) ? progress : isObj(progress) && Array.isArray(progress.agents) ? progress.agents : []).map(readAgent).filter((a): a is WorkflowAgent => a !== null);
  const out = [...old];
  for (const a of incoming) {
    const k = out.findIndex((x) => x.agentId === a.agentId);
    if (k >= 0) out[k] = a;
    else out.push(a);
  }
  return out;
}

const firstLine = (text: string): string | undefined => text.split("\n").find((l) => l.trim() !== "")?.trim();

function resultText(content: unknown): string {
  if (typeof content === "string") return content;
  if (Array.isArray(content)) return content.flatMap((c) => (isObj(c) && typeof c.text === "string" ? [c.text] : [])).join("\n");
  return "";
}

function consoleLines(e: Obj): string[] {
  const message = isObj(e.message) ? e.message : null;
  const blocks = message && Array.isArray(message.content) ? message.content.filter(isObj) : [];
  const lines: string[] = [];
  for (const b of blocks) {
    if (b.type === "tool_use") {
      const name = str(b.name) ?? "tool";
      const arg = isObj(b.input) ? toolArg(b.input) : "";
      lines.push(arg ? `$ ${name} ${arg}` : `$ ${name}`);
    } else if (b.type === "text" && typeof b.text === "string") {
      const line = firstLine(b.text);
      if (line) lines.push(line);
    } else if (b.type === "tool_result") {
      lines.push(b.is_error === true ? `✕ ${firstLine(resultText(b.content)) ?? "failed"}` : "✓ ok");
    }
  }
  return lines;
}

function toolResults(e: Obj): Obj[] {
  const found: Obj[] = [];
  const walk = (v: unknown) => {
    if (Array.isArray(v)) v.forEach(walk);
    else if (isObj(v)) {
      if (v.type === "tool_result" && typeof v.tool_use_id === "string") found.push(v);
      for (const child of Object.values(v)) if (typeof child === "object") walk(child);
    }
  };
  if (isObj(e.message)) walk(e.message.content);
  return found;
}

const lastIndex = (jobs: readonly Job[], match: (j: Job) => boolean): number => {
  for (let k = jobs.length - 1; k >= 0; k--) if (match(jobs[k]!)) return k;
  return -1;
};

/** Only the newest `MAX_FINISHED` finished jobs stay. */
function trim(jobs: Job[]): Job[] {
  const finished = jobs.filter(isFinished).length;
  if (finished <= MAX_FINISHED) return jobs;
  let drop = finished - MAX_FINISHED;
  return jobs.filter((j) => !(isFinished(j) && drop-- > 0));
}

/** A job's silence clock after a frame heard at `at`: it never runs backwards. */
const heard = (job: Job, at: number | null): number => (at === null ? job.lastFrameAt : Math.max(job.lastFrameAt, at));

/**
 * One applied stored event; returns the same list when nothing changed. `heardAt` is when the
 * engine said it: `now` for a live frame, the event's own time for a replayed one, null when a
 * replayed frame's time is not known — then the job's silence clock is left as it was.
 */
export function applyJobFrame(jobs: Job[], e: unknown, seq: number, now: number, heardAt: number | null = now): Job[] {
  if (!isObj(e)) return jobs;
  let out = jobs;

  if (e.type === "system" && e.subtype === "init") {
    if (!out.some((j) => j.startedSeq < seq && (j.status === "running" || j.status === "stalled"))) return jobs;
    return out.map((j) => (j.startedSeq < seq && (j.status === "running" || j.status === "stalled") ? { ...j, status: "interrupted", interruptCause: "restart" } : j));
  }

  if (e.type === "system" && typeof e.subtype === "string" && e.subtype.startsWith("task_") && typeof e.task_id === "string") {
    const taskId = e.task_id;
    let k = lastIndex(out, (j) => j.taskId === taskId);
    out = [...out];
    const fresh = k < 0 || (e.subtype === "task_started" && isFinished(out[k]!));
    if (fresh) {
      out.push({ taskId, status: "running", name: taskId, workflow: [], backgrounded: false, console: [], startedSeq: seq, lastFrameAt: heardAt ?? now });
      k = out.length - 1;
    }
    const before = out[k]!;
    let job: Job = { ...before, lastFrameAt: heard(before, heardAt) };
    const tool = str(e.tool_use_id);
    switch (e.subtype) {
      case "task_started":
        if (tool) job.toolUseId = tool;
        if (str(e.subagent_type)) job.subagentType = e.subagent_type as string;
        if (str(e.workflow_name)) job.workflowName = e.workflow_name as string;
        job.name = str(e.description) ?? str(e.subagent_type) ?? job.name;
        break;
      case "task_progress":
        if (tool) job.toolUseId = tool;
        if (str(e.subagent_type)) job.subagentType = e.subagent_type as string;
        if (fresh) job.name = str(e.description) ?? str(e.subagent_type) ?? job.name;
        if (str(e.last_tool_name)) job.lastToolName = e.last_tool_name as string;
        if (str(e.summary)) job.summary = e.summary as string;
        job.workflow = mergeAgents(job.workflow, e.workflow_progress);
        job = takeUsage(job, e.usage);
        break;
      case "task_updated": {
        const patch = isObj(e.patch) ? e.patch : {};
        if (patch.is_backgrounded === true) job.backgrounded = true;
        if (str(patch.end_time)) job.endedAt = patch.end_time as string;
        const next = mapStatus(patch.status, job.status);
        if (!(next === "interrupted" && isFinished(before))) job.status = next;
        if (job.status === "interrupted" && ["drain", "close", "restart", "silence"].includes(patch.cause as string)) job.interruptCause = patch.cause as InterruptCause;
        break;
      }
      case "task_notification":
        if (tool) job.toolUseId = tool;
        if (str(e.summary)) job.summary = e.summary as string;
        if (str(e.output_file)) job.outputFile = e.output_file as string;
        job.status = e.status === undefined ? "done" : mapStatus(e.status, job.status);
        job = takeUsage(job, e.usage);
        break;
    }
    // A finished job keeps its earlier finished status — except one interrupted only by its
    // silence, which a later frame brings back; a stalled one that hears again runs.
    const silenced = before.status === "interrupted" && before.interruptCause === "silence";
    if (silenced && !fresh) {
      // Unless the frame interrupts it again for a cause of its own.
      if (!(job.status === "interrupted" && job.interruptCause !== "silence")) {
        if (job.status === "interrupted" || job.status === "stalled") job.status = "running";
        delete job.interruptCause;
      }
    } else if (isFinished(before) && !fresh) job.status = before.status;
    else if (job.status === "stalled") job.status = "running";
    out[k] = job;
    return trim(out);
  }

  // Nested work of a job: its console lines.
  const parent = str(e.parent_tool_use_id);
  if ((e.type === "assistant" || e.type === "user") && parent) {
    const k = lastIndex(out, (j) => j.toolUseId === parent);
    const lines = consoleLines(e);
    if (k >= 0 && lines.length > 0) {
      out = [...out];
      out[k] = { ...out[k]!, console: [...out[k]!.console, ...lines].slice(-CONSOLE_LINES) };
    }
  }
  // A tool result naming a job's tool call finishes it.
  if (e.type === "user") {
    for (const r of toolResults(e)) {
      const k = lastIndex(out, (j) => j.toolUseId === r.tool_use_id);
      if (k < 0 || isFinished(out[k]!)) continue;
      if (out === jobs) out = [...out];
      out[k] = { ...out[k]!, status: r.is_error === true ? "failed" : "done", lastFrameAt: heard(out[k]!, heardAt) };
    }
  }
  return out === jobs ? jobs : trim(out);
}

/** Silence: a running job quiet for 4 minutes is stalled; any unfinished one quiet for 8 is interrupted. */
export function sweepStale(jobs: Job[], now: number, threshold = STALE_MS): Job[] {
  let changed = false;
  const out = jobs.map((j) => {
    if (isFinished(j)) return j;
    const silence = now - j.lastFrameAt;
    if (silence >= 2 * threshold) {
      changed = true;
      return { ...j, status: "interrupted" as const, interruptCause: "silence" as const };
    }
    if (j.status === "running" && silence >= threshold) {
      changed = true;
      return { ...j, status: "stalled" as const };
    }
    return j;
  });
  return changed ? out : jobs;
}

/** The engine exited: every running job is stalled. */
export function stallAll(jobs: Job[]): Job[] {
  return jobs.some((j) => j.status === "running") ? jobs.map((j) => (j.status === "running" ? { ...j, status: "stalled" } : j)) : jobs;
}

const AGENT_DONE = new Set(["completed", "complete", "done", "failed", "error", "cancelled", "canceled", "skipped", "timeout"]);
const agentDone = (a: WorkflowAgent) => AGENT_DONE.has((a.state ?? "").toLowerCase());

export function workflowProgress(job: Job): { done: number; total: number; pct: number } | null {
  const total = job.workflow.length;
  if (total === 0) return null;
  if (isFinished(job)) return { done: total, total, pct: 100 };
  const done = job.workflow.filter(agentDone).length;
  return { done, total, pct: Math.min(95, Math.round((100 * done) / total)) };
}

export function phaseOf(job: Job): string | undefined {
  if (!isFinished(job) && job.workflow.length > 0) {
    const agent = job.workflow.find((a) => !agentDone(a)) ?? job.workflow.at(-1)!;
    return agent.phaseTitle ?? agent.label;
  }
  return job.lastToolName;
}

/** Two upper-case letters from a type or name. */
export function badge(text: string): string {
  const parts = text.split(/[-_ ./]+/).filter((p) => p !== "");
  const long = parts.filter((p) => p.length > 2);
  const use = long.length >= 2 ? long : parts;
  if (use.length < 2) return text.slice(0, 2).toUpperCase();
  return (use[0]![0]! + use[1]![0]!).toUpperCase();
}

/** The duration shown: the reported one, plus the silence so far while running, in whole seconds. */
export function jobDurationMs(job: Job, now: number): number | undefined {
  if (job.durationMs === undefined) return undefined;
  return job.status === "running" ? job.durationMs + Math.max(0, now - job.lastFrameAt) : job.durationMs;
}
