// Providers and their accounts: the grouping of the models answer and the stored accounts
// into `ProviderGroup`s, the tier order of models, and the texts of a provider card.
import type { ModelRecord, ModelsAnswer, StoredProvider, UsageWindow } from "./records";

export interface ProviderAccount {
  account_id: string;
  provider_id: string;
  lane: "subscription" | "key";
  label: string;
  plan: string | null;
  enabled: boolean;
  priority: number;
  masked: string;
  key_at: "keychain" | "env" | "none";
  status: "live" | "paused";
  usage: { five_hour: UsageWindow | null; seven_day: UsageWindow | null } | null;
  stored: boolean;
  owned: boolean;
}

export interface GroupModel {
  model_id: string;
  label: string;
  role: string;
  description: string;
  vendor_line: string;
}

export interface ProviderGroup {
  provider_id: string;
  label: string;
  accounts: ProviderAccount[];
  models: GroupModel[];
}

/** The known providers, in display order. */
export const KNOWN_PROVIDERS: ReadonlyArray<{ id: string; name: string }> = [
  { id: "anthropic", name: "Anthropic" },
  { id: "openai", name: "OpenAI" },
  { id: "deepseek", name: "DeepSeek" },
  { id: "google", name: "Google" },
];
const SUBSCRIPTION_PROVIDER = "anthropic";

const capitalise = (s: string) => (s ? s[0].toUpperCase() + s.slice(1) : s);

/** The known name of a provider, else its id. */
export function providerName(id: string): string {
  return KNOWN_PROVIDERS.find((p) => p.id === id)?.name ?? id;
}

/** The label of a provider that forms a group: the known name, else the id with an upper-case first letter. */
export function providerLabel(id: string): string {
  return KNOWN_PROVIDERS.find((p) => p.id === id)?.name ?? capitalise(id);
}

const TIERS = ["flagship", "fast", "nano", "self-hosted"];

/** The tier of a model: the first "·"-separated part of its description, trimmed and lower-cased. */
export function tierOf(description: string): string {
  return description.split("·")[0].trim().toLowerCase();
}

function tierRank(description: string): number {
  const i = TIERS.indexOf(tierOf(description));
  return i === -1 ? TIERS.length : i;
}

/** Models in tier order; ties keep their order. */
export function sortByTier<T extends { description: string }>(models: readonly T[]): T[] {
  return models
    .map((m, i) => ({ m, i, r: tierRank(m.description) }))
    .sort((a, b) => a.r - b.r || a.i - b.i)
    .map((x) => x.m);
}

function subscriptionAccount(answer: ModelsAnswer, paused: boolean): ProviderAccount {
  const s = answer.subscription;
  const tier = s.tier_label || "";
  const plan = s.plan || "";
  const window = (w: UsageWindow | null | undefined): UsageWindow | null =>
    w ? { utilization: typeof w.utilization === "number" ? w.utilization : null, resets_at: w.resets_at ?? null } : null;
  return {
    account_id: `sub:${SUBSCRIPTION_PROVIDER}`,
    provider_id: SUBSCRIPTION_PROVIDER,
    lane: "subscription",
    label: tier || capitalise(plan) || "Subscription",
    plan: tier || plan || null,
    enabled: !paused,
    priority: 0,
    masked: "",
    key_at: "none",
    status: "live",
    usage: { five_hour: window(s.five_hour), seven_day: window(s.seven_day) },
    stored: false,
    owned: false,
  };
}

function keyAccount(provider: string, models: readonly ModelRecord[], paused: boolean, priority: number): ProviderAccount | null {
  const connected = models.filter((m) => m.connection === "connected");
  if (connected.length === 0) return null;
  const masked = models.find((m) => m.masked_key);
  const fromEnv = connected.find((m) => m.key_at === "env");
  const source = masked ?? fromEnv;
  if (!source) return null;
  const keyAt = source.key_at === "env" || source.key_at === "keychain" ? source.key_at : "none";
  return {
    account_id: `key:${provider}`,
    provider_id: provider,
    lane: "key",
    label: source.masked_key || "key from the environment",
    plan: null,
    enabled: !paused,
    priority,
    masked: source.masked_key ?? "",
    key_at: keyAt,
    status: "live",
    usage: null,
    stored: false,
    owned: false,
  };
}

