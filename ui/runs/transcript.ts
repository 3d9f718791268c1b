// The pure fold of run events into the transcript the console renders.
import type { RunEvent } from "./events";
import { ItemList } from "./itemList";
import { KeyLog, PositionView, StreamTailView } from "./keyLog";

export type StepItemStatus = "running" | "completed" | "failed" | "blocked";
export type LifecycleVariant = "paused" | "cancelled" | "completed" | "approval";

interface Base {
  key: string;
  seq: number;
}
export interface StepItem extends Base {
  kind: "step";
  stepId: string;
  action: string;
  label: string;
  status: StepItemStatus;
  latencyMs: number | null;
  costUsd: number | null;
  reason: string | null;
}
export interface OutputItem extends Base {
  kind: "output";
  stepId: string;
  text: string;
}
export interface UserItem extends Base {
  kind: "user";
  stepId: string;
  turn: number;
  text: string;
}
export interface AssistantItem extends Base {
  kind: "assistant";
  stepId: string;
  turn: number;
  text: string;
  done: boolean;
  latencyMs: number | null;
  costUsd: number | null;
}
export interface ToolItem extends Base {
  kind: "tool";
  stepId: string;
  toolId: string;
  name: string;
  input: Record<string, unknown>;
  result: string;
  isError: boolean;
  done: boolean;
}
export interface LifecycleItem extends Base {
  kind: "lifecycle";
  variant: LifecycleVariant;
  text: string;
}

export type TranscriptItem = StepItem | OutputItem | UserItem | AssistantItem | ToolItem | LifecycleItem;

/**
 * The folded view of one run's events: a value that is replaced, never changed in place. Items sit
 * in a structure-sharing list and their keys in a log shared along one line of versions, so folding
 * a delta or appending an item costs the same however long the transcript is; `items` is drawn out
 * as a plain array once per version, when a view first reads it.
 */
export class RunTranscript {
  private itemsDrawn: readonly TranscriptItem[] | undefined;

  private constructor(
    /** Every item but the last. */
    private readonly before: ItemList<TranscriptItem>,
    private readonly keys: KeyLog,
    /** The last item, held apart: most events change it, and then nothing else is copied. */
    private readonly last: TranscriptItem | undefined,
  ) {}

  /** Only the fold makes transcripts; they all grow from this one. */
  static empty(): RunTranscript {
    return new RunTranscript(ItemList.empty(), KeyLog.create(), undefined);
  }

  /** Ordered items, in order of first appearance. */
  get items(): readonly TranscriptItem[] {
    if (this.itemsDrawn === undefined) {
      const items = this.before.toArray();
      if (this.last !== undefined) items.push(this.last);
      this.itemsDrawn = Object.freeze(items);
    }
    return this.itemsDrawn;
  }

  /** Item key to its position in `items`. */
  get index(): ReadonlyMap<string, number> {
    return new PositionView(this.keys, this.seq);
  }

  /** The next sequence number: every appended item takes one. */
  get seq(): number {
    return this.last === undefined ? 0 : this.before.size + 1;
  }

  /** Stream key to the key of the item that now receives that stream's text. */
  get tail(): ReadonlyMap<string, string> {
    return new StreamTailView(this.keys, this.seq, (at) => this.itemAt(at)!.key);
  }

  /** Position of the item under `key`. */
  positionOf(key: string): number | undefined {
    return this.keys.position(key, this.seq);
  }

  /** Position of the item that now receives the stream's text. */
  streamTailOf(streamKey: string): number | undefined {
    return this.keys.streamTail(streamKey, this.seq);
  }

  itemAt(at: number): TranscriptItem | undefined {
    return at === this.before.size ? this.last : this.before.get(at);
  }

  /** A transcript with `item` appended (its `seq` must be this transcript's), optionally as the stream's new tail. */
  withAppended(item: TranscriptItem, streamKey?: string): RunTranscript {
    const keys = this.keys.append(this.seq, item.key, streamKey);
    return new RunTranscript(this.last === undefined ? this.before : this.before.push(this.last), keys, item);
  }

