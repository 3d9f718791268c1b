import { describe, expect, it } from "vitest";
import { cardSummary, fiveHourText, groupProviders, providerLabel, sortByTier, strengthText, type ProviderGroup } from "./providers";
import { readModelsAnswer, type ModelRecord, type StoredProvider } from "./records";

const model = (over: Partial<ModelRecord>): ModelRecord => ({
  model_id: "m",
  label: "M",
  role: "",
  description: "",
  vendor_line: "",
  provider_id: "openai",
  connection: "not connected",
  key_at: "none",
  use: { count: 0, share: 0 },
  ...over,
});

const answer = (models: ModelRecord[], over: Record<string, unknown> = {}) => readModelsAnswer({ models, ...over });

describe("grouping models and accounts into providers", () => {
  it("keeps the known providers that have models, in display order, and skips models without a provider", () => {
    const groups = groupProviders(
      answer([
        model({ model_id: "g", provider_id: "google" }),
        model({ model_id: "local", provider_id: null }),
        model({ model_id: "a", provider_id: "anthropic" }),
        model({ model_id: "x", provider_id: "acme" }),
      ]),
    );
    expect(groups.map((g) => [g.provider_id, g.label, g.models.map((m) => m.model_id)])).toEqual([
      ["anthropic", "Anthropic", ["a"]],
      ["google", "Google", ["g"]],
    ]);
  });

  it.each([
    ["tier label first", { tier_label: "Max 20x", plan: "max" }, "Max 20x", "Max 20x"],
    ["plan with an upper-case first letter", { plan: "pro" }, "Pro", "pro"],
    ["the word subscription without either", {}, "Subscription", null],
  ])("derives the platform seat of anthropic: %s", (_, sub, label, plan) => {
    const [group] = groupProviders(answer([model({ provider_id: "anthropic" })], { subscription: { available: true, ...sub } }));
    expect(group.accounts[0]).toMatchObject({ account_id: "sub:anthropic", lane: "subscription", label, plan, key_at: "none", priority: 0, stored: false });
  });

  it("derives a key account from the environment or a masked key, prefering the masked one", () => {
    const env = groupProviders(answer([model({ connection: "connected", key_at: "env" })]))[0];
    expect(env.accounts).toEqual([expect.objectContaining({ account_id: "key:openai", label: "key from the environment", key_at: "env", priority: 0 })]);

    const masked = groupProviders(
      answer([model({ model_id: "a", connection: "connected", key_at: "env" }), model({ model_id: "b", connection: "connected", key_at: "keychain", masked_key: "sk-…abcd" })]),
    )[0];
    expect(masked.accounts).toEqual([expect.objectContaining({ label: "sk-…abcd", masked: "sk-…abcd", key_at: "keychain" })]);

    const idle = groupProviders(answer([model({ connection: "not connected", key_at: "env" })]))[0];
    expect(idle.accounts).toEqual([]);
  });

  it("the key account's priority counts the accounts before it; paused providers' derived accounts are disabled", () => {
    const [group] = groupProviders(
      answer([model({ provider_id: "anthropic", connection: "connected", key_at: "env" })], { subscription: { available: true, plan: "max" }, paused_providers: ["anthropic"] }),
    );
    expect(group.accounts.map((a) => [a.account_id, a.priority, a.enabled])).toEqual([
      ["sub:anthropic", 0, false],
      ["key:anthropic", 1, false],
    ]);
    expect(cardSummary(group)).toBe("2 accounts · paused · 1 model");
  });

  it("merges stored accounts after the derived ones; a stored key replaces the derived key; unknown providers form groups", () => {
    const stored: StoredProvider[] = [
      {
        provider_id: "anthropic",
        accounts: [
          { account_id: "acct_1", lane: "subscription", label: "My seat", plan: "", enabled: true, priority: 2, masked: "", owned: true },
          { account_id: "acct_2", lane: "key", label: "night", plan: "", enabled: false, priority: 3, masked: "sk-ant-…wxyz", owned: true },
        ],
      },
      { provider_id: "mistral", accounts: [{ account_id: "acct_3", lane: "key", label: "k", plan: "", enabled: true, priority: 0, masked: "", owned: true }] },
      { provider_id: "deepseek", accounts: [] },
    ];
    const groups = groupProviders(
      answer([model({ provider_id: "anthropic", connection: "connected", key_at: "env" })], { subscription: { available: true, plan: "max" } }),
      stored,
    );
    expect(groups.map((g) => g.provider_id)).toEqual(["anthropic", "mistral"]);
    expect(groups[0].accounts.map((a) => [a.account_id, a.status, a.key_at, a.plan, a.stored])).toEqual([
      ["sub:anthropic", "live", "none", "max", false],
      ["acct_1", "live", "none", null, true],
      ["acct_2", "paused", "keychain", null, true],
    ]);
    expect(groups[1]).toMatchObject({ label: "Mistral", models: [] });
  });
});

