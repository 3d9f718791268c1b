// The known agents: display names, roles, model labels and colours by slug.

interface RosterRow {
  name: string;
  role: string;
  model: string;
  colour: string;
}

const ROWS: Record<string, RosterRow> = {
  "teams-manager": { name: "Teams Manager", role: "orchestrator", model: "Claude Opus 4", colour: "#146EF5" },
  briefwarden: { name: "Briefwarden", role: "brief · context", model: "canonry", colour: "#36A5FD" },
  "chain-data-engineer": { name: "Chain Data Engineer", role: "extraction", model: "AST · extract", colour: "#7871F4" },
  "head-of-architecture": { name: "Head of Architecture", role: "drift engine", model: "deterministic", colour: "#FFC53D" },
  "protocol-engineer": { name: "Protocol Engineer", role: "prose drift", model: "Claude Opus 4", colour: "#00B9AF" },
  "go-code-reviewer": { name: "Go Code Reviewer", role: "conformance review", model: "Claude Opus 4", colour: "#F2884E" },
  "chain-infra-engineer": { name: "Chain Infra Engineer", role: "sync", model: "GitLab + Confluence", colour: "#4CABFC" },
  "personal-secretary": { name: "Personal Secretary", role: "intake · triage", model: "Llama 3.3", colour: "#3ED3C9" },
  "qa-backend": { name: "QA Backend", role: "verify · tests", model: "Test Runner", colour: "#9B7CFF" },
  "frontend-engineer": { name: "Frontend Engineer", role: "UI changes", model: "GPT-5.5", colour: "#71BEFD" },
  "exec-design-reviewer": { name: "Exec Design Reviewer", role: "sign-off", model: "Claude Opus 4", colour: "#FF6FA5" },
  "visual-concept-designer": { name: "Visual Concept Designer", role: "design", model: "Gemini 2.5", colour: "#E3B23C" },
};

export interface RosterEntry {
  name: string;
  role: string;
  model: string | null;
  colour: string;
  initials: string;
}

function initialsOf(words: string[]): string {
  return words
    .filter((w) => w !== "")
    .slice(0, 2)
    .map((w) => w[0]!.toUpperCase())
    .join("");
}

/** What the console shows for a `routed_to` slug. */
export function agentRoster(slug: string | null | undefined): RosterEntry {
  const s = slug ?? "";
  if (s === "") return { name: "—", role: "", model: null, colour: "#888", initials: "··" };
  const row = Object.hasOwn(ROWS, s) ? ROWS[s] : undefined;
  if (!row) return { name: s, role: "", model: null, colour: "#888", initials: initialsOf(s.split("-")) };
  return { ...row, initials: initialsOf(row.name.split(/\s+/)) };
}

/** A step's own model when it has one, else the roster's, else none. */
export function stepModelLabel(modelId: string | null | undefined, slug: string | null | undefined): string | null {
  if (modelId) return modelId;
  return agentRoster(slug).model;
}
