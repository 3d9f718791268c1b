// The rules behind the tool-call, edit-diff, sub-agent and approval views.

export interface DiffRow {
  kind: "del" | "add";
  oldNo: number | null;
  newNo: number | null;
  code: string;
}

/** Edits: removed lines then added lines, no matching attempted. Writes: every line added. */
export function editDiffRows(name: string, input: Record<string, unknown>): { tag: "edit" | "new"; rows: DiffRow[] } {
  const lines = (v: unknown) => (typeof v === "string" ? v : "").split("\n");
  if (name === "Write") {
    return { tag: "new", rows: lines(input.content).map((code, i) => ({ kind: "add", oldNo: null, newNo: i + 1, code })) };
  }
  return {
    tag: "edit",
    rows: [
      ...lines(input.old_string).map((code, i): DiffRow => ({ kind: "del", oldNo: i + 1, newNo: null, code })),
      ...lines(input.new_string).map((code, i): DiffRow => ({ kind: "add", oldNo: null, newNo: i + 1, code })),
    ],
  };
}

/** Which view a tool call gets. */
export function toolViewKind(name: string, input: Record<string, unknown>): "subagent" | "diff" | "generic" {
  if (name === "Agent" || name === "Task") return "subagent";
  if ((name === "Edit" || name === "MultiEdit") && typeof input.old_string === "string") return "diff";
  if (name === "Write" && typeof input.content === "string") return "diff";
  return "generic";
}

const SMALL_WORDS = new Set(["of", "the", "a", "an", "and", "or", "for", "in", "on", "to"]);

export function titleCase(kind: string): string {
  return kind
    .split(/[-_\s]+/)
    .filter((w) => w !== "")
    .map((w, i) => {
      const lower = w.toLowerCase();
      if (i > 0 && SMALL_WORDS.has(lower)) return lower;
      return lower.charAt(0).toUpperCase() + lower.slice(1);
    })
    .join(" ");
}

export const SUBAGENT_PALETTE = ["#FFC53D", "#3ED3C9", "#7C8CF8", "#146EF5", "#FF8284"];

/** 32-bit FNV-1a over UTF-16 code units, read as a signed integer. */
export function fnv1a(text: string): number {
  let h = 2166136261;
  for (let i = 0; i < text.length; i++) {
    h ^= text.charCodeAt(i);
    h = Math.imul(h, 16777619);
  }
  return h | 0;
}

export function subAgentLook(name: string, input: Record<string, unknown>): { kind: string; description: string; title: string; colour: string } {
  const kind = typeof input.subagent_type === "string" ? input.subagent_type : "";
  const description = typeof input.description === "string" ? input.description : "";
  const title = kind ? titleCase(kind) : description || name;
  const colour = SUBAGENT_PALETTE[Math.abs(fnv1a(kind || description || name)) % SUBAGENT_PALETTE.length]!;
  return { kind, description, title, colour };
}

export const RISK_TEXT: Record<string, string> = {
  repo_write: "This step will write to a tracked repository.",
  external_send: "This step will send to an external destination (e.g. open an MR).",
  spend_over_budget: "This step would exceed the run budget.",
  delete: "This step performs a destructive operation.",
  sensitive_data_export: "A private data pool would feed an external executor.",
};

export function riskText(riskClass: string): string | null {
  return Object.hasOwn(RISK_TEXT, riskClass) ? RISK_TEXT[riskClass]! : null;
}

export function decisionStyle(option: string): "primary" | "danger" | "plain" {
  return option === "approve" ? "primary" : option === "reject" ? "danger" : "plain";
}
