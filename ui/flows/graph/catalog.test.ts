import { describe, expect, it } from "vitest";
import type { components } from "../../core/api-types";
import { builtInSources, enabledProviders, modelTargets, pickerAgents, withModelTargets } from "./catalog";

type ModelRecord = components["schemas"]["ModelRecord"];

const model = (model_id: string, provider_id: string | null, connection: string, extra: Partial<ModelRecord> = {}): ModelRecord => ({
  model_id,
  label: model_id.toUpperCase(),
  role: "code",
  description: "",
  vendor_line: "",
  provider_id,
  connection,
  key_at: "none",
  use: { count: 0, share: 0 },
  ...extra,
});

describe("modelTargets", () => {
  const models = [
    model("opus", "anthropic", "connected", { description: "frontier · reasoning", use: { count: 3, share: 0.426 } }),
    model("gpt", "openai", "connected"),
    model("gem", "google", "not connected"),
    model("llama", null, "self-hosted", { role: "" }),
    model("other", "mistral", "connected"),
  ];

  it("keeps connected and self-hosted models and describes each for the pickers", () => {
    const targets = modelTargets(models, null);
    expect(targets.map((t) => t.id)).toEqual(["opus", "gpt", "llama", "other"]);
    expect(targets[0]).toEqual({
      id: "opus", code: "opus", name: "OPUS", role: "frontier · reasoning", icon: "neuron", c: "#FFC53D",
      kind: "model", ep: "anthropic", ctx: "—", use: 43, on: true, live: true,
    });
    expect(targets.map((t) => [t.role, t.ep, t.c])).toEqual([
      ["frontier · reasoning", "anthropic", "#FFC53D"],
      ["code", "openai", "#00B9AF"],
      ["", "in-perimeter", "#4CABFC"],
      ["code", "mistral", "#4CABFC"],
    ]);
    expect(targets.every((t) => t.cost === undefined)).toBe(true);
  });

  it.each([
    [new Set<string>(), []],
    [new Set(["openai"]), ["gpt"]],
    [new Set(["anthropic", "mistral", "google"]), ["opus", "other"]],
  ])("with enabled providers %j only their models remain", (enabled, ids) => {
    expect(modelTargets(models, enabled).map((t) => t.id)).toEqual(ids);
  });

  it("replaces only the model entries and keeps sources first", () => {
    const first = withModelTargets(builtInSources(), modelTargets(models, null));
    const second = withModelTargets(first, modelTargets(models, new Set(["openai"])));
    expect(second.map((e) => e.id)).toEqual(["canonry", "ast", "gitlab", "lumvec", "gpt"]);
  });
});

describe("pickerAgents", () => {
  it("sets registry agents in place or after the built-in ones, naming and colouring each", () => {
    const agents = pickerAgents([
      { id: "qa-backend", name: "QA Lead", color: "#000000" },
      { id: "specwarden", name: "specwarden" },
      { id: "data_ops-helper", name: "data_ops-helper", color: "#123456" },
      { id: "plain" },
    ]);
    const byId = new Map(agents.map((a) => [a.id, a]));
    expect(byId.get("qa-backend")).toEqual({ id: "qa-backend", name: "QA Lead", c: "#9B7CFF" });
    expect(byId.get("specwarden")).toEqual({ id: "specwarden", name: "Specwarden", c: "#36A5FD" });
    expect(agents.slice(-2)).toEqual([
      { id: "data_ops-helper", name: "Data Ops Helper", c: "#123456" },
      { id: "plain", name: "Plain", c: "#71BEFD" },
    ]);
    expect(agents.findIndex((a) => a.id === "qa-backend")).toBe(7);
  });
});

describe("enabledProviders", () => {
  const accounts = [
    { provider_id: "openai", accounts: [{ enabled: false }, { enabled: true }] },
    { provider_id: "google", accounts: [{ enabled: false }] },
    { provider_id: "deepseek", accounts: [] },
  ];
  it.each([
    [false, ["openai"]],
    [true, ["anthropic", "openai"]],
  ])("with a subscription available: %s", (subscription, providers) => {
    expect([...enabledProviders(accounts, subscription)].sort()).toEqual(providers);
  });
});
