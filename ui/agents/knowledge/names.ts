// How agents are named and labelled on screen.

const UPPER = new Set(["qa", "ui", "ux", "ai", "db"]);
const SMALL = new Set(["of", "and", "the", "for", "to", "in", "on", "a"]);

/** The name when it has a space, else the id, in words: "qa-backend" reads "QA Backend". */
export function agentDisplayName(id: string, name?: string | null): string {
  const source = name && /\s/.test(name) ? name : id;
  const words = source.split(/[-\s]+/).filter(Boolean);
  return words
    .map((w, i) => {
      const lower = w.toLowerCase();
      if (UPPER.has(lower)) return w.toUpperCase();
      if (i > 0 && SMALL.has(lower)) return lower;
      return w.charAt(0).toUpperCase() + w.slice(1);
    })
    .join(" ");
}

/** The first letters of the display name's first two words. */
export function agentInitials(id: string, name?: string | null): string {
  return agentDisplayName(id, name)
    .split(" ")
    .map((w) => w.replace(/[^\p{L}\p{N}]/gu, "").charAt(0))
    .filter(Boolean)
    .slice(0, 2)
    .join("")
    .toUpperCase();
}

const ALIASES: Record<string, string> = { opus: "Claude Opus", sonnet: "Claude Sonnet", haiku: "Claude Haiku", fable: "Fable" };

/** The model's name for people; "" for no model. */
export function modelAlias(model?: string | null): string {
  const t = (model ?? "").trim();
  return ALIASES[t.toLowerCase()] ?? t;
}

export const scopeLabel = (scope: string) => (scope === "shared" ? "Shared" : "Mine");
