// What the editor's cards, chips, pickers and module menu show: pure, so each
// wording and grouping rule is tested on its own.
import type { CatalogEntry, PickerAgent } from "../graph/catalog";
import type { ActionNode, FlowNode, ModuleNode } from "../graph/flowDoc";
import { flowCost, modulePlaceholder, plural, stepCount } from "../graph/rules";
import type { FlowRecord } from "../flowRecord";
import type { IconName } from "../../shell/iconPaths";

export const FALLBACK_COLOUR = "#71BEFD";

/** The name a card goes by in the editor's texts: its label, else its id. */
export const nodeName = (node: Pick<FlowNode, "id" | "label">): string => node.label ?? node.id;

const GROUP_NAMES: Record<string, string> = {
  anthropic: "Claude",
  openai: "OpenAI",
  deepseek: "DeepSeek",
  google: "Gemini",
  "in-perimeter": "Self-hosted",
};

export interface ModelGroup {
  ep: string;
  name: string;
  c: string;
  entries: CatalogEntry[];
}

/** The catalogue's model entries grouped by endpoint, in first-appearance order. */
export function modelGroups(catalog: readonly CatalogEntry[]): ModelGroup[] {
  const groups: ModelGroup[] = [];
  for (const entry of catalog) {
    if (entry.kind !== "model") continue;
    let group = groups.find((g) => g.ep === entry.ep);
    if (!group) {
      group = { ep: entry.ep, name: GROUP_NAMES[entry.ep] ?? entry.ep, c: entry.c, entries: [] };
      groups.push(group);
    }
    group.entries.push(entry);
  }
  return groups;
}

/** The catalogue's other entries: the tools a step can be routed to. */
export const toolEntries = (catalog: readonly CatalogEntry[]) => catalog.filter((e) => e.kind !== "model");

/** The step's models that belong to a group, by code. */
export function usedCodes(group: ModelGroup, models: readonly string[]): string {
  return group.entries
    .filter((e) => models.includes(e.id))
    .map((e) => e.code)
    .join(" · ");
}

const ENTRY_ICONS: Record<string, IconName> = { canonry: "vector", lumvec: "vector", ast: "code", det: "check", gitlab: "web" };

export const entryIcon = (entry: Pick<CatalogEntry, "id">): IconName => ENTRY_ICONS[entry.id] ?? "neuron";

/** Role, score and latency of an entry, where present. */
export function entryMeta(entry: Pick<CatalogEntry, "role" | "score" | "lat">): string {
  const parts: string[] = [];
  if (entry.role) parts.push(entry.role);
  if (entry.score !== undefined) parts.push(`score ${entry.score}`);
  if (entry.lat !== undefined) parts.push(`${entry.lat.toFixed(1)}s`);
  return parts.join(" · ");
}

/** The agent a chip names: its name from the list, else its slug, else "—"; its colour or the fallback. */
export function agentFace(slug: string | null | undefined, agents: readonly PickerAgent[]): { name: string; c: string } {
  const agent = slug ? agents.find((a) => a.id === slug) : undefined;
  return { name: agent?.name ?? (slug || "—"), c: agent?.c ?? FALLBACK_COLOUR };
}

/** The first word of the reviewer's name, for the review chip. */
export const reviewerWord = (name: string) => name.trim().split(/\s+/)[0] ?? name;

/** One chip per model of the step that the catalogue knows. */
export function modelChips(node: Pick<ActionNode, "models">, catalog: readonly CatalogEntry[]): CatalogEntry[] {
  return (node.models ?? []).flatMap((id) => catalog.filter((e) => e.id === id).slice(0, 1));
}

/** Routed only to models the catalogue does not know: the step shows an "unknown" chip, so it can still be routed. */
export function hasOnlyUnknownModels(node: Pick<ActionNode, "models">, catalog: readonly CatalogEntry[]): boolean {
  const models = node.models ?? [];
  return models.length > 0 && modelChips(node, catalog).length === 0;
}

/** A connection's colour: that of its target's first model in the catalogue, else the fallback. */
export function edgeColour(target: FlowNode | undefined, catalog: readonly CatalogEntry[]): string {
  const first = target?.type === "action" ? target.models?.[0] : undefined;
  return (first && catalog.find((e) => e.id === first)?.c) || FALLBACK_COLOUR;
}

/** A module's step count and cost: its sub-flow's when it has steps, else the placeholder figures. */
export function moduleFigures(node: ModuleNode, catalog: readonly CatalogEntry[]): { steps: number; cost: number } {
  const nodes = node.subflow?.nodes ?? [];
  if (nodes.length > 0) return { steps: stepCount(nodes), cost: flowCost(nodes, catalog) };
  return modulePlaceholder(node.label ?? "");
}

export interface LibraryChoice {
  flowId: string;
  title: string;
  meta: string;
  record: FlowRecord;
}

/** The saved flows a module can be made of: not those titled like the flow being edited, by title. */
export function libraryChoices(records: readonly FlowRecord[], editingTitle: string): LibraryChoice[] {
  const editing = editingTitle.trim().toLowerCase();
  return records
    .filter((r) => r.title.trim().toLowerCase() !== editing)
    .sort((a, b) => a.title.toLowerCase().localeCompare(b.title.toLowerCase()))
    .map((r) => ({
      flowId: r.flow_id,
      title: r.title,
      meta: `${plural(stepCount(r.graph.nodes as FlowNode[]), "step")} · from library`,
      record: r,
    }));
}
