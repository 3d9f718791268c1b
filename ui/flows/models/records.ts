// The models answer and the provider accounts answer, read with the client's defaults.

export interface ModelUse {
  count: number;
  share: number;
}

export interface ModelRecord {
  model_id: string;
  label: string;
  role: string;
  description: string;
  vendor_line: string;
  provider_id: string | null;
  connection: string;
  key_at: string;
  masked_key?: string;
  use: ModelUse;
}

export interface UsageWindow {
  utilization: number | null;
  resets_at: string | null;
}

export interface Spend {
  total_usd: number;
  total_steps: number;
  month_usd: number;
  month_steps: number;
  month_start: string;
}

export interface HourlyEntry {
  day: string;
  hour: number;
  steps: number;
  sessions: number;
}

export interface TerminalSpend {
  sessions_priced: number;
  sessions_total: number;
  total_usd: number;
}

export interface Allocation {
  total: number;
  window_start: string;
  spend?: Spend;
  hourly?: HourlyEntry[];
  terminal_sessions?: number;
  terminal_window_start?: string;
  terminal_spend?: TerminalSpend;
}

export interface Subscription {
  available: boolean;
  plan?: string;
  tier_label?: string;
  price_usd_monthly?: number | null;
  five_hour?: UsageWindow | null;
  seven_day?: UsageWindow | null;
}

export interface ModelsAnswer {
  models: ModelRecord[];
  sources: unknown[];
  allocation: Allocation;
  subscription: Subscription;
  paused_providers: string[];
}

export interface StoredAccount {
  account_id: string;
  provider_id?: string;
  lane: string;
  label: string;
  plan: string;
  enabled: boolean;
  priority: number;
  masked: string;
  owned: boolean;
}

export interface StoredProvider {
  provider_id: string;
  accounts: StoredAccount[];
}

export interface KeyValidation {
  ok: boolean;
  latency_ms: number;
  resolved_model?: string;
  detail?: string;
}

export interface DiscoveryAnswer {
  ok: boolean;
  models: Array<{ id: string }>;
  detail?: string;
}

const isObject = (v: unknown): v is Record<string, unknown> => typeof v === "object" && v !== null && !Array.isArray(v);
const text = (v: unknown, fallback = ""): string => (typeof v === "string" ? v : fallback);
const num = (v: unknown, fallback = 0): number => (typeof v === "number" && Number.isFinite(v) ? v : fallback);

function readModel(raw: unknown): ModelRecord | null {
  if (!isObject(raw) || typeof raw.model_id !== "string") return null;
  const use = isObject(raw.use) ? raw.use : {};
  return {
    model_id: raw.model_id,
    label: text(raw.label, raw.model_id),
    role: text(raw.role),
    description: text(raw.description),
    vendor_line: text(raw.vendor_line),
    provider_id: typeof raw.provider_id === "string" && raw.provider_id !== "" ? raw.provider_id : null,
    connection: text(raw.connection),
    key_at: text(raw.key_at),
    ...(typeof raw.masked_key === "string" && raw.masked_key !== "" ? { masked_key: raw.masked_key } : {}),
    use: { count: Math.max(0, num(use.count)), share: num(use.share) },
  };
}

/** The models answer with absent parts defaulted. */
export function readModelsAnswer(raw: unknown): ModelsAnswer {
  const body = isObject(raw) ? raw : {};
  const allocation = isObject(body.allocation) ? (body.allocation as unknown as Allocation) : ({} as Allocation);
  const subscription = isObject(body.subscription) ? (body.subscription as unknown as Subscription) : ({} as Subscription);
  return {
    models: Array.isArray(body.models) ? body.models.map(readModel).filter((m): m is ModelRecord => m !== null) : [],
    sources: Array.isArray(body.sources) ? body.sources : [],
    allocation: { ...allocation, total: num(allocation.total), window_start: text(allocation.window_start) },
    subscription: { ...subscription, available: subscription.available === true },
    paused_providers: Array.isArray(body.paused_providers) ? body.paused_providers.filter((p): p is string => typeof p === "string") : [],
  };
}