describe("tier order", () => {
  it("sorts flagship, fast, nano, self-hosted, then anything else, keeping ties in order", () => {
    const sorted = sortByTier([
      { id: 1, description: "legacy · x" },
      { id: 2, description: " Nano · bulk" },
      { id: 3, description: "fast" },
      { id: 4, description: "self-hosted · runner" },
      { id: 5, description: "FLAGSHIP · deep" },
      { id: 6, description: "" },
      { id: 7, description: "fast · second" },
    ]);
    expect(sorted.map((m) => m.id)).toEqual([5, 3, 7, 2, 4, 1, 6]);
  });
});

describe("texts", () => {
  it.each([
    ["code_summary", "code summaries"],
    ["design_service_decomposition", "service decomposition"],
    ["triage_open_tickets", "triage open tickets"],
    ["", "no declared strength"],
  ])("strength of %j reads %j", (role, text) => expect(strengthText(role)).toBe(text));

  const now = Date.parse("2026-12-15T12:00:00Z");
  it.each([
    [42.6, "2026-12-15T13:35:00Z", "43% used · resets in 1h 35m"],
    [10, "2026-12-15T12:20:20Z", "10% used · resets in 20m"],
    [99.4, "2026-12-15T11:00:00Z", "99% used · resetting"],
    [5, null, "5% used"],
    [5, "soon", "5% used"],
  ])("a five-hour window at %s%% resetting %s reads %j", (utilization, resets_at, text) => {
    expect(fiveHourText({ utilization, resets_at }, now)).toBe(text);
  });

  const group = (accounts: boolean[], models: number): ProviderGroup => ({
    provider_id: "openai",
    label: "OpenAI",
    models: Array.from({ length: models }, (_, i) => ({ model_id: `m${i}`, label: "", role: "", description: "", vendor_line: "" })),
    accounts: accounts.map((enabled, i) => ({
      account_id: `a${i}`, provider_id: "openai", lane: "key", label: "", plan: null, enabled, priority: i, masked: "",
      key_at: "keychain", status: enabled ? "live" : "paused", usage: null, stored: true, owned: true,
    })),
  });
  it.each([
    [[], 1, "no accounts · 1 model idle"],
    [[], 5, "no accounts · 5 models idle"],
    [[true], 1, "1 account · 1 model"],
    [[true, false, false], 5, "3 accounts · 2 paused · 5 models"],
    [[false, false], 2, "2 accounts · paused · 2 models"],
  ])("a card with accounts %j and %i models sums up as %j", (accounts, models, text) => {
    expect(cardSummary(group(accounts, models))).toBe(text);
  });

  it.each([
    ["anthropic", "Anthropic"],
    ["openai", "OpenAI"],
    ["mistral", "Mistral"],
  ])("the group label of %s is %s", (id, label) => expect(providerLabel(id)).toBe(label));
});
