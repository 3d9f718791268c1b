import { describe, expect, it } from "vitest";
import { CATALOGUE, addable, catalogueEntry, filledConfig, mainAction, missingRequired, secretPlaceholder, statusLine, type DialogState } from "./catalogue";

const entry = (name: string) => catalogueEntry(name)!;
const state = (name: string, more: Partial<DialogState> = {}): DialogState => ({
  adding: true,
  integration: null,
  busy: false,
  addFailed: false,
  secret: "",
  missing: missingRequired(entry(name), {}),
  entry: entry(name),
  ...more,
});

describe("integration dialog rules", () => {
  it("lets lumvec be added at once, without a secret", () => {
    expect(mainAction(state("lumvec"))).toEqual({ label: "Add & connect", enabled: true });
    expect(mainAction(state("Postgres"))).toEqual({ label: "Add & connect", enabled: false });
  });

  it.each([
    [{}, ["Base URL", "Account email"]],
    [{ baseUrl: "https://x" }, ["Account email"]],
    [{ email: "  " , baseUrl: "https://x" }, ["Account email"]],
    [{ baseUrl: "https://x", email: "a@b.c" }, []],
  ])("Jira with %j is missing %j", (values, missing) => {
    expect(missingRequired(entry("Jira"), values)).toEqual(missing);
  });

  it.each([
    [{ busy: true }, "Testing connection…", "Testing…"],
    [{ adding: false, integration: { name: "GitHub", detail: "", icon: "", status: "connected", masked: "ghp_…4f2a" } }, "Connected", "Replace credentials"],
    [{ adding: false, integration: { name: "GitHub", detail: "", icon: "", status: "error" } }, "Connection error", "Connect"],
    [{ addFailed: true }, "Connection error", "Add & connect"],
    [{}, "Not connected — test before adding", "Add & connect"],
    [{ adding: false, integration: { name: "GitHub", detail: "", icon: "", status: "not_configured" } }, "Not connected", "Connect"],
  ] as const)("%j: status %j, button %j", (more, line, button) => {
    const s = state("GitHub", more as Partial<DialogState>);
    expect(statusLine(s)).toBe(line);
    expect(mainAction(s).label).toBe(button);
  });

  it("sends only the settings with text, trimmed", () => {
    expect(filledConfig({ a: " x ", b: "  ", c: "" })).toEqual({ a: "x" });
  });

  it("offers only what is not yet listed", () => {
    const left = addable([{ name: "GitHub", detail: "", icon: "" }]);
    expect(left).toHaveLength(CATALOGUE.length - 1);
    expect(left.some((e) => e.name === "GitHub")).toBe(false);
  });

  it.each([
    [{ name: "x", detail: "", icon: "", status: "connected", masked: "ghp_…4f2a" }, "API token stored (ghp_…4f2a) — paste to replace"],
    [{ name: "x", detail: "", icon: "", status: "connected" }, "API token stored (…) — paste to replace"],
    [null, "paste API token"],
  ])("secret placeholder for %j", (integration, text) => {
    expect(secretPlaceholder("API token", integration)).toBe(text);
  });
});
