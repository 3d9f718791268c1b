// The integrations a project can add, what each calls its secret, and their settings; with the
// dialog's rules (missing required settings, the status line, the main button).
import type { Integration } from "../records";

export interface Setting {
  key: string;
  label: string;
  required?: boolean;
  placeholder?: string;
  hint?: string;
}

export interface CatalogueEntry {
  name: string;
  detail: string;
  /** What the secret is called; null when none is asked. */
  field: string | null;
  settings: Setting[];
}

const GITHUB_API = "https://api.github.com";
const SENTRY_API = "https://sentry.io/api/0";
const LATER = "optional; used later for scoped repo actions";

export const CATALOGUE: CatalogueEntry[] = [
  {
    name: "GitHub",
    detail: "owner/repo · read + PR",
    field: "API token",
    settings: [
      { key: "apiBaseUrl", label: "API base URL", placeholder: GITHUB_API, hint: `REST API base — defaults to ${GITHUB_API}` },
      { key: "owner", label: "Owner", placeholder: "org-or-user", hint: LATER },
      { key: "repo", label: "Repository", placeholder: "repo-name", hint: LATER },
    ],
  },
  {
    name: "GitLab",
    detail: "group/repo · read + MR",
    field: "API token",
    settings: [{ key: "writeBranchPrefix", label: "Branch prefix", placeholder: "halcyr/", hint: "defaults to halcyr/" }],
  },
  {
    name: "Jira",
    detail: "project key · issues + epics",
    field: "API token",
    settings: [
      { key: "baseUrl", label: "Base URL", required: true, placeholder: "https://your-site.atlassian.net" },
      { key: "email", label: "Account email", required: true, placeholder: "you@example.com" },
    ],
  },
  {
    name: "Confluence",
    detail: "space · docs sync",
    field: "connection",
    settings: [
      { key: "baseUrl", label: "Base URL", required: true, placeholder: "https://your-site.atlassian.net/wiki" },
      { key: "email", label: "Account email", required: true, placeholder: "you@example.com" },
      { key: "writeSpacePrefix", label: "Write space prefix", placeholder: "HALCYR", hint: "needed only for writes" },
    ],
  },
  { name: "lumvec", detail: "vector store · embeddings", field: null, settings: [] },
  { name: "Postgres", detail: "control + data plane", field: "connection string", settings: [] },
  { name: "canonry", detail: "canonical spec store", field: "connection string", settings: [] },
  { name: "Slack", detail: "channel · alerts + threads", field: "connection", settings: [] },
  {
    name: "Sentry",
    detail: "project · error feed",
    field: "connection",
    settings: [
      { key: "org", label: "Organization", required: true, placeholder: "your-org-slug" },
      { key: "baseUrl", label: "Base URL", placeholder: SENTRY_API, hint: `API base — defaults to ${SENTRY_API}` },
    ],
  },
];

export const catalogueEntry = (name: string): CatalogueEntry | undefined => CATALOGUE.find((e) => e.name === name);

/** Catalogue entries not yet listed for the project. */
export const addable = (listed: readonly Integration[]): CatalogueEntry[] => CATALOGUE.filter((e) => !listed.some((i) => i.name === e.name));

/** Only the settings whose trimmed value is not empty. */
export function filledConfig(values: Record<string, string>): Record<string, string> {
  const out: Record<string, string> = {};
  for (const [k, v] of Object.entries(values)) if (v.trim()) out[k] = v.trim();
  return out;
}

/** Labels of the required settings still empty. */
export function missingRequired(entry: CatalogueEntry, values: Record<string, string>): string[] {
  return entry.settings.filter((s) => s.required && !(values[s.key] ?? "").trim()).map((s) => s.label);
}

export const takesSecret = (entry: CatalogueEntry): boolean => entry.field !== null;

export interface DialogState {
  adding: boolean;
  integration: Integration | null;
  busy: boolean;
  addFailed: boolean;
  secret: string;
  missing: string[];
  entry: CatalogueEntry;
}

export const hasStoredSecret = (i: Integration | null): boolean => !!i && (i.status === "connected" || !!i.masked);

export function statusLine(s: DialogState): string {
  if (s.busy) return "Testing connection…";
  if (s.integration?.status === "connected" && !s.adding) return "Connected";
  if (s.addFailed || (!s.adding && s.integration?.status === "error")) return "Connection error";
  return s.adding ? "Not connected — test before adding" : "Not connected";
}

export function mainAction(s: DialogState): { label: string; enabled: boolean } {
  const label = s.busy ? "Testing…" : s.adding ? "Add & connect" : hasStoredSecret(s.integration) ? "Replace credentials" : "Connect";
  const secretOk = !takesSecret(s.entry) || s.secret.trim() !== "";
  return { label, enabled: s.missing.length === 0 && !s.busy && secretOk };
}

export function secretPlaceholder(field: string, integration: Integration | null): string {
  return integration?.status === "connected" ? `${field} stored (${integration.masked || "…"}) — paste to replace` : `paste ${field}`;
}