/** Groups the models answer (and the stored accounts) into providers, in display order. */
export function groupProviders(answer: ModelsAnswer, stored: readonly StoredProvider[] = []): ProviderGroup[] {
  const byProvider = new Map<string, ModelRecord[]>();
  for (const m of answer.models) {
    if (!m.provider_id) continue;
    byProvider.set(m.provider_id, [...(byProvider.get(m.provider_id) ?? []), m]);
  }
  const groups: ProviderGroup[] = [];
  for (const { id, name } of KNOWN_PROVIDERS) {
    const models = byProvider.get(id);
    if (!models) continue;
    const paused = answer.paused_providers.includes(id);
    const accounts: ProviderAccount[] = [];
    if (id === SUBSCRIPTION_PROVIDER && answer.subscription.available) accounts.push(subscriptionAccount(answer, paused));
    const key = keyAccount(id, models, paused, accounts.length);
    if (key) accounts.push(key);
    groups.push({
      provider_id: id,
      label: name,
      accounts,
      models: sortByTier(
        models.map((m) => ({ model_id: m.model_id, label: m.label, role: m.role, description: m.description ?? "", vendor_line: m.vendor_line ?? "" })),
      ),
    });
  }
  return mergeStoredAccounts(groups, stored);
}

/** Adds the stored accounts to their groups (after the derived ones) and forms groups for the rest. */
export function mergeStoredAccounts(groups: readonly ProviderGroup[], stored: readonly StoredProvider[]): ProviderGroup[] {
  const out = groups.map((g) => ({ ...g, accounts: [...g.accounts] }));
  for (const p of stored) {
    if (!p.accounts.length) continue;
    const accounts: ProviderAccount[] = p.accounts.map((a) => ({
      account_id: a.account_id,
      provider_id: p.provider_id,
      lane: a.lane === "subscription" ? "subscription" : "key",
      label: a.label,
      plan: a.plan ? a.plan : null,
      enabled: a.enabled,
      priority: a.priority,
      masked: a.masked,
      key_at: a.lane === "key" ? "keychain" : "none",
      status: a.enabled ? "live" : "paused",
      usage: null,
      stored: true,
      owned: a.owned,
    }));
    const group = out.find((g) => g.provider_id === p.provider_id);
    if (!group) {
      out.push({ provider_id: p.provider_id, label: providerLabel(p.provider_id), accounts, models: [] });
      continue;
    }
    const hasStoredKey = accounts.some((a) => a.lane === "key");
    group.accounts = [...group.accounts.filter((a) => !(hasStoredKey && !a.stored && a.lane === "key")), ...accounts];
  }
  return out;
}

const STRENGTHS: Record<string, string> = {
  code_summary: "code summaries",
  review_code: "code review",
  extract_facts: "fact extraction",
  identify_risks: "risk review",
  design_service_decomposition: "service decomposition",
  summarize: "summaries",
  extract: "extraction",
};

/** What a model's declared role says it is good at. */
export function strengthText(role: string): string {
  if (!role) return "no declared strength";
  return STRENGTHS[role] ?? role.replace(/_/g, " ");
}

/** "43% used · resets in 1h 35m" for a five-hour window at `now`. */
export function fiveHourText(window: UsageWindow, now: number): string {
  const used = `${Math.round(window.utilization ?? 0)}% used`;
  if (!window.resets_at) return used;
  const at = Date.parse(window.resets_at);
  if (Number.isNaN(at)) return used;
  const minutes = Math.round((at - now) / 60000);
  if (minutes <= 0) return `${used} · resetting`;
  const left = minutes >= 60 ? `${Math.floor(minutes / 60)}h ${minutes % 60}m` : `${minutes}m`;
  return `${used} · resets in ${left}`;
}

const plural = (n: number, one: string, many = `${one}s`) => `${n} ${n === 1 ? one : many}`;

/** The summary line of a provider card's header. */
export function cardSummary(group: ProviderGroup): string {
  const models = plural(group.models.length, "model");
  if (group.accounts.length === 0) return `no accounts · ${models} idle`;
  const paused = group.accounts.filter((a) => !a.enabled).length;
  let text = plural(group.accounts.length, "account");
  if (paused === group.accounts.length) text += " · paused";
  else if (paused > 0) text += ` · ${paused} paused`;
  return `${text} · ${models}`;
}

/** The description of an account row. */
export function accountDescription(account: ProviderAccount): string {
  if (account.lane === "subscription") return "subscription seat · signed in, not pasted";
  if (account.key_at === "keychain") return "metered key · keychain";
  if (account.key_at === "env") return "metered key · .env (seeding)";
  return "metered key";
}

/** The provider a derived account stands for: its id without the "key:" or "sub:" prefix. */
export function derivedProvider(account: ProviderAccount): string {
  return account.account_id.replace(/^(key|sub):/, "");
}
