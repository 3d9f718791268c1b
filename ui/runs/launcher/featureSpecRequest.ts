// The request that travels with a run started from a brief: what the work is,
// where it lives (project, epic, repository roots, stack) and how sure we are
// of each of those.

export interface EpicRef {
  id: string;
  worktree?: { path?: string | null } | null;
}

export interface ProjectRef {
  key: string;
  name?: string;
  epics?: EpicRef[];
}

export interface SiteEntry {
  stack: string[];
  repos: string[];
  epics?: Record<string, { stack: string[]; repos: string[] }>;
}

/**
 * The stacks and repository roots this installation knows for its projects
 * (and, per epic, where an epic differs). Site configuration: an empty table
 * is valid, every field then falls back and the request reads as degraded.
 */
export const projectSiteTable: Record<string, SiteEntry> = {};

export type Confidence = "HIGH" | "LOW";
export type Layer = "frontend" | "backend" | "fullstack";

export interface FeatureSpecRequest {
  schema_version: 1;
  task: string;
  product: string;
  layer: Layer;
  project: string | null;
  epic: string | null;
  grounding_roots: string[];
  stack: string[];
  template_ref: string;
  acceptance: { conformance: string; render_qa: string };
  charter: {
    spec_type: string;
    target_consumer: string;
    in_scope: string[];
    out_of_scope: string[];
    directives: string[];
    success_criteria: string[];
  };
  confidence: Record<"product" | "grounding_roots" | "stack" | "template_ref" | "acceptance" | "charter", Confidence>;
  degraded: boolean;
}

export const TEMPLATE_REF = "~/Documents/Halcyr/agents/visual-concept-designer/knowledge/templates/feature-spec-template-v2.0-canon-2026-05-26.md";

const hasWord = (text: string, words: readonly string[]) => words.some((w) => new RegExp(`\\b${w}\\b`).test(text));

/** Front end, back end or both, from the brief's words and the stack's technologies. */
export function layerFor(brief: string, stack: readonly string[]): Layer {
  const text = brief.toLowerCase();
  if (text.includes("fullstack")) return "fullstack";
  const tech = stack.map((s) => s.toLowerCase());
  const front = tech.some((s) => s.includes("react")) || hasWord(text, ["frontend", "ui", "spa"]);
  const back = tech.some((s) => s.includes("go") || s.includes("rust") || s.includes("grpc")) || hasWord(text, ["backend", "api", "service"]);
  if (front && back) return "fullstack";
  return front ? "frontend" : "backend";
}

function productOf(project: ProjectRef | null, epic: EpicRef | null, brief: string): [string, Confidence] {
  if (epic?.id) return [epic.id, "HIGH"];
  if (project?.key) return [project.key, "HIGH"];
  const words = brief.split(/\s+/).filter((w) => w.length > 0).slice(0, 3);
  return [words.length > 0 ? words.join("-").toLowerCase() : "untitled", "LOW"];
}

const unique = (items: readonly string[]) => [...new Set(items)];

export function buildFeatureSpecRequest(
  project: ProjectRef | null,
  epic: EpicRef | null,
  brief: string,
  table: Record<string, SiteEntry> = projectSiteTable,
): FeatureSpecRequest {
  const task = brief.trim();
  const site = project ? table[project.key] : undefined;
  const epicSite = epic && site?.epics ? site.epics[epic.id] : undefined;
  const repos = epicSite && epicSite.repos.length > 0 ? epicSite.repos : (site?.repos ?? []);
  const worktree = epic?.worktree?.path;
  const grounding_roots = unique(worktree ? [...repos, worktree] : repos);
  const stack = epicSite && epicSite.stack.length > 0 ? [...epicSite.stack] : [...(site?.stack ?? [])];
  const [product, productConfidence] = productOf(project, epic, task);
  const charter = { spec_type: "", target_consumer: "", in_scope: [], out_of_scope: [], directives: [], success_criteria: [] };
  const confidence: FeatureSpecRequest["confidence"] = {
    product: productConfidence,
    grounding_roots: grounding_roots.length > 0 ? "HIGH" : "LOW",
    stack: stack.length > 0 ? "HIGH" : "LOW",
    template_ref: "HIGH",
    acceptance: "HIGH",
    charter: "LOW",
  };
  return {
    schema_version: 1,
    task,
    product,
    layer: layerFor(task, stack),
    project: project?.key ?? null,
    epic: epic?.id ?? null,
    grounding_roots,
    stack,
    template_ref: TEMPLATE_REF,
    acceptance: { conformance: ">=8/8", render_qa: "5/5" },
    charter,
    confidence,
    degraded: confidence.product === "LOW" || confidence.grounding_roots === "LOW" || confidence.stack === "LOW",
  };
}
