/**
 * Tracker payloads: structured JSON results that other screens show as cards. They must not
 * appear as prose, so the rich-text view drops them, also while they are still being written.
 */
import { isFenceLine } from "./fences";

export type TrackerPayload = Record<string, unknown>;

const KEYS = new Set(["goal", "summary", "plan", "result", "artifacts", "scenarios", "decisions", "constraints"]);

const isObject = (v: unknown): v is Record<string, unknown> =>
  typeof v === "object" && v !== null && !Array.isArray(v);

/** Whether a parsed value is a payload object. */
export function isPayloadObject(value: unknown): value is TrackerPayload {
  if (!isObject(value)) return false;
  if (!Object.keys(value).every((k) => KEYS.has(k))) return false;
  const { plan, goal, result, artifacts, scenarios, decisions, constraints } = value;
  return (
    (isObject(plan) && (Array.isArray(plan.steps) || typeof plan.plan_id === "string")) ||
    (typeof goal === "string" && goal.trim() !== "") ||
    (isObject(result) && typeof result.text === "string") ||
    Array.isArray(artifacts) ||
    Array.isArray(scenarios) ||
    Array.isArray(decisions) ||
    Array.isArray(constraints)
  );
}

/**
 * The end (exclusive) of the balanced object that starts at `from` (which must be "{"),
 * or -1 when it never closes. Braces inside JSON strings do not count.
 */
export function balancedObjectEnd(text: string, from = 0): number {
  let depth = 0;
  let inString = false;
  for (let i = from; i < text.length; i++) {
    const c = text[i];
    if (inString) {
      if (c === "\\") i++;
      else if (c === '"') inString = false;
    } else if (c === '"') inString = true;
    else if (c === "{") depth++;
    else if (c === "}") {
      depth--;
      if (depth === 0) return i + 1;
    }
  }
  return -1;
}

const OPENINGS = [
  /^\{\s*"goal"\s*:/,
  /^\{\s*"plan"\s*:\s*\{[\s\S]*"(?:plan_id|steps)"/,
  /^\{\s*"result"\s*:\s*\{[\s\S]*"text"/,
  /^\{\s*"artifacts"\s*:\s*\[/,
  /^\{\s*"scenarios"\s*:\s*\[/,
  /^\{\s*"decisions"\s*:\s*\[/,
  /^\{\s*"constraints"\s*:\s*\[/,
];

function unwrapFence(text: string): string {
  let t = text.trim();
  if (t.startsWith("```") && t.includes("\n")) {
    t = t.slice(t.indexOf("\n") + 1).replace(/(?:^|\n)```[ \t]*$/, "");
    t = t.trim();
  }
  return t;
}

function parse(text: string): { ok: true; value: unknown } | { ok: false } {
  try {
    return { ok: true, value: JSON.parse(text) };
  } catch {
    return { ok: false };
  }
}

/** The payload a text holds (an empty one when it is a payload still being written), else null. */
export function recognisePayload(text: string): TrackerPayload | null {
  const body = unwrapFence(text);
  if (/^\s*```halcyr:session/.test(text)) {
    const parsed = parse(body);
    return parsed.ok && isPayloadObject(parsed.value) ? parsed.value : {};
  }
  if (!body.startsWith("{")) return null;
  const parsed = parse(body);
  if (parsed.ok) return isPayloadObject(parsed.value) ? parsed.value : null;
  const end = balancedObjectEnd(body);
  if (end !== -1 && body.slice(end).trim() !== "") return null;
  const head = body.slice(0, 4096);
  return OPENINGS.some((re) => re.test(head)) ? {} : null;
}

/**
 * Removes the first bare payload (one that starts a line outside fenced blocks). The text
 * around it is kept, the two sides separated by one blank line.
 */
export function stripFirstPayload(text: string): string {
  let fenced = false;
  let offset = 0;
  for (const line of text.split("\n")) {
    const start = offset;
    offset += line.length + 1;
    if (isFenceLine(line)) {
      fenced = !fenced;
      continue;
    }
    if (fenced || !line.startsWith("{")) continue;
    const close = balancedObjectEnd(text, start);
    const end = close === -1 ? text.length : close;
    if (recognisePayload(text.slice(start, end)) === null) continue;
    const before = text.slice(0, start).trimEnd();
    const after = text.slice(end).trim();
    return before + (before && after ? "\n\n" : "") + after;
  }
  return text;
}