  /** A transcript with the item at `at` replaced by `item` under the same key. */
  withReplaced(at: number, item: TranscriptItem): RunTranscript {
    if (at === this.before.size) return new RunTranscript(this.before, this.keys, item);
    return new RunTranscript(this.before.set(at, item), this.keys, this.last);
  }
}

export const emptyTranscript: RunTranscript = RunTranscript.empty();

type Obj = Record<string, unknown>;
const obj = (v: unknown): Obj => (typeof v === "object" && v !== null && !Array.isArray(v) ? (v as Obj) : {});
const text = (v: unknown): string => (typeof v === "string" ? v : typeof v === "number" ? String(v) : "");
const numOrNull = (v: unknown): number | null => (typeof v === "number" && Number.isFinite(v) ? v : null);
const turnOf = (v: unknown): number => {
  const n = typeof v === "number" ? v : typeof v === "string" && v.trim() !== "" ? Number(v) : NaN;
  return Number.isFinite(n) ? n : 0;
};

/** An item's own fields, before the fold gives it a key and a sequence number. */
type Fields<T> = T extends TranscriptItem ? Omit<T, "key" | "seq"> : never;
type Make<T extends TranscriptItem> = (seq: number) => Fields<T>;

function append(t: RunTranscript, key: string, fields: Fields<TranscriptItem>, streamKey?: string): RunTranscript {
  return t.withAppended({ ...fields, key, seq: t.seq } as TranscriptItem, streamKey);
}

/** New under a fresh key; an existing key is changed by `change` (or left alone without one). */
function upsert<T extends TranscriptItem>(t: RunTranscript, key: string, make: Make<T>, change?: (item: T) => T): RunTranscript {
  const pos = t.positionOf(key);
  if (pos === undefined) return append(t, key, make(t.seq));
  if (!change) return t;
  const current = t.itemAt(pos) as T;
  const next = change(current);
  return next === current ? t : t.withReplaced(pos, next);
}

/** Extends the stream's segment when it is still the last item, else starts a new segment. */
function streamAppend(t: RunTranscript, streamKey: string, delta: string, make: (text: string) => Fields<TranscriptItem>): RunTranscript {
  if (delta === "") return t;
  const lastAt = t.seq - 1;
  if (lastAt >= 0 && t.streamTailOf(streamKey) === lastAt) {
    const last = t.itemAt(lastAt) as OutputItem | AssistantItem;
    return t.withReplaced(lastAt, { ...last, text: last.text + delta });
  }
  return append(t, `${streamKey}#${t.seq}`, make(delta), streamKey);
}

function sameStep(a: StepItem, b: StepItem): boolean {
  return a.action === b.action && a.label === b.label && a.status === b.status && a.latencyMs === b.latencyMs && a.costUsd === b.costUsd && a.reason === b.reason;
}

function changeStep(change: (s: StepItem) => StepItem): (s: StepItem) => StepItem {
  return (s) => {
    const next = change(s);
    return sameStep(s, next) ? s : next;
  };
}

function newStep(stepId: string, status: StepItemStatus, extra: Partial<StepItem> = {}): Make<StepItem> {
  return () => ({ kind: "step", stepId, action: stepId, label: stepId, status, latencyMs: null, costUsd: null, reason: null, ...extra });
}

function lifecycle(t: RunTranscript, key: string, variant: LifecycleVariant, line: string): RunTranscript {
  return upsert<LifecycleItem>(t, key, () => ({ kind: "lifecycle", variant, text: line }));
}

/** "Run {status}", the quality score with two decimals when it is a finite number, and a full stop. */
export function completedText(status: string, score: unknown): string {
  const quality = typeof score === "number" && Number.isFinite(score) ? ` · quality ${score.toFixed(2)}` : "";
  return `Run ${status}${quality}.`;
}

