// The live status of a feed: whether the engine works, the current turn and its token count,
// how full the context is, and how close the account is to its usage limits.

type Obj = Record<string, unknown>;

export const DEFAULT_BUDGET = 200_000;

export interface Turn {
  startedAt: number;
}

export interface ContextFigure {
  used: number;
  budget: number;
  /** The last reset of the context was a compaction. */
  compaction: boolean;
}

export interface LimitWindow {
  pct: number;
  /** Epoch seconds, when known. */
  resetsAt: number | null;
}

export interface FeedStatus {
  busy: boolean;
  turn: Turn | null;
  tokens: number;
  approx: boolean;
  context: ContextFigure | null;
  pendingReset: "compaction" | null;
  /** A compaction was seen: every later context figure carries its note. */
  compacted: boolean;
  fiveHour: LimitWindow | null;
  sevenDay: LimitWindow | null;
  model: string | null;
  budget: number;
}

export function initialStatus(): FeedStatus {
  return { busy: false, turn: null, tokens: 0, approx: true, context: null, pendingReset: null, compacted: false, fiveHour: null, sevenDay: null, model: null, budget: DEFAULT_BUDGET };
}

const isObj = (v: unknown): v is Obj => typeof v === "object" && v !== null && !Array.isArray(v);
const num = (v: unknown): number | undefined => (typeof v === "number" && Number.isFinite(v) ? v : undefined);
const clampPct = (v: number) => Math.min(100, Math.max(0, Math.round(v)));

/** Sending a user turn: busy, a fresh token count. */
export const onSend = (s: FeedStatus): FeedStatus => ({ ...s, busy: true, tokens: 0, approx: true });

/** An `exit` control frame, a refused turn or the channel closing: no longer busy. */
export const onStop = (s: FeedStatus): FeedStatus => (s.busy ? { ...s, busy: false } : s);

function withContext(s: FeedStatus, used: number, budget: number): FeedStatus {
  return { ...s, budget, context: { used, budget, compaction: s.compacted }, pendingReset: null };
}

/** One engine event (from an event frame or a raw line). Context figures count only when `live`. */
export function statusOnEvent(s: FeedStatus, e: unknown, options: { live: boolean; now: number }): FeedStatus {
  if (!isObj(e)) return s;
  let out = s;
  const type = e.type;

  // Busy and turns.
  // A status that does not change keeps its identity (most frames of a stream change nothing here).
  if (type === "assistant" || type === "turn_started") {
    if (!out.busy || out.turn === null) out = { ...out, busy: true, turn: out.turn ?? { startedAt: options.now } };
  } else if (type === "result" || type === "stderr" || type === "turn_completed") {
    if (out.busy || out.turn !== null || out.tokens !== 0 || !out.approx) out = { ...out, busy: false, turn: null, tokens: 0, approx: true };
  } else if (type === "token_progress" && e.parent_tool_use_id === undefined) {
    const count = num(e.output_tokens);
    if (count !== undefined && count >= 0) {
      const approx = e.approx !== false;
      const tokens = approx ? Math.max(out.tokens, count) : count;
      if (approx !== out.approx || tokens !== out.tokens) out = { ...out, approx, tokens };
    }
  }

  // The model name and limits come from every frame.
  if (type === "system" && e.subtype === "init" && typeof e.model === "string" && e.model !== "") out = { ...out, model: e.model };
  if (type === "usage_limits") {
    for (const [key, field] of [
      ["five_hour", "fiveHour"],
      ["seven_day", "sevenDay"],
    ] as const) {
      const w = e[key];
      const pct = isObj(w) ? num(w.pct) : undefined;
      if (pct === undefined || !isObj(w)) continue;
      const parsed = typeof w.resets_at === "string" ? Date.parse(w.resets_at) : NaN;
      out = { ...out, [field]: { pct: clampPct(pct), resetsAt: Number.isNaN(parsed) ? null : Math.floor(parsed / 1000) } };
    }
  }
  if (type === "rate_limit_event" && isObj(e.rate_limit_info)) {
    const info = e.rate_limit_info;
    const u = num(info.utilization);
    const field = info.rateLimitType === "five_hour" ? "fiveHour" : info.rateLimitType === "seven_day" ? "sevenDay" : null;
    if (field && u !== undefined) out = { ...out, [field]: { pct: clampPct(u * 100), resetsAt: num(info.resetsAt) ?? null } };
  }

  if (!options.live) return out;
  // Context figures.
  if (type === "assistant" && e.parent_tool_use_id === undefined && e.isSidechain !== true && isObj(e.message) && isObj(e.message.usage)) {
    const u = e.message.usage;
    const used = (num(u.input_tokens) ?? 0) + (num(u.cache_read_input_tokens) ?? 0) + (num(u.cache_creation_input_tokens) ?? 0);
    if (used > 0) out = withContext(out, used, out.budget);
  } else if (type === "context_usage") {
    const used = num(e.used);
    const budget = num(e.budget);
    if (used !== undefined && budget !== undefined && budget > 0) out = withContext(out, used, budget);
  } else if (type === "system" && e.subtype === "compact_boundary") {
    out = { ...out, context: null, pendingReset: "compaction", compacted: true };
  } else if (type === "result" && isObj(e.modelUsage)) {
    const usage = e.modelUsage;
    const keys = Object.keys(usage);
    const entry = out.model !== null && isObj(usage[out.model]) ? usage[out.model] : keys.length === 1 ? usage[keys[0]!] : undefined;
    const window = isObj(entry) ? num(entry.contextWindow) : undefined;
    if (window !== undefined && window > 0 && window !== out.budget) {
      out = { ...out, budget: window, context: out.context ? { ...out.context, budget: window } : null };
    }
  }
  return out;
}
