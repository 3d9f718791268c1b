// Fixtures of the models answer for the component tests.
import type { ModelRecord } from "./records";

export const fixtureModel = (over: Partial<ModelRecord>): ModelRecord => ({
  model_id: "m",
  label: "M",
  role: "",
  description: "",
  vendor_line: "",
  provider_id: "anthropic",
  connection: "connected",
  key_at: "env",
  use: { count: 1, share: 0 },
  ...over,
});

export function fixtureAnswer(over: Record<string, unknown> = {}) {
  return {
    models: [
      fixtureModel({ model_id: "opus", label: "Opus", description: "flagship · deep", vendor_line: "Anthropic · Opus", role: "review_code" }),
      fixtureModel({ model_id: "haiku", label: "Haiku", description: "fast · cheap" }),
      fixtureModel({ model_id: "gpt-a", provider_id: "openai", connection: "not connected", key_at: "none" }),
      fixtureModel({ model_id: "gpt-b", provider_id: "openai", connection: "not connected", key_at: "none", description: "nano" }),
      fixtureModel({ model_id: "gpt-c", provider_id: "openai", connection: "not connected", key_at: "none", description: "fast" }),
      fixtureModel({ model_id: "gpt-d", provider_id: "openai", connection: "not connected", key_at: "none", description: "flagship" }),
      fixtureModel({ model_id: "gpt-e", provider_id: "openai", connection: "not connected", key_at: "none" }),
    ],
    allocation: { total: 7, window_start: "2026-12-08T00:00:00Z", hourly: [] },
    subscription: { available: true, plan: "max", tier_label: "Max", five_hour: { utilization: 42.6, resets_at: null } },
    paused_providers: [],
    ...over,
  };
}
