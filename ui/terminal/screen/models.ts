// The engine models a session can run and the reasoning depths it can take.
import type { WorkSession } from "../wire/records";

export interface ModelOption {
  value: string;
  label: string;
  runnable: boolean;
  note?: string;
}

export interface ModelVendor {
  id: string;
  label: string;
  options: ModelOption[];
}

/** The part of a listed model the vendors are built from. */
export interface ListedModel {
  provider_id?: string | null;
  model_id: string;
  label: string;
  connection: string;
}

const ANTHROPIC: ModelVendor = {
  id: "anthropic",
  label: "Anthropic",
  options: [
    { value: "fable", label: "Claude Fable", runnable: true },
    { value: "opus", label: "Claude Opus", runnable: true },
    { value: "sonnet", label: "Claude Sonnet", runnable: true },
    { value: "haiku", label: "Claude Haiku", runnable: true },
  ],
};

const VENDOR_LABELS: Readonly<Record<string, string>> = { openai: "OpenAI", deepseek: "DeepSeek", google: "Google", local: "Local" };
const SHELL_PROVIDERS = new Set(["deepseek", "local"]);
export const FLOW_ONLY_NOTE = "runs in Flow, not the shell";

export function buildModelVendors(models: readonly ListedModel[]): ModelVendor[] {
  const openai = models.filter((m) => m.provider_id === "openai");
  const codex: ModelVendor = {
    id: "codex",
    label: "OpenAI · Codex",
    options: openai.length
      ? openai.map((m) => ({ value: `openai/${m.model_id}`, label: m.label, runnable: true }))
      : [{ value: "openai/gpt-5.5", label: "Codex (GPT-5.5)", runnable: true }],
  };
  const others = new Map<string, ModelVendor>();
  for (const m of models) {
    if (m.connection !== "connected" && m.connection !== "self-hosted") continue;
    const provider = m.provider_id || "local";
    if (provider === "anthropic" || provider === "openai") continue;
    let vendor = others.get(provider);
    if (!vendor) {
      vendor = { id: provider, label: VENDOR_LABELS[provider] ?? provider, options: [] };
      others.set(provider, vendor);
    }
    vendor.options.push(
      SHELL_PROVIDERS.has(provider)
        ? { value: `${provider}/${m.model_id}`, label: m.label, runnable: true }
        : { value: m.model_id, label: m.label, runnable: false, note: FLOW_ONLY_NOTE },
    );
  }
  return [ANTHROPIC, codex, ...others.values()];
}

/** The model of the shown session: the list record's, else the tab's, else "opus". */
export const shownModel = (row: WorkSession | undefined, tabModel: string | undefined): string => row?.model || tabModel || "opus";

/** The label of a model among the vendors' options, else the raw value. */
export function modelLabel(vendors: readonly ModelVendor[], value: string): string {
  for (const v of vendors) for (const o of v.options) if (o.value === value) return o.label;
  return value;
}

const BASE_CHOICES = ["fable", "opus", "sonnet", "haiku", "openai/gpt-5.5"];

/** What "/model" accepts: the fixed names, then every runnable vendor option not yet named. */
export function modelChoices(vendors: readonly ModelVendor[]): string[] {
  const out = [...BASE_CHOICES];
  for (const v of vendors) for (const o of v.options) if (o.runnable && !out.includes(o.value)) out.push(o.value);
  return out;
}

/** The canonical choice an argument names, matched without regard to case; null when none. */
export function matchModel(choices: readonly string[], argument: string): string | null {
  const wanted = argument.trim().toLowerCase();
  return choices.find((c) => c.toLowerCase() === wanted) ?? null;
}

export type Depth = "std" | "think" | "ultra";

export const DEPTHS: ReadonlyArray<{ value: Depth; label: string; description: string }> = [
  { value: "std", label: "std", description: "standard depth — the engine’s own default" },
  { value: "think", label: "think", description: "deeper reasoning on every turn of this session" },
  { value: "ultra", label: "ultra", description: "maximum reasoning — slower and more expensive per turn" },
];

export function depthOf(session: WorkSession | undefined): Depth {
  const value = (session?.reasoning_effort ?? "").trim();
  return DEPTHS.find((d) => d.value === value)?.value ?? "std";
}

/** Whether a model takes a reasoning depth: every vendor's does except DeepSeek's and local ones. */
export function depthSupported(model: string): boolean {
  if (!model.includes("/")) return true;
  return !SHELL_PROVIDERS.has(model.slice(0, model.indexOf("/")));
}

export const depthTitle = (model: string, depth: Depth): string =>
  depthSupported(model)
    ? `thinking depth for this session — ${DEPTHS.find((d) => d.value === depth)!.description}`
    : `${model} has no reasoning control — every turn runs at standard depth`;
