// How agents are named, labelled and dated on screen.
import { agentRoster } from "../runs/agentRoster";

const UPPER_WORDS = new Set(["qa", "ui", "ux", "ai", "db"]);
const SMALL_WORDS = new Set(["of", "and", "the", "for", "to", "in", "on", "a"]);

/** The name when it has a space, else the id, as title-cased words. */
export function agentDisplayName(id: string, name?: string | null): string {
  const source = name && name.includes(" ") ? name : id;
  return source
    .split(/[-\s]+/)
    .filter((w) => w !== "")
    .map((w, i) => {
      const lower = w.toLowerCase();
      if (UPPER_WORDS.has(lower)) return w.toUpperCase();
      if (i > 0 && SMALL_WORDS.has(lower)) return lower;
      return w[0]!.toUpperCase() + w.slice(1);
    })
    .join(" ");
}

export function agentInitials(id: string, name?: string | null): string {
  return agentDisplayName(id, name)
    .split(" ")
    .map((w) => w.replace(/[^\p{L}\p{N}]/gu, "")[0] ?? "")
    .filter((c) => c !== "")
    .slice(0, 2)
    .join("")
    .toUpperCase();
}

/** The agent's roster colour (grey when the roster does not know it). */
export function agentColour(id: string): string {
  return agentRoster(id).colour;
}

const ALIASES: Record<string, string> = { opus: "Claude Opus", sonnet: "Claude Sonnet", haiku: "Claude Haiku", fable: "Fable" };

export function modelAlias(model: string | null | undefined): string | null {
  const t = (model ?? "").trim();
  if (t === "") return null;
  return ALIASES[t.toLowerCase()] ?? t;
}

export const scopeLabel = (scope: string | null | undefined): string => (scope === "shared" ? "Shared" : "Mine");

const DAY_MS = 86_400_000;

/** Whole days since `date` in words; null for an absent or unreadable date. */
export function relativeDay(date: string | null | undefined, now: number = Date.now()): string | null {
  if (!date) return null;
  const at = Date.parse(date);
  if (Number.isNaN(at)) return null;
  const days = Math.floor((now - at) / DAY_MS);
  if (days <= 0) return "today";
  if (days === 1) return "yesterday";
  if (days < 7) return `${days}d ago`;
  if (days < 30) return `${Math.floor(days / 7)}w ago`;
  if (days < 365) return `${Math.floor(days / 30)}mo ago`;
  return `${Math.floor(days / 365)}y ago`;
}

/** `relativeDay`, else the date's first ten characters. */
export const dayText = (date: string | null | undefined, now?: number): string => relativeDay(date, now) ?? (date ?? "").slice(0, 10);

/** "{n} {word}" with an "s" unless n is exactly 1. */
export const counted = (n: number, word: string): string => `${n} ${word}${n === 1 ? "" : "s"}`;
