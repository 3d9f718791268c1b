import { describe, expect, it } from "vitest";
import { agentDisplayName, agentInitials, modelAlias, relativeDay, scopeLabel } from "./display";

describe("agent display names", () => {
  it.each([
    ["qa-backend", undefined, "QA Backend", "QB"],
    ["head-of-architecture", undefined, "Head of Architecture", "HO"],
    ["of-the-ui", undefined, "Of the UI", "OT"],
    ["db-migrator", "Migrator", "DB Migrator", "DM"],
    ["x-1", "Data  Steward ai", "Data Steward AI", "DS"],
    ["release-scribe", "release scribe", "Release Scribe", "RS"],
    ["mcCoy-agent", null, "McCoy Agent", "MA"],
    ["(odd)-name", null, "(odd) Name", "ON"],
  ])("%s named %s reads %s (%s)", (id, name, display, initials) => {
    expect(agentDisplayName(id, name)).toBe(display);
    expect(agentInitials(id, name)).toBe(initials);
  });
});

describe("model aliases and scope labels", () => {
  it.each([
    ["opus", "Claude Opus"],
    [" Sonnet ", "Claude Sonnet"],
    ["HAIKU", "Claude Haiku"],
    ["fable", "Fable"],
    ["  llama-3.3 ", "llama-3.3"],
    ["", null],
    [null, null],
  ])("%j → %j", (model, alias) => expect(modelAlias(model)).toBe(alias));

  it.each([["shared", "Shared"], ["local", "Mine"], ["", "Mine"]])("%j → %s", (scope, label) => expect(scopeLabel(scope)).toBe(label));
});

describe("relative days", () => {
  const now = Date.parse("2026-12-15T12:00:00Z");
  const ago = (days: number, hours = 0) => new Date(now - days * 86_400_000 - hours * 3_600_000).toISOString();
  it.each([
    [ago(0, 3), "today"],
    [ago(-2), "today"],
    [ago(1), "yesterday"],
    [ago(6, 23), "6d ago"],
    [ago(7), "1w ago"],
    [ago(29), "4w ago"],
    [ago(30), "1mo ago"],
    [ago(364), "12mo ago"],
    [ago(365), "1y ago"],
    [ago(800), "2y ago"],
    ["not a date", null],
    [null, null],
  ])("%s → %j", (date, text) => expect(relativeDay(date, now)).toBe(text));
});