/** Folds one event into the transcript; the same transcript comes back when nothing changed. */
export function applyRunEvent(t: RunTranscript, event: RunEvent): RunTranscript {
  const d = obj(event.data);
  const stepId = text(d.step_id);
  switch (event.type) {
    case "step.started": {
      const action = text(d.action);
      const label = text(d.action_label) || action;
      return upsert<StepItem>(
        t,
        `step:${stepId}`,
        newStep(stepId, "running", { action, label }),
        (s) => (s.action !== action || s.status !== "running" ? { ...s, action, label, status: "running" } : s),
      );
    }
    case "step.output":
      return streamAppend(t, `out:${stepId}`, text(d.delta), (delta) => ({ kind: "output", stepId, text: delta }));
    case "step.completed": {
      const raw = text(d.status);
      const status: StepItemStatus = raw === "failed" ? "failed" : raw === "blocked" ? "blocked" : "completed";
      const latencyMs = numOrNull(d.latency_ms);
      const costUsd = numOrNull(d.cost_usd);
      return upsert<StepItem>(t, `step:${stepId}`, newStep(stepId, status, { latencyMs, costUsd }), changeStep((s) => ({ ...s, status, latencyMs, costUsd })));
    }
    case "step.blocked": {
      const reason = text(d.reason) || null;
      return upsert<StepItem>(t, `step:${stepId}`, newStep(stepId, "blocked", { reason }), changeStep((s) => ({ ...s, status: "blocked", reason: reason ?? s.reason })));
    }
    case "conv.user": {
      const turn = turnOf(d.turn);
      return upsert<UserItem>(t, `usr:${stepId}:${turn}`, () => ({ kind: "user", stepId, turn, text: text(d.text) }));
    }
    case "conv.delta": {
      const turn = turnOf(d.turn);
      return streamAppend(t, `ast:${stepId}:${turn}`, text(d.delta), (delta) => ({
        kind: "assistant",
        stepId,
        turn,
        text: delta,
        done: false,
        latencyMs: null,
        costUsd: 0,
      }));
    }
    case "conv.done": {
      const turn = turnOf(d.turn);
      const streamKey = `ast:${stepId}:${turn}`;
      const latencyMs = numOrNull(d.latency_ms);
      const costUsd = numOrNull(d.cost_usd);
      const pos = t.streamTailOf(streamKey);
      if (pos !== undefined) {
        const item = t.itemAt(pos) as AssistantItem;
        if (item.done && item.latencyMs === latencyMs && item.costUsd === costUsd) return t;
        return t.withReplaced(pos, { ...item, done: true, latencyMs, costUsd });
      }
      return append(t, `${streamKey}#${t.seq}`, { kind: "assistant", stepId, turn, text: "", done: true, latencyMs, costUsd }, streamKey);
    }
    case "tool.use": {
      const toolId = text(d.tool_id);
      return upsert<ToolItem>(t, `tool:${toolId}`, () => ({
        kind: "tool",
        stepId,
        toolId,
        name: text(d.name),
        input: obj(d.input),
        result: "",
        isError: false,
        done: false,
      }));
    }
    case "tool.result": {
      const toolId = text(d.tool_id);
      if (toolId === "") return t;
      const result = typeof d.output === "string" ? d.output : d.output === undefined || d.output === null ? "" : JSON.stringify(d.output);
      const isError = d.is_error === true;
      return upsert<ToolItem>(
        t,
        `tool:${toolId}`,
        () => ({ kind: "tool", stepId: "", toolId, name: "tool", input: {}, result, isError, done: true }),
        (s) => (s.result === result && s.isError === isError && s.done ? s : { ...s, result, isError, done: true }),
      );
    }
    case "run.paused":
      return lifecycle(t, `life:paused:${event.id}`, "paused", "Run paused — a stage needs your input.");
    case "run.paused_for_approval":
      return lifecycle(t, `life:approval:${event.id}`, "approval", `Approval required — ${text(d.node_id)} (${text(d.risk_class)}).`);
    case "run.cancelled":
      return lifecycle(t, `life:cancelled:${event.id}`, "cancelled", "Run cancelled.");
    case "run.completed":
      return lifecycle(t, `life:completed:${event.id}`, "completed", completedText(text(d.status), d.final_quality_score));
    case "access.sandbox.applied":
    case "access.tool.audit":
    case "run.failed":
      return t;
  }
}
